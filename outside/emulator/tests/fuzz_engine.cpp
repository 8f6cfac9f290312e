// The engine reads whatever a host sends: any bytes, in any pieces, with
// pauses between them, and every label it prints is whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "emulator/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::emulator;
  PrinterState state;
  Faults faults;
  Engine engine(state, faults, [](const PrintedLabel& printed) {
    const auto& image = printed.label.image;
    if (image.bits.size() != static_cast<std::size_t>(image.height) * static_cast<std::size_t>(image.rowBytes)) std::abort();
  });
  // The first byte chooses the piece size, so that commands are cut anywhere;
  // its top bit makes the host pause after every piece.
  const std::size_t piece = size ? (data[0] % 16) + 1 : 1;
  const bool pauses = size && (data[0] & 0x80);
  for (std::size_t i = 1; i < size; i += piece) {
    engine.receive({data + i, i + piece <= size ? piece : size - i});
    engine.takeReplies();
    if (pauses) engine.idle();
  }
  engine.idle();
  if (engine.pendingBytes() != 0) std::abort();
  return 0;
}
