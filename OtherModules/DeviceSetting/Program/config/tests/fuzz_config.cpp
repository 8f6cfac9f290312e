// Configuration and export files of any content through the key readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "utility/config_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tessel::platform::IniDocument doc(std::string(reinterpret_cast<const char*>(data), size));
  (void)tessel::utility::readMainConfig(doc);
  return 0;
}
