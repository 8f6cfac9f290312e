// The web pages of a printer's own settings: HTML of the four pages
// (settings, print position adjustment, Bluetooth, maintenance) and the
// reading of their forms. Values come from and go to `PrinterSettings`;
// nothing here knows PAPPL. Every text from the printer or a form is
// escaped; no page ever carries a PIN.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printer_settings.h"

namespace tessel::printerapp {

using FormValues = std::map<std::string, std::string>;

enum class SettingsPage { Settings, Adjustment, Bluetooth, Maintenance };

// The page's path below the printer's path, and its title.
struct SettingsPageInfo {
  SettingsPage page;
  const char* subpath;
  const char* title;
};
const std::vector<SettingsPageInfo>& settingsPages();

// What every form needs: the path it posts to, the web interface's form
// token, and the paths of the other pages and of the printer's home page.
struct PageContext {
  std::string csrfToken;
  std::string printerPath;                   // the printer's web path, "/NAME"
  std::string path(SettingsPage page) const;  // the path of one of the pages
};

std::string htmlEscape(std::string_view text);
std::string noticesHtml(const std::vector<Notice>& notices);
// The links between the pages.
std::string pageLinksHtml(const PageContext& context, SettingsPage current);

std::string settingsHtml(const PageContext& context, const std::vector<SettingRow>& rows);
std::string adjustmentHtml(const PageContext& context, const Adjustments& values, bool known);
struct BluetoothTexts {
  std::vector<std::string> pinModes;   // no PIN, PIN
  std::vector<std::string> discovery;  // on, off
};
std::string bluetoothHtml(const PageContext& context, const BluetoothState& state, const BluetoothTexts& texts);
// `question` is the reset's question, shown beside its confirmation box.
std::string maintenanceHtml(const PageContext& context, const std::string& question);

// A small non-negative number from a form ("0" to "99999"); nothing for
// anything else.
std::optional<int> formIndex(const FormValues& form, const std::string& name);
// The rows a settings form asks to apply: every checked row ("apply-KEY")
// with the index of its list ("KEY"). Nothing, with `error`, when a checked
// row has no index.
std::optional<std::vector<std::pair<std::size_t, int>>> rowChanges(const FormValues& form,
                                                                   const std::vector<SettingRow>& rows,
                                                                   std::string* error);

}  // namespace tessel::printerapp
