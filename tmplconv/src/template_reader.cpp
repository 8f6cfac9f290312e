/*
 * Reads a label template from INI-style text through the platform INI index. The constructor fills
 * info_ once from the "Template" section, and each object getter then builds its section name with
 * sectionName and reads that object's keys. Boxes and rotations are turned by landscapeBox and
 * landscapeRotation when info_ says the template is landscape, using the width read in the
 * constructor. Missing keys fall back to defaults ("0", "9999,9999" or four 9999s), while values
 * that cannot be read become -1 or 0, depending on the caller.
 */
#include "template_reader.h"

#include "platform/files.h"
#include "scan_numbers.h"

namespace tessel::tmplconv {
namespace {

constexpr std::size_t kNumberValueLimit = 258;  // numbers are read into 260 bytes; a value counts only when shorter
constexpr std::size_t kContentBuffer = 1024;   // "Text" and "Data"
constexpr std::size_t kTextBuffer = 1000;

// Only 'A' to 'Z' are folded; other bytes must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

// An unreadable file gives empty text, so every key is missing and its default applies.
std::string readAll(const std::filesystem::path& path) {
  auto text = platform::readTextFile(path);
  return text ? std::move(*text) : std::string();
}

}  // namespace

TemplateReader TemplateReader::open(const std::filesystem::path& path) { return TemplateReader(readAll(path), path); }

TemplateReader::TemplateReader(std::string text, std::filesystem::path path)
    : path_(std::move(path)), index_(platform::IniDocument(std::move(text))) {
  constexpr std::string_view t = "Template";
  // Count keys that are too long or not a number read as -1, which convertTemplate does not treat
  // as zero.
  info_.textCount = readInt(t, "TextNum").value_or(-1);
  info_.barcodeCount = readInt(t, "BarcodeNum").value_or(-1);
  info_.barcode2DCount = readInt(t, "2DBarcodeNum").value_or(-1);
  info_.imageCount = readInt(t, "ImageNum").value_or(-1);
  info_.printerId = readText(t, "PrinterID");
  info_.paperId = readInt(t, "PaperID").value_or(0);
  info_.unit = readInt(t, "Unit").value_or(0);
  // A missing "Size" reads as 9999 by 9999; an unreadable one reads as -1 by -1.
  const auto size = readPair(t, "Size");
  info_.width = size[0];
  info_.length = size[1];
  info_.orientation = readInt(t, "Orientation").value_or(0);
  info_.title = readText(t, "Title");
  info_.databaseFile = readText(t, "DatabaseFile");
}

std::optional<std::string> TemplateReader::value(std::string_view section, std::string_view key) const {
  return index_.get(section, key);
}

std::optional<std::int32_t> TemplateReader::readInt(std::string_view section, std::string_view key) const {
  // A missing key reads as "0" and so gives 0, not nothing; only a too-long or non-numeric value
  // gives nothing.
  const std::string v = value(section, key).value_or("0");
  if (v.size() >= kNumberValueLimit) return std::nullopt;
  const auto n = scanDecimal(v);
  return n ? std::optional(n->value) : std::nullopt;
}

std::optional<std::int32_t> TemplateReader::readHex(std::string_view section, std::string_view key) const {
  // The same rules as readInt, with the digits read in base 16.
  const std::string v = value(section, key).value_or("0");
  if (v.size() >= kNumberValueLimit) return std::nullopt;
  const auto n = scanHex(v);
  return n ? std::optional(n->value) : std::nullopt;
}

std::array<std::int32_t, 2> TemplateReader::readPair(std::string_view section, std::string_view key) const {
  const std::string v = value(section, key).value_or("9999,9999");
  // "%d,%d" must take both numbers; a value with only one counts as not a
  // pair at all.
  if (v.size() >= kNumberValueLimit) return {-1, -1};
  const auto first = scanDecimal(v);
  // The first number must be followed directly by a comma, e.g. "100,50" gives {100, 50} but "100"
  // gives {-1, -1}.
  if (!first || first->end >= v.size() || v[first->end] != ',') return {-1, -1};
  const auto second = scanDecimal(v, first->end + 1);
  if (!second) return {-1, -1};
  return {first->value, second->value};
}

std::array<std::int32_t, 4> TemplateReader::readBox(std::string_view section, std::string_view key) const {
  const std::string v = value(section, key).value_or("9999,9999,9999,9999");
  // A value of kNumberValueLimit bytes or more makes the whole box -1.
  if (v.size() >= kNumberValueLimit) return {-1, -1, -1, -1};
  return scanDecimalList<4>(v, -1);
}

std::string TemplateReader::readText(std::string_view section, std::string_view key, std::size_t bufferSize) const {
  std::string v = value(section, key).value_or("");
  // A buffer size of 0 means no cut; a size of 1000 keeps at most 999 bytes.
  if (bufferSize > 0 && v.size() > bufferSize - 1) v.resize(bufferSize - 1);
  return v;
}

std::string TemplateReader::readText(std::string_view section, std::string_view key) const {
  // The key is matched without regard to case, so "text" or "DATA" also get the 1024-byte buffer.
  const bool content = equalNoCase(key, "Text") || equalNoCase(key, "Data");
  return readText(section, key, content ? kContentBuffer : kTextBuffer);
}

std::int32_t TemplateReader::objectInt(std::string_view section, std::string_view key) const {
  // Unlike readInt, a failed read becomes 0 here.
  return readInt(section, key).value_or(0);
}

Box TemplateReader::objectBox(std::string_view section) const {
  const auto r = readBox(section, "Rect");
  const Box b{r[0], r[1], r[2], r[3]};
  // Uses the "Size" width read in the constructor, so info_ must be filled before any object is
  // read.
  return info_.landscape() ? landscapeBox(b, info_.width) : b;
}

std::int32_t TemplateReader::objectRotation(std::string_view section) const {
  const std::int32_t r = objectInt(section, "Rotate");
  return info_.landscape() ? landscapeRotation(r) : r;
}

TextObject TemplateReader::text(std::uint32_t number) const {
  // Numbers count from 1 within each kind, e.g. text(3) reads section "Text3".
  const std::string s = sectionName(ObjectKind::Text, number);
  TextObject o;
  o.box = objectBox(s);
  o.rotation = objectRotation(s);
  o.font = parseFont(readText(s, "Font"));
  o.lineInterval = objectInt(s, "LineInterval");
  o.textControl = objectInt(s, "TextControl2");
  o.alignment = objectInt(s, "Alignment");
  o.verticalAlignment = objectInt(s, "VerticalAlignment");
  o.text = readText(s, "Text");
  o.objectName = readText(s, "ObjectName");
  o.fieldName = readText(s, "FieldName");
  return o;
}

BarcodeObject TemplateReader::barcode(std::uint32_t number) const {
  const std::string s = sectionName(ObjectKind::Barcode, number);
  BarcodeObject o;
  o.box = objectBox(s);
  o.rotation = objectRotation(s);
  // Only the 1D barcode protocol is read in hexadecimal; the 2D one below is read in decimal.
  o.protocol = readHex(s, "Protocol").value_or(0);
  o.width = objectInt(s, "Width");
  o.ratio = objectInt(s, "Ratio");
  o.underChar = objectInt(s, "UnderChar");
  o.checkDigit = objectInt(s, "CheckDigit");
  o.removeParentheses = objectInt(s, "RemoveParentheses");
  o.model = objectInt(s, "Model");
  o.expColumn = objectInt(s, "ExpColumn");
  o.bearerBar = objectInt(s, "BearerBar");
  o.equalLengthBar = objectInt(s, "EqualLengthBar");
  o.data = readText(s, "Data");
  o.anchor = objectInt(s, "Anchor");
  o.objectName = readText(s, "ObjectName");
  o.fieldName = readText(s, "FieldName");
  return o;
}

Barcode2DObject TemplateReader::barcode2D(std::uint32_t number) const {
  const std::string s = sectionName(ObjectKind::Barcode2D, number);
  Barcode2DObject o;
  o.box = objectBox(s);
  o.rotation = objectRotation(s);
  o.protocol = objectInt(s, "Protocol");
  o.model = objectInt(s, "Model");
  o.size = objectInt(s, "Size");
  o.ecc = objectInt(s, "ECC");
  o.column = objectInt(s, "Column");
  o.row = objectInt(s, "Row");
  o.data = readText(s, "Data");
  o.anchor = objectInt(s, "Anchor");
  o.objectName = readText(s, "ObjectName");
  o.fieldName = readText(s, "FieldName");
  return o;
}

ImageObject TemplateReader::image(std::uint32_t number) const {
  const std::string s = sectionName(ObjectKind::Image, number);
  ImageObject o;
  o.box = objectBox(s);
  o.imageFile = readText(s, "ImageFile");
  o.anchor = objectInt(s, "Anchor");
  return o;
}

std::filesystem::path TemplateReader::resolve(std::string_view p) const {
  // A bare name such as "logo.bmp" next to a template in /a/ resolves to /a/logo.bmp. Any path
  // with a separator is used as written after turning "\" into "/", so a relative one is taken
  // from the working directory.
  if (p.find('\\') == std::string_view::npos && p.find('/') == std::string_view::npos)
    return path_.parent_path() / std::filesystem::path(std::string(p));
  std::string s(p);
  for (char& c : s)
    if (c == '\\') c = '/';
  return std::filesystem::path(s);
}

std::string sectionName(ObjectKind kind, std::uint32_t number) {
  static constexpr const char* kPrefixes[] = {"Text", "Barcode", "2DBarcode", "Image"};
  // The index relies on ObjectKind listing Text, Barcode, Barcode2D and Image in the same order as
  // kPrefixes.
  return kPrefixes[static_cast<int>(kind)] + std::to_string(static_cast<std::int32_t>(number));
}

FontSpec parseFont(std::string_view value) {
  FontSpec f;
  const std::size_t comma = value.find(',');
  // Without a comma the whole value is the face and all seven numbers stay 0.
  if (comma == std::string_view::npos) {
    f.face = std::string(value);
    return f;
  }
  f.face = std::string(value.substr(0, comma));
  f.numbers = scanDecimalList<7>(value.substr(comma + 1), 0);
  return f;
}

Box landscapeBox(const Box& b, std::int32_t width) {
  const auto sub = [](std::int32_t a, std::int32_t c) {
    // The subtraction is done in unsigned arithmetic so an out-of-range result wraps instead of
    // overflowing a signed value.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(c));
  };
  // Swaps the axes and mirrors across the width, e.g. W = 1000 and box (100, 20, 300, 80) give
  // (20, 700, 80, 900).
  return {b.y0, sub(width, b.x1), b.y1, sub(width, b.x0)};
}

std::int32_t landscapeRotation(std::int32_t rotation) {
  // The right angles 90, 180 and 270 step back by 90; every other value, 0 included, becomes 270.
  switch (rotation) {
    case 90: return 0;
    case 180: return 90;
    case 270: return 180;
    default: return 270;
  }
}

std::uint16_t sortKey(std::string_view name) {
  if (name.empty()) return 0xFFFF;
  // Only the first 19 bytes count, so the last digit must lie within them.
  if (name.size() >= 20) name = name.substr(0, 19);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (!isDigit(name.back())) return 0xFFFF;
  std::size_t first = name.size();
  while (first > 0 && name.size() - first < 4 && isDigit(name[first - 1])) --first;
  std::uint16_t key = 0;
  for (std::size_t i = first; i < name.size(); ++i) key = static_cast<std::uint16_t>(key * 10 + (name[i] - '0'));
  return key;
}

}  // namespace tessel::tmplconv
