// The encapsulated-PostScript check of DrvDrawEscape on arbitrary input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that any read beyond the input is caught.
  std::vector<std::uint8_t> input(data, data + size);
  (void)tessel::driver::answerDrawEscape(tessel::driver::kEscapeEncapsulatedPostScript, input);
  (void)tessel::driver::answerDrawEscape(tessel::driver::kEscapeQuerySupport, input);
  return 0;
}
