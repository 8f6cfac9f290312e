// A program that writes one large file atomically (TARGET, MEGABYTES), as a
// command-line tool does, for the test of an interrupted write.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  tessel::platform::removeUnfinishedWritesOnStop();
  const std::vector<std::uint8_t> block(1 << 20, 0x5A);
  const std::vector<std::span<const std::uint8_t>> parts(static_cast<std::size_t>(std::atoi(argv[2])), block);
  std::string error;
  if (tessel::platform::writeFileAtomicParts(argv[1], parts, &error)) return 0;
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}
