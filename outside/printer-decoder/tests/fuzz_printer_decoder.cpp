// Any byte sequence, delivered in pieces whose sizes the input chooses, must
// decode or fail cleanly, and the labels must be consistent.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "printer_decoder/command_stream_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece size (1..256), the rest is the stream.
  const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
  std::span<const std::uint8_t> stream(data + 1, size - 1);
  tessel::printer::DecoderLimits limits;
  limits.maxLinesPerLabel = 4096;
  tessel::printer::CommandStreamDecoder decoder({}, limits);
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    if (!decoder.feed(stream.subspan(at, std::min(piece, stream.size() - at)))) break;
  }
  decoder.finish();
  for (const auto& label : decoder.labels()) {
    if (label.image.bits.size() != static_cast<std::size_t>(label.image.height) * 104) std::abort();
  }
  return 0;
}
