/*
 * Sorts printer port names into USB, serial or other by a case-sensitive prefix, and turns a
 * serial port name into a device path.
 */
#include "portlayer/port_kind.h"

namespace tessel::portlayer {

PortKind classifyPort(std::string_view name) {
  if (name.starts_with("USB")) return PortKind::Usb;
  if (name.starts_with("COM")) return PortKind::Serial;
  return PortKind::Other;
}

PortKind factoryPortKind(std::u16string_view name) {
  if (name.size() < 3) return PortKind::Other;
  std::string prefix;
  // Only ASCII a to z is upper-cased, by subtracting 32; other ASCII passes unchanged and anything
  // from 0x80 up becomes '?', so u"cOm3:" gives "COM" and then Serial.
  for (char16_t c : name.substr(0, 3)) prefix.push_back(c >= u'a' && c <= u'z' ? static_cast<char>(c - 32) : c < 0x80 ? static_cast<char>(c) : '?');
  return classifyPort(prefix);
}

std::string serialDeviceName(std::string_view portName) {
  std::string name;
  // Every colon is dropped wherever it sits, so "CO:M1:0" becomes "COM10".
  for (char c : portName)
    if (c != ':') name.push_back(c);
  return "\\\\.\\" + name;
}

}  // namespace tessel::portlayer
