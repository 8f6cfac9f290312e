/*
 * Chooses between the monitor's port and the spooler for a job. The choice uses the port's class,
 * the bidirectional and distributed-printing flags and, for a port of another kind, the
 * bidirectional attribute of the shared printer it stands for. All look-ups go through
 * PathQueries. PrintSystemPathQueries answers them with a registry key check, the DsSpooler
 * printer data, and the level-2 information of the printer named by its UNC name.
 */
#include "driver/output/path_decision.h"

#include <vector>

#include "driver/output/port_class.h"

namespace tessel::driver {

bool decideDirectPath(const PathInputs& in, PathQueries& queries) {
  if (!in.monitorLoaded) return false;
  // A missing port name, or a port registered with the standard network port monitor, goes direct.
  if (!in.portName || queries.standardNetworkPortRegistered(*in.portName)) return true;
  const PortClass cls = classifyPort(*in.portName);
  // For a known port, only a bidirectional printer without distributed printing uses the spooler.
  // For example, a bidirectional USB001 returns false.
  if (isKnownPortClass(cls)) return !(!in.distributedPrinting && in.bidirectional);
  if (cls != PortClass::Other) return true;  // the spool tag stays direct
  // A port of another kind may stand for a shared printer on a known port:
  // that printer's own bidirectional setting decides.
  auto sharedPort = queries.directoryValue(u"portName");
  // If any look-up fails, the job goes direct.
  if (!sharedPort || !isKnownPortClass(classifyPort(*sharedPort))) return true;
  auto unc = queries.directoryValue(u"uNCName");
  if (!unc) return true;
  auto attributes = queries.sharedPrinterAttributes(*unc);
  // Only attributes that can be read and have the bidirectional bit set send the job to the
  // spooler.
  return !(attributes && (*attributes & PS_PRINTER_ATTRIBUTE_BIDI));
}

bool PrintSystemPathQueries::standardNetworkPortRegistered(const std::u16string& port) {
  return PsRegKeyExistsW((std::u16string(kStandardNetworkPortsKey) + u"\\" + port).c_str()) != 0;
}

std::optional<std::u16string> PrintSystemPathQueries::directoryValue(const char16_t* value) {
  uint32_t type = 0, needed = 0;
  // The first call, with no buffer, only asks for the size. It must report more data, a string
  // type and at least one UTF-16 unit of 2 bytes.
  if (GetPrinterDataExW(printer_, u"DsSpooler", value, &type, nullptr, 0, &needed) != PS_ERROR_MORE_DATA ||
      type != PS_REG_SZ || needed < 2)
    return std::nullopt;
  // The byte count halved gives UTF-16 units; for example, 12 bytes become 6 characters.
  std::u16string text(needed / 2, u'\0');
  if (GetPrinterDataExW(printer_, u"DsSpooler", value, &type, text.data(), needed, &needed) != 0) return std::nullopt;
  // Cuts the text at its first terminating null.
  text.resize(std::u16string_view(text.c_str()).size());
  return text;
}

std::optional<std::uint32_t> PrintSystemPathQueries::sharedPrinterAttributes(const std::u16string& uncName) {
  PsHandle shared = nullptr;
  if (!OpenPrinterW(uncName.c_str(), &shared, nullptr)) return std::nullopt;
  std::optional<std::uint32_t> result;
  uint32_t needed = 0;
  // Asks only for the needed size; the return value is not used, and the size is checked on the
  // next line.
  GetPrinterW(shared, 2, nullptr, 0, &needed);
  if (needed >= sizeof(PsPrinterInfo2)) {
    // A uint64 buffer keeps the structure 8-byte aligned. needed is rounded up, so 100 bytes
    // become 13 elements, which is 104 bytes.
    std::vector<std::uint64_t> buffer((needed + 7) / 8);
    if (GetPrinterW(shared, 2, buffer.data(), static_cast<uint32_t>(buffer.size() * 8), &needed))
      result = reinterpret_cast<const PsPrinterInfo2*>(buffer.data())->attributes;
  }
  // The shared printer is closed on every path after it opened.
  ClosePrinter(shared);
  return result;
}

}  // namespace tessel::driver
