/*
 * Renders the printer application's settings pages as HTML fragments and turns submitted forms
 * back into values for PrinterSettings. Every form begins with formStart, which posts to a page
 * path built from settingsPages and carries the session token and, where several forms share a
 * page, an action name. Texts from the printer, the resources and the notices pass through
 * htmlEscape before they are written. formIndex and rowChanges parse the settings form, where a
 * row changes only when its apply- box was checked.
 */
#include "settings_pages.h"

namespace tessel::printerapp {
namespace {

// The token every form posts as "session", escaped because it sits inside an attribute value.
std::string hiddenToken(const PageContext& c) {
  return "<input type=\"hidden\" name=\"session\" value=\"" + htmlEscape(c.csrfToken) + "\">\n";
}

// The action field is written only for a non-empty operation; the settings form has none, while
// the Bluetooth and maintenance pages tell their forms apart by it.
std::string formStart(const PageContext& c, const std::string& action, const std::string& operation = {}) {
  std::string out = "<form action=\"" + htmlEscape(action) + "\" method=\"POST\">\n" + hiddenToken(c);
  if (!operation.empty()) out += "<input type=\"hidden\" name=\"action\" value=\"" + htmlEscape(operation) + "\">\n";
  return out;
}

// The value is the list index as a decimal number, which formIndex parses back.
std::string option(int value, const std::string& text, bool selected) {
  return "<option value=\"" + std::to_string(value) + "\"" + (selected ? " selected" : "") + ">" + htmlEscape(text) +
         "</option>";
}

std::string submit(const std::string& label) {
  return "<input type=\"submit\" value=\"" + htmlEscape(label) + "\">";
}

}  // namespace

// The order here is the order of the page links; the table is built once, on first use.
const std::vector<SettingsPageInfo>& settingsPages() {
  static const std::vector<SettingsPageInfo> pages = {
      {SettingsPage::Settings, "tessel-settings", "Printer Settings"},
      {SettingsPage::Adjustment, "tessel-adjustment", "Print Position"},
      {SettingsPage::Bluetooth, "tessel-bluetooth", "Bluetooth"},
      {SettingsPage::Maintenance, "tessel-maintenance", "Maintenance"},
  };
  return pages;
}

// A page absent from the table yields the printer's own path.
std::string PageContext::path(SettingsPage page) const {
  for (const auto& p : settingsPages())
    if (p.page == page) return printerPath + "/" + p.subpath;
  return printerPath;
}

// Besides the five markup characters, a newline becomes <br>, so messages of several lines keep
// their breaks; every other byte is copied unchanged.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += "<br>"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string noticesHtml(const std::vector<Notice>& notices) {
  std::string out;
  for (const auto& n : notices) {
    // The kind becomes data-kind: "error", "warning", or "info" for Information.
    const char* kind = n.kind == Notice::Kind::Error ? "error" : n.kind == Notice::Kind::Warning ? "warning" : "info";
    out += "<div class=\"banner\" data-kind=\"" + std::string(kind) + "\">" + htmlEscape(n.text) + "</div>\n";
  }
  return out;
}

std::string pageLinksHtml(const PageContext& context, SettingsPage current) {
  std::string out = "<p>";
  for (const auto& p : settingsPages()) {
    // The current page is shown bold and not as a link.
    if (p.page == current) out += "<b>" + htmlEscape(p.title) + "</b> ";
    else out += "<a class=\"btn\" href=\"" + htmlEscape(context.path(p.page)) + "\">" + htmlEscape(p.title) + "</a> ";
  }
  return out + "</p>\n";
}

std::string settingsHtml(const PageContext& c, const std::vector<SettingRow>& rows) {
  std::string out = formStart(c, c.path(SettingsPage::Settings)) + "<table class=\"form\"><tbody>\n";
  for (const auto& row : rows) {
    out += "<tr><th><label><input type=\"checkbox\" name=\"apply-" + htmlEscape(row.key) + "\"> " +
           htmlEscape(row.label) + "</label></th><td><select name=\"" + htmlEscape(row.key) + "\">";
    // A row whose selection is unknown gets an empty option selected; formIndex rejects an empty
    // value, so applying such a row without choosing an entry is refused by rowChanges.
    if (row.selection < 0) out += "<option value=\"\" selected>(not read)</option>";
    for (std::size_t i = 0; i < row.entries.size(); ++i)
      out += option(static_cast<int>(i), row.entries[i], static_cast<int>(i) == row.selection);
    out += "</select></td></tr>\n";
  }
  out += "<tr><th></th><td>" + submit("Apply the checked settings") +
         "</td></tr>\n</tbody></table>\n</form>\n"
         "<p>Only the checked settings are sent; the printer's values are read back.</p>\n";
  // The step wedge through the printer's own queue and the driver path.
  out += formStart(c, c.printerPath + "/", "print-test-page") + submit("Print test page") + "\n</form>\n";
  return out;
}

std::string adjustmentHtml(const PageContext& c, const Adjustments& v, bool known) {
  // Each field takes at most six characters and shows the unit after it.
  auto field = [&](const char* name, const char* label, const std::string& value) {
    return "<tr><th>" + std::string(label) + ":</th><td><input type=\"text\" name=\"" + name + "\" maxlength=\"6\"" +
           " value=\"" + htmlEscape(value) + "\"> " + htmlEscape(v.unit) + "</td></tr>\n";
  };
  std::string out = formStart(c, c.path(SettingsPage::Adjustment)) + "<table class=\"form\"><tbody>\n";
  out += field("width", "Width adjustment", v.width);
  out += field("length", "Length adjustment", v.length);
  out += field("tear", "Tear-off adjustment", v.tear);
  out += "<tr><th></th><td>" + submit("Apply") + "</td></tr>\n</tbody></table>\n</form>\n";
  // When known is false, a note says the values were not read from the printer.
  if (!known) out += "<p>The values shown were not read from the printer.</p>\n";
  return out;
}

