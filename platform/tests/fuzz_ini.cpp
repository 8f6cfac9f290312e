// Fuzzes the INI reader and writer: any text must read and edit without
// crashing, and a written key must read back.
#include <cstdint>
#include <string>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessel::platform::IniDocument doc(std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& section : doc.sectionNames())
    for (const auto& key : doc.keyNames(section)) (void)doc.getInt(section, key, 0);
  doc.set("Model", "nName", "value");
  if (doc.get("Model", "nName") != "value") __builtin_trap();
  doc.removeSection("Model");
  return 0;
}
