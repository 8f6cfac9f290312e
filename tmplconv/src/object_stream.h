// The object stream of a template LX3 file: every object as 16-bit units
// (object header, font block, the object's own record), objects separated
// by a separator unit, within the room the printer keeps for it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/byte_writer.h"
#include "library_state.h"
#include "template_geometry.h"
#include "text_codes.h"

namespace tessel::tmplconv {

namespace marker {
inline constexpr std::uint16_t kObjectBegin = 0xF021, kObjectEnd = 0xF022;
inline constexpr std::uint16_t kFontBegin = 0xF010, kFontEnd = 0xF011;
inline constexpr std::uint16_t kLineBreak = 0xF00E, kSeparator = 0xF00F;
inline constexpr std::uint16_t kBarcodeBegin = 0xF009, kBarcodeData = 0xF00B, kBarcodeEnd = 0xF00A;
inline constexpr std::uint16_t kImage = 0xF025;
inline constexpr std::uint16_t kNumberingBegin = 0xFF11, kNumberingChar = 0xFF15, kNumberingValue = 0xFF16,
                               kNumberingEnd = 0xFF12;
}  // namespace marker

// Room limits of the stream in bytes, counted from its start.
inline constexpr std::size_t kTextRoom = 225972;
inline constexpr std::size_t kObjectRoom = 225998;

struct StreamOptions {
  TextEncoding encoding;
  const std::vector<InstalledFont>* fonts = nullptr;
};

struct StreamOutcome {
  std::size_t texts = 0, barcodes = 0, barcodes2D = 0, images = 0;  // objects written
  int error = 0;         // 17 when barcode data are out of their limits
  bool warning = false;  // an object could not be converted
};

StreamOutcome writeObjectStream(ByteWriter& out, const TemplateObjects& objects, const Geometry& geometry,
                                const StreamOptions& options);

// Pieces, exposed for tests.
std::uint16_t fontCode(const std::string& face, const std::vector<InstalledFont>* fonts);
std::uint32_t textAttributes(const TextObject& text);
std::uint16_t rotationCode(std::int32_t rotation, bool vertical);
// Printer barcode type of a template barcode, or -1 when not supported.
int printerBarcodeType(const BarcodeObject& barcode);

}  // namespace tessel::tmplconv
