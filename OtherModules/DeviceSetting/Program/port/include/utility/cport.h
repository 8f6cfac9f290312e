// The setting items' channel to the printer: CPort with its serial and USB
// implementations, made by CreatePort from the printer's port name.
//
// A session with the printer runs from Open to Close. Open takes the
// printer's device lock (waiting a short while for a print job to finish,
// then failing with failure() beginning "printer busy"), so a session never
// interleaves with a print job or another tool; a serial Open also points
// the spooler's printer at "FILE:" and Close points it back (also when the
// program is stopped by a signal meanwhile). A USB Write or Read outside a
// session holds the lock for that call only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/device_lock.h"
#include "portlayer/port_environment.h"

namespace tessel::utility {

using portlayer::PortEnvironment;

// A Read gathers at most this many bytes.
inline constexpr std::uint32_t kPortReadLimit = 260;

class CPort {
 public:
  virtual ~CPort() = default;
  CPort(const CPort&) = delete;
  CPort& operator=(const CPort&) = delete;

  // Slot order of the original interface.
  virtual bool Write(const std::uint8_t* bytes, std::uint32_t length) = 0;  // all bytes within the deadline
  virtual bool Read(std::uint8_t* buffer, std::uint32_t length) = 0;        // exactly `length` bytes, at most 260
  virtual bool Close() = 0;
  virtual bool Open() = 0;
  virtual bool SetBaudRate(std::uint32_t baud) = 0;
  // Stores the open port's configuration at `baud` as the default of the
  // port named by the first length-1 characters of `portName`.
  virtual bool SetDefaultBaudRate(const char16_t* portName, std::uint32_t length, std::uint32_t baud) = 0;

  const std::u16string& printerName() const { return printerName_; }
  const std::u16string& portName() const { return portName_; }
  const std::string& narrowPortName() const { return narrowPortName_; }
  // Why the last failed operation failed; "printer busy: ..." when another
  // holder kept the printer.
  const std::string& failure() const { return failure_; }
  bool inSession() const { return lock_ != nullptr; }

 protected:
  CPort(std::u16string printerName, std::u16string portName, PortEnvironment env);
  // Takes the device lock unless held; false (failure() set) when busy.
  bool lockSession();
  void unlockSession() { lock_.reset(); }
  bool fail(std::string why);
  bool succeed() {
    failure_.clear();
    return true;
  }

  std::u16string printerName_;
  std::u16string portName_;
  std::string narrowPortName_;  // the port name in the ANSI code page
  PortEnvironment env_;
  std::unique_ptr<platform::DeviceLock> lock_;
  std::string failure_;
};

// A port name beginning with "USB" (any case) yields a USB port, "COM" a
// serial port, any other name nothing.
std::unique_ptr<CPort> CreatePort(std::u16string_view printerName, std::u16string_view portName,
                                  PortEnvironment env = {});

}  // namespace tessel::utility
