// The command line is outside input: tokenizing and selecting must hold for
// any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sizetool/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto tokens = tessel::sizetool::tokenizeCommandLine(line);
  for (const auto& t : tokens)
    if (t.empty()) __builtin_trap();
  (void)tessel::sizetool::selectInches(tokens, {});
  (void)tessel::sizetool::tokenizeCommandLine(tessel::sizetool::joinArguments(tokens));
  return 0;
}
