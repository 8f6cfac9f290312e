// The settings a printer keeps in its own memory, read and changed from the
// printer application's web pages through the settings utility's sessions:
// the ten settings, the print position adjustments, Bluetooth and
// maintenance. The sessions keep every rule (commands, read-back, checks,
// messages); this only feeds them from a form and collects what they would
// have shown in message boxes as the page's result text. Nothing here knows
// PAPPL or HTML.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "platform/system_root.h"

namespace tessel::sizetool {
class Resources;
}

namespace tessel::printerapp {

class PrinterPort;

struct Notice {
  enum class Kind { Information, Warning, Error };
  Kind kind = Kind::Information;
  std::string text;
};

// The sessions' message boxes for a page: every message becomes a notice
// (once). A question (the reset's) is the form's confirmation box instead:
// it is answered Yes only when the form was confirmed, and not shown.
class PageMessages final : public platform::MessageBoxes {
 public:
  platform::MessageAnswer show(const platform::MessageBoxRequest& request) override;
  const std::vector<Notice>& notices() const { return notices_; }
  void add(Notice::Kind kind, std::string text) { notices_.push_back({kind, std::move(text)}); }
  void setConfirmed(bool confirmed) { confirmed_ = confirmed; }

 private:
  bool confirmed_ = false;
  std::vector<Notice> notices_;
};

// One of the ten settings: its key, its label and list entries from the
// utility's resources, and the entry selected (-1: not known).
struct SettingRow {
  std::string key;
  std::string label;
  std::vector<std::string> entries;
  int selection = -1;
};

struct Adjustments {
  std::string width, length, tear;  // in the unit, with the locale's decimal separator
  std::string unit;                 // "mm" or the inch sign
};

struct BluetoothState {
  int pinMode = -1;       // 0 no PIN, 1 PIN, 2 PIN with encryption; -1 not known
  std::string deviceName;
  int discoverable = -1;  // 1 on, 0 off, -1 not known
  std::string address;    // read only
};

// Which printer an operation talks to: its open port (holding the device
// lock), its queue name and the model code its queue is for.
struct SettingsTarget {
  PrinterPort& port;
  std::string printerName;
  int modelCode = 0;
};

class PrinterSettings {
 public:
  // The settings utility's resource library and base configuration file in
  // the driver folder of `root`. Nothing, with `error`, when they are missing.
  static std::unique_ptr<PrinterSettings> load(const platform::SystemRoot& root, std::string* error = nullptr);
  ~PrinterSettings();

  // The rows' keys, labels and entries, nothing selected.
  std::vector<SettingRow> rows() const;
  // The title of the utility, for the pages.
  const std::string& title() const { return title_; }
  // The texts of the PIN modes and discovery values (list entries of the
  // Bluetooth view).
  std::vector<std::string> pinModeTexts() const;
  std::vector<std::string> discoveryTexts() const;
  // The reset's question.
  std::string resetQuestion() const;

  // Reads the ten settings into `rows`.
  bool readRows(const SettingsTarget& target, std::vector<SettingRow>& rows, PageMessages& messages) const;
  // Applies the rows given as (row, list index) with read-back; `rows` shows
  // the printer's values afterwards. A row or index out of range changes
  // nothing and is reported.
  bool applyRows(const SettingsTarget& target, const std::vector<std::pair<std::size_t, int>>& changes,
                 std::vector<SettingRow>& rows, PageMessages& messages) const;

  bool readAdjustments(const SettingsTarget& target, Adjustments& out, PageMessages& messages) const;
  // The texts as typed; out holds what the printer reports afterwards (or the
  // texts as they stood when the apply failed).
  bool applyAdjustments(const SettingsTarget& target, const Adjustments& in, Adjustments& out,
                        PageMessages& messages) const;

  bool readBluetooth(const SettingsTarget& target, BluetoothState& out, PageMessages& messages) const;
  // A PIN for modes 1 and 2, typed twice; never kept.
  bool setPinMode(const SettingsTarget& target, int mode, const std::string& pin, const std::string& confirmation,
                  PageMessages& messages) const;
  bool setDeviceName(const SettingsTarget& target, const std::string& name, PageMessages& messages) const;
  bool setDiscovery(const SettingsTarget& target, bool on, PageMessages& messages) const;

  // The reset (only when `messages` was confirmed) with its read-back into
  // `rows` and `bluetooth`; true when everything was read back.
  bool reset(const SettingsTarget& target, std::vector<SettingRow>& rows, BluetoothState& bluetooth,
             PageMessages& messages) const;
  bool sendMaintenanceCommand(const SettingsTarget& target, PageMessages& messages) const;

 private:
  PrinterSettings() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string title_;
};

}  // namespace tessel::printerapp
