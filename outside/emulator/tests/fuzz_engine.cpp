// The engine reads whatever a host sends: any bytes, in any pieces.
#include <cstddef>
#include <cstdint>

#include "emulator/engine.h"
#include "printer_decoder/command_stream_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::emulator;
  PrinterState state;
  Faults faults;
  std::size_t labels = 0;
  // Each label's stream goes to the decoder, as the label archive does.
  Engine engine(state, faults, [&](const PrintedLabel& label) { labels += tessel::printer::decodeStream(label.stream).labels.size(); });
  // The first byte chooses the piece size, so that commands are cut anywhere.
  const std::size_t piece = size ? (data[0] % 16) + 1 : 1;
  for (std::size_t i = 1; i < size; i += piece) {
    engine.receive({data + i, i + piece <= size ? piece : size - i});
    engine.takeReplies();
  }
  engine.idle();
  return 0;
}
