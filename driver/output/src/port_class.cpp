/*
 * Sorts a port name into a class by comparing its start, without regard to case, with a fixed list
 * of prefixes. The first prefix that matches decides; a missing name or one that matches no prefix
 * is Other.
 */
#include "driver/output/port_class.h"

namespace tessel::driver {
namespace {

bool startsWithNoCase(std::u16string_view name, std::u16string_view prefix) {
  // A name shorter than the prefix never matches, so "US" is Other.
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = name[i];
    // Only ASCII a to z are folded. The prefixes are upper case, so "usb001" matches "USB".
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

PortClass classifyPort(std::optional<std::u16string_view> portName) {
  if (!portName) return PortClass::Other;
  // In this order: "USB" is tried before "QLUSB", "COM" before "QLCOM".
  static constexpr std::pair<std::u16string_view, PortClass> kPrefixes[] = {
      {u"USB", PortClass::Usb},      {u"QLLAN", PortClass::Network},   {u"COM", PortClass::Serial},
      {u"QLCOM", PortClass::SerialOwn}, {u"QLUSB", PortClass::Usb},    {u"LPT", PortClass::Parallel},
      {u"HVSPL", PortClass::SpoolTag},
  };
  // "QLUSB7" does not start with "USB", so the loop goes on until it matches "QLUSB".
  for (const auto& [prefix, cls] : kPrefixes)
    if (startsWithNoCase(*portName, prefix)) return cls;
  return PortClass::Other;
}

// SpoolTag and Other are not known classes.
bool isKnownPortClass(PortClass c) {
  return c == PortClass::Usb || c == PortClass::Network || c == PortClass::Serial || c == PortClass::SerialOwn ||
         c == PortClass::Parallel;
}

}  // namespace tessel::driver
