// What the main view does, without the view: the ten rows (check box and
// list selection each), the Bluetooth values, reading the printer's
// settings, applying the checked rows with read-back and comparison, the
// settings command file, export, import and the configuration kept between
// runs. Every message goes through the session's message boxes.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "utility/config_files.h"
#include "utility/session_common.h"

namespace tessel::utility {

class MainSession {
 public:
  MainSession(SessionContext context, UtilityPaths paths, std::string printerName);

  // Initialisation: the configuration (false after "Config file not found.":
  // the view ends), the rows and Bluetooth values from it, then the
  // printer's values (string 3073 when they cannot be read).
  bool open();
  // The same in two steps, for a view that shows itself between them: the
  // configuration, then the printer's values (3073 when they cannot be read).
  bool openConfiguration();
  void readAtStart();

  // The rows as the view shows them.
  const RowLists& lists() const { return lists_; }
  bool checked(std::size_t row) const { return checked_.at(row); }
  int selection(std::size_t row) const { return selection_.at(row); }
  void setChecked(std::size_t row, bool on) { checked_.at(row) = on; }
  // Selects an entry of the row's list; false when the list has no such entry.
  bool select(std::size_t row, int index);
  void checkAll(bool on) { checked_.fill(on); }
  RowValues rowValues() const;
  void showRowValues(const RowValues& rows);

  const InterfaceKeys& keys() const { return keys_; }
  bool bluetoothEnabled() const { return keys_.bluetooth; }
  BluetoothValues& bluetooth() { return bluetooth_; }
  const std::string& printerName() const { return printerName_; }

  // Reads all ten rows from the printer into the selections (the checks
  // stay); no message.
  bool readFromPrinter();
  // The Get button: 3074, 3072 or 3073.
  bool get();
  // The Apply button: 3074, 3071, 3075 or 3120; true only for 3120.
  bool apply();
  // Save command file, export and import (2202/2203, 2201, 2200/2210).
  bool saveCommandFile(const std::filesystem::path& file);
  bool exportTo(const std::filesystem::path& file);
  bool importFrom(const std::filesystem::path& file);
  // Close: the printer's configuration file; false (with `error`) when it
  // cannot be written.
  bool close(std::string* error = nullptr);
  // After the maintenance view read the printer: rows from its value bytes.
  void showReadValues(const ValueBytes& values);

  // The bytes of the settings command file for the current rows.
  std::vector<std::uint8_t> commandFileBytes() const;

 private:
  void applyStored(const StoredRows& rows, const StoredBluetooth& bt);
  StoredRows storedRows() const;
  StoredBluetooth storedBluetooth() const;
  bool applyOver(PrinterLine& line);

  SessionContext ctx_;
  UtilityPaths paths_;
  std::string printerName_;
  RowLists lists_;
  std::array<bool, kRowCount> checked_{};
  std::array<int, kRowCount> selection_{};
  InterfaceKeys keys_;
  BluetoothValues bluetooth_;
};

}  // namespace tessel::utility
