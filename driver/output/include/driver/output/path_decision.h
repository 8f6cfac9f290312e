// Which way a device's bytes leave the driver: directly through the language
// monitor's port functions, or through the spooler's job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "contracts/print_system.h"

namespace tessel::driver {

// The look-ups that the decision makes about the printer.
class PathQueries {
 public:
  virtual ~PathQueries() = default;
  // A sub-key of this name under the standard network port monitor's ports.
  virtual bool standardNetworkPortRegistered(const std::u16string& port) = 0;
  // The directory-service printer data "portName" and "uNCName" ("DsSpooler").
  virtual std::optional<std::u16string> directoryValue(const char16_t* value) = 0;
  // The attributes of a shared printer (level-2 information), opened by name.
  virtual std::optional<std::uint32_t> sharedPrinterAttributes(const std::u16string& uncName) = 0;
};

struct PathInputs {
  bool monitorLoaded = false;
  std::optional<std::u16string> portName;
  bool bidirectional = false;        // private 264
  bool distributedPrinting = false;  // private 268 is 1
};

// True for the direct path.
bool decideDirectPath(const PathInputs& in, PathQueries& queries);

// The look-ups through the print system for one printer handle.
class PrintSystemPathQueries : public PathQueries {
 public:
  explicit PrintSystemPathQueries(PsHandle printer) : printer_(printer) {}
  bool standardNetworkPortRegistered(const std::u16string& port) override;
  std::optional<std::u16string> directoryValue(const char16_t* value) override;
  std::optional<std::uint32_t> sharedPrinterAttributes(const std::u16string& uncName) override;

 private:
  PsHandle printer_;
};

inline constexpr const char16_t* kStandardNetworkPortsKey =
    u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";

}  // namespace tessel::driver
