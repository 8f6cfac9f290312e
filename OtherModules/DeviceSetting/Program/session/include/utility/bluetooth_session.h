// What the Bluetooth view and the PIN confirmation do, without the views:
// the PIN mode, PIN, device name, discovery and device address of the
// printer, each read or set at once with a read-back; OK copies the view's
// values back to the main view. The PIN is never written to a file or log.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "utility/session_common.h"

namespace tessel::utility {

// Bluetooth commands: ESC i X B, "2" set or "1" query, 01 00, sub-command.
enum class BluetoothSub : std::uint8_t { Pin = 0, DeviceName = 1, Discovery = 2, PinMode = 3, Address = 4 };
std::vector<std::uint8_t> bluetoothQuery(BluetoothSub sub);
std::vector<std::uint8_t> bluetoothSet(BluetoothSub sub, std::span<const std::uint8_t> value);

inline constexpr std::size_t kMaxPin = 16;
inline constexpr std::size_t kMaxDeviceName = 30;

// The checks of the PIN and device name; 0 when the text passes, else the
// message: 3000 length, 3001 characters (PIN); 3010 length, 3011
// characters (name). The narrow text goes to `narrow`.
int checkPin(const std::string& pin, unsigned codePage, std::string* narrow = nullptr);
int checkDeviceName(const std::string& name, unsigned codePage, std::string* narrow = nullptr);

class BluetoothSession {
 public:
  // The confirmation view: given the PIN, the text typed again; nothing
  // when cancelled.
  using ConfirmPin = std::function<std::optional<std::string>(const std::string& pin)>;

  BluetoothSession(SessionContext context, std::string printerName, BluetoothValues& shared);

  // The view's values (list 1085 entry 1 = PIN, list 1082 entry 0 = on).
  bool pinModeOn = false;
  bool encryption = false;
  std::string pin;
  std::string deviceName;
  bool discoverable = false;
  std::string address;
  bool pinFieldsEnabled() const { return pinModeOn; }

  bool getPinMode();
  bool setPin(const ConfirmPin& confirm);
  bool getDeviceName();
  bool setDeviceName();
  bool getDiscovery();
  bool setDiscovery();
  bool getAddress();
  // OK, Escape or close: the values go back to the main view.
  void ok();

  // The PIN confirmation's OK: equal texts end it with 1; otherwise message
  // 3002 and 0.
  static int confirmPin(const SessionContext& ctx, const std::string& expected, const std::string& typed);

 private:
  std::unique_ptr<PrinterLine> line();
  // One query and its reply over the line (serial: opened for it).
  std::optional<std::vector<std::uint8_t>> query(PrinterLine& line, BluetoothSub sub, std::size_t fixedLength,
                                                 std::size_t maxCounted = 0);
  bool sendSet(PrinterLine& line, BluetoothSub sub, std::span<const std::uint8_t> value);

  SessionContext ctx_;
  std::string printerName_;
  BluetoothValues& shared_;
};

// Reading the Bluetooth values after a reset, as the maintenance view does.
std::optional<std::vector<std::uint8_t>> bluetoothQueryOver(PrinterLine& line, BluetoothSub sub,
                                                            std::size_t fixedLength, std::size_t maxCounted);

}  // namespace tessel::utility