std::string bluetoothHtml(const PageContext& c, const BluetoothState& s, const BluetoothTexts& t) {
  const std::string self = c.path(SettingsPage::Bluetooth);
  // Uses the resource text when a non-empty one exists at index i, and the English fallback
  // otherwise.
  auto text = [](const std::vector<std::string>& v, std::size_t i, const char* fallback) {
    return i < v.size() && !v[i].empty() ? v[i] : std::string(fallback);
  };
  std::string out;
  // The PIN: a new one typed twice, never shown, never filled in.
  out += "<h2 class=\"title\">PIN code</h2>\n" + formStart(c, self, "set-pin") + "<table class=\"form\"><tbody>\n";
  // Modes 1 and 2 both select the PIN option and the encryption box tells them apart; with mode -1
  // neither option is marked selected.
  out += "<tr><th>Mode:</th><td><select name=\"pin-mode\">" + option(0, text(t.pinModes, 0, "No PIN code"), s.pinMode == 0) +
         option(1, text(t.pinModes, 1, "PIN code"), s.pinMode >= 1) + "</select> <label><input type=\"checkbox\" " +
         "name=\"encryption\"" + (s.pinMode == 2 ? " checked" : "") + "> Encryption</label></td></tr>\n";
  out += "<tr><th>New PIN code:</th><td><input type=\"password\" name=\"pin\" maxlength=\"16\" "
         "autocomplete=\"new-password\"></td></tr>\n"
         "<tr><th>New PIN code again:</th><td><input type=\"password\" name=\"pin-again\" maxlength=\"16\" "
         "autocomplete=\"new-password\"></td></tr>\n";
  out += "<tr><th></th><td>" + submit("Set") + "</td></tr>\n</tbody></table>\n</form>\n";
  // The device name.
  out += "<h2 class=\"title\">Device name</h2>\n" + formStart(c, self, "set-name") +
         "<input type=\"text\" name=\"device-name\" maxlength=\"30\" value=\"" + htmlEscape(s.deviceName) + "\"> " +
         submit("Set") + "\n</form>\n";
  // Discovery.
  out += "<h2 class=\"title\">Discovery</h2>\n" + formStart(c, self, "set-discovery") +
         "<select name=\"discovery\">" + option(1, text(t.discovery, 0, "Discoverable"), s.discoverable == 1) +
         option(0, text(t.discovery, 1, "Not discoverable"), s.discoverable == 0) + "</select> " + submit("Set") +
         "\n</form>\n";
  // An empty address, as readBluetooth leaves it after a failed read, is shown as "(not read)".
  out += "<h2 class=\"title\">Device address</h2>\n<p>" +
         htmlEscape(s.address.empty() ? std::string("(not read)") : s.address) + "</p>\n";
  return out;
}

std::string maintenanceHtml(const PageContext& c, const std::string& question) {
  const std::string self = c.path(SettingsPage::Maintenance);
  std::string out;
  // The reset form carries a confirm box beside the utility's question.
  out += "<h2 class=\"title\">Reset</h2>\n" + formStart(c, self, "reset") + "<p>" + htmlEscape(question) +
         "</p>\n<p><label><input type=\"checkbox\" name=\"confirm\"> Yes, reset the printer's settings</label> " +
         submit("Reset") + "</p>\n</form>\n";
  out += "<h2 class=\"title\">Maintenance command</h2>\n" + formStart(c, self, "maintenance-command") + "<p>" +
         submit("Send the maintenance command") + "</p>\n</form>\n";
  out += "<p><a class=\"btn\" href=\"" + htmlEscape(c.path(SettingsPage::Adjustment)) +
         "\">Adjust the print position</a></p>\n";
  return out;
}

// Accepts one to five decimal digits only, so the value stays at most 99999 and cannot overflow
// int: "12" gives 1*10+2 = 12, "007" gives 7, while "", "-1", "1.0" and "123456" give nothing.
std::optional<int> formIndex(const FormValues& form, const std::string& name) {
  const auto it = form.find(name);
  if (it == form.end() || it->second.empty() || it->second.size() > 5) return std::nullopt;
  int value = 0;
  for (char ch : it->second) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

std::optional<std::vector<std::pair<std::size_t, int>>> rowChanges(const FormValues& form,
                                                                   const std::vector<SettingRow>& rows,
                                                                   std::string* error) {
  std::vector<std::pair<std::size_t, int>> changes;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows whose apply- box was not posted are skipped, whatever their select holds.
    if (!form.count("apply-" + rows[r].key)) continue;
    const auto index = formIndex(form, rows[r].key);
    // One checked row without a valid index makes the whole form give nothing, so no partial set
    // of changes goes on; whether the index fits the row's entries is left to applyRows.
    if (!index) {
      if (error) *error = "No value chosen for " + rows[r].label + "; nothing was changed.";
      return std::nullopt;
    }
    changes.emplace_back(r, *index);
  }
  return changes;
}

}  // namespace tessel::printerapp
