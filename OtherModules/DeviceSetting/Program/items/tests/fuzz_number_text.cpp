// Entered adjustment texts of any content through the unit conversions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "utility/setting_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Every input runs twice, once in millimetres and once in inches, with a comma as the decimal
  // separator. Only crashes or sanitizer reports count.
  for (bool inches : {false, true}) {
    const tessel::utility::AdjustmentUnit unit{203, inches, ','};
    // The width and tear items are built over a field holding the raw input, and tearTenths sees
    // the same text; its result is discarded.
    tessel::utility::TextField field(text);
    tessel::utility::CItemAdWidthEdit width(&field, unit);
    tessel::utility::CItemAdTearEdit tear(&field, unit);
    (void)tessel::utility::tearTenths(text, unit);
  }
  return 0;
}
