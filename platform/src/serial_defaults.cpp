/*
 * Keeps a default serial configuration per port in serial.ini under the system root. Each section
 * is named by what canonicalPortName returns, and holds one Config key. Reads parse the stored
 * text with parseSerialConfig, and writes store what formatSerialConfig produces.
 */
#include "platform/serial_defaults.h"

#include "platform/ini_file.h"
#include "platform/system_root.h"

namespace tessel::platform {
namespace {

std::filesystem::path defaultsFile(const SystemRoot& root) { return root.dir() / "serial.ini"; }

}  // namespace

std::optional<SerialConfig> serialDefault(const SystemRoot& root, std::string_view portName) {
  const std::string section = canonicalPortName(portName);
  // A name that canonicalPortName reduces to nothing is not a port, so there is nothing to look
  // up.
  if (section.empty()) return std::nullopt;
  const auto text = IniFile(defaultsFile(root)).get(section, "Config");
  if (!text) return std::nullopt;
  return parseSerialConfig(*text);
}

bool setSerialDefault(const SystemRoot& root, std::string_view portName, const SerialConfig& config,
                      std::string* error) {
  const std::string section = canonicalPortName(portName);
  // Brackets, =, ; or a line break in the section name would break the section header or the line,
  // so such names are refused before the file is touched.
  if (section.empty() || section.find_first_of("[]=;\r\n") != std::string::npos) {
    if (error) *error = "not a serial port name: " + std::string(portName);
    return false;
  }
  return IniFile(defaultsFile(root)).set(section, "Config", formatSerialConfig(config), error);
}

}  // namespace tessel::platform
