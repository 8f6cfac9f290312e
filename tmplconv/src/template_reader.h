// The label template (TMF) reader: an INI-style text with one "Template"
// section and a section per object ("Text1", "Barcode2", "2DBarcode1",
// "Image3"). Values are looked up with the profile rules of the platform INI
// engine; on top of that the template format has its own buffer limits and
// number conversions, and turns the boxes and rotations of landscape
// templates.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

namespace tessel::tmplconv {

struct Box {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // left, top, right, bottom
  bool operator==(const Box&) const = default;
};

struct TemplateInfo {
  std::int32_t textCount = 0, barcodeCount = 0, barcode2DCount = 0, imageCount = 0;  // -1: not a number
  std::string printerId;
  std::int32_t paperId = 0;
  std::int32_t unit = 0;                // template units per inch
  std::int32_t width = 0, length = 0;   // "Size": across the head, along the feed (0: follows content)
  std::int32_t orientation = 0;         // 0 portrait, else landscape
  std::string title;
  std::string databaseFile;

  bool landscape() const { return orientation != 0; }
  // The counts as the conversion uses them (unsigned 16-bit).
  std::uint16_t texts() const { return static_cast<std::uint16_t>(textCount); }
  std::uint16_t barcodes() const { return static_cast<std::uint16_t>(barcodeCount); }
  std::uint16_t barcodes2D() const { return static_cast<std::uint16_t>(barcode2DCount); }
  std::uint16_t images() const { return static_cast<std::uint16_t>(imageCount); }
};

struct FontSpec {
  std::string face;
  std::array<std::int32_t, 7> numbers{};  // font numbers 1..7 at [0]..[6]
  std::int32_t number(int n) const { return numbers[static_cast<std::size_t>(n - 1)]; }
};

struct TextObject {
  Box box;
  std::int32_t rotation = 0;
  FontSpec font;
  std::int32_t lineInterval = 0, textControl = 0, alignment = 0, verticalAlignment = 0;
  std::string text, objectName, fieldName;
};

struct BarcodeObject {
  Box box;
  std::int32_t rotation = 0;
  std::int32_t protocol = 0;  // read as hexadecimal
  std::int32_t width = 0, ratio = 0, underChar = 0, checkDigit = 0, removeParentheses = 0, model = 0,
               expColumn = 0, bearerBar = 0, equalLengthBar = 0;
  std::string data;
  std::int32_t anchor = 0;
  std::string objectName, fieldName;
};

struct Barcode2DObject {
  Box box;
  std::int32_t rotation = 0;
  std::int32_t protocol = 0, model = 0, size = 0, ecc = 0, column = 0, row = 0;
  std::string data;
  std::int32_t anchor = 0;
  std::string objectName, fieldName;
};

struct ImageObject {
  Box box;
  std::string imageFile;
  std::int32_t anchor = 0;
};

enum class ObjectKind { Text, Barcode, Barcode2D, Image };

class TemplateReader {
 public:
  // Binds to a template file; a missing file reads as all defaults.
  static TemplateReader open(const std::filesystem::path& path);
  // A template held in memory, standing for the file at `path`.
  TemplateReader(std::string text, std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The read operations of the format. Integers: nothing when the value is
  // not a number or is too long (258 bytes or more).
  std::optional<std::int32_t> readInt(std::string_view section, std::string_view key) const;
  std::optional<std::int32_t> readHex(std::string_view section, std::string_view key) const;
  std::array<std::int32_t, 2> readPair(std::string_view section, std::string_view key) const;
  std::array<std::int32_t, 4> readBox(std::string_view section, std::string_view key) const;
  // Text cut to 1023 bytes for the keys "Text" and "Data", 999 for others.
  std::string readText(std::string_view section, std::string_view key) const;
  // Text read into a buffer of `bufferSize` bytes (cut to one byte less).
  std::string readText(std::string_view section, std::string_view key, std::size_t bufferSize) const;

  const TemplateInfo& info() const { return info_; }
  // Objects by their number within their kind, counted from 1.
  TextObject text(std::uint32_t number) const;
  BarcodeObject barcode(std::uint32_t number) const;
  Barcode2DObject barcode2D(std::uint32_t number) const;
  ImageObject image(std::uint32_t number) const;

  // A path named by the template: one without any "\" or "/" is taken from
  // the template's own folder; others are used as written ("\" read as "/").
  std::filesystem::path resolve(std::string_view path) const;

 private:
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::int32_t objectInt(std::string_view section, std::string_view key) const;
  Box objectBox(std::string_view section) const;
  std::int32_t objectRotation(std::string_view section) const;

  std::filesystem::path path_;
  platform::IniIndex index_;
  TemplateInfo info_;
};

std::string sectionName(ObjectKind kind, std::uint32_t number);
FontSpec parseFont(std::string_view value);
// Turns a box and a rotation of a landscape template (label width W).
Box landscapeBox(const Box& b, std::int32_t width);
std::int32_t landscapeRotation(std::int32_t rotation);
// Sort key of an object for its rank: the trailing digits of its name (at
// most four), or 0xFFFF.
std::uint16_t sortKey(std::string_view objectName);

}  // namespace tessel::tmplconv
