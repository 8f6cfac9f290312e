// Any byte sequence, delivered in pieces whose sizes the input chooses, must
// decode with or without problems, every byte read once, the labels
// consistent, and a listener's commands within the input.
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
  // Every command's bytes are read, so that a span past the input shows.
  struct Reader : tessel::printer::CommandListener {
    unsigned sum = 0;
    void command(const tessel::printer::Command& c) override {
      for (auto b : c.header) sum += b;
      for (auto b : c.data) sum += b;
    }
  } reader;
  tessel::printer::CommandStreamDecoder checker(limits);
  tessel::printer::CommandStreamDecoder listened(&reader, limits);
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const auto bytes = stream.subspan(at, std::min(piece, stream.size() - at));
    checker.feed(bytes);
    listened.feed(bytes);
  }
  if (checker.consumed() + checker.pendingBytes() != stream.size()) std::abort();
  auto& decoder = checker;
  decoder.finish();
  for (const auto& label : decoder.labels()) {
    if (label.image.bits.size() != static_cast<std::size_t>(label.image.height) * 104) std::abort();
  }
  return 0;
}
