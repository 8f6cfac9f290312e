// The tool's resources, read once from the resource library's catalogue and
// held as checked copies: strings by number, dialog templates, bitmaps and
// the icon. Every user-visible text of the tool comes from here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/resource_catalogue.h"

namespace tessel::platform {
class SharedLibrary;
}

namespace tessel::sizetool {

struct DialogControl {
  int id = kResNoId;
  ResourceControlKind kind = kResControlText;
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t style = 0;
  std::string text;  // UTF-8
  int image = 0;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0, height = 0;
  std::string font;
  int pointSize = 0;
  std::vector<DialogControl> controls;

  // The first control with this id; null when there is none.
  const DialogControl* control(int controlId) const;
};

struct Image {
  int id = 0;
  int width = 0, height = 0;
  int channels = 3;  // 3 RGB, 4 RGBA; rows top-down without padding
  std::vector<std::uint8_t> pixels;
};

class Resources {
 public:
  // Loads the resource library ("X.dll" stands for "X.so") and reads its
  // catalogue; nothing, with `error`, when either fails.
  static std::unique_ptr<Resources> load(const std::filesystem::path& library, std::string* error = nullptr);
  // The same through another catalogue entry of the library (a further
  // language); nothing when the library has no such entry.
  static std::unique_ptr<Resources> load(const std::filesystem::path& library, const char* entryName,
                                         std::string* error);
  // Reads a catalogue already in memory (the library's own, or a test's).
  static std::unique_ptr<Resources> fromCatalogue(const ResourceCatalogue* catalogue, std::string* error = nullptr);
  ~Resources();

  int language() const { return language_; }
  // UTF-8; empty when the string table has no such entry.
  std::string string(int id) const;
  std::u16string string16(int id) const;
  bool hasString(int id) const { return strings_.count(id) != 0; }
  const DialogTemplate* dialog(int id) const;
  const Image* bitmap(int id) const;
  // The icon of that id closest in size to `size` pixels.
  const Image* icon(int id, int size) const;

 private:
  Resources() = default;
  std::unique_ptr<platform::SharedLibrary> library_;
  int language_ = 0;
  std::map<int, std::string> strings_;
  std::map<int, DialogTemplate> dialogs_;
  std::map<int, Image> bitmaps_;
  std::multimap<int, Image> icons_;
};

// A resource text with its "%s" places filled in order and "%%" as "%".
// Nothing else is interpreted, so any text is safe to format.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace tessel::sizetool
