// Feeds arbitrary job bytes to the language monitor's stream, in pieces
// whose sizes come from the input too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "job_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  tessel::langmon::JobStream s;
  std::vector<std::uint8_t> out;
  for (std::size_t at = 1; at < size; at += piece) {
    s.feed({data + at, std::min(piece, size - at)}, out);
    if (out.size() > (1u << 24)) return 0;
  }
  s.finish(out);
  return 0;
}
