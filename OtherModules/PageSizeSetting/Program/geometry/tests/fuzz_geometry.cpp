// Field texts are typed by the user: computing and validating must hold for
// any text in either unit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sizetool/geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::sizetool;
  if (size < 2) return 0;
  // The first byte picks the unit from its low bit and one of the types 74, 75 or 76 from the
  // rest. The low bit of the second byte picks the separator.
  const bool inches = data[0] & 1;
  const auto type = static_cast<PaperType>(74 + (data[0] >> 1) % 3);
  const char sep = (data[1] & 1) ? ',' : '.';
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string parts[7];
  // Splits on | into seven field texts; after the sixth bar, the rest, bars included, goes into
  // the last part.
  for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
    if (text[i] == '|' && k < 6) ++k;
    else parts[k] += text[i];
  }
  ComputeInput in;
  in.fields = {u"Fuzz", parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
  in.type = type;
  in.inches = inches;
  in.decimalSeparator = sep;
  const PaperGeometry g = computeGeometry(in);
  // The computed name and type feed validation with paper number 513 and an empty name list.
  ValidateInput vi{in.fields, g.name, 513, g.markedMedia, static_cast<PaperType>(g.nType), inches, sep, false, {}};
  (void)validateGeometry(vi);
  return 0;
}
