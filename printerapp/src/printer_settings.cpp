/*
 * Connects the web settings pages to the settings utility's sessions. load builds one Impl holding
 * the utility's resources (read in English), its program path and the locale. Each operation then
 * makes a fresh session context from a SettingsTarget's port and a PageMessages, runs one session
 * (main, adjustment, Bluetooth or maintenance) and copies its results into the page's plain
 * structs. PageMessages stands in for the sessions' message boxes: messages become notices, and
 * questions are answered from the form's confirmation flag. Nothing is kept between operations
 * except what load read.
 */
#include "printer_settings.h"

#include <algorithm>
#include <array>

#include "contracts/resource_catalogue.h"
#include "device_line.h"
#include "printer_port.h"
#include "sizetool/resources.h"
#include "utility/adjustment_session.h"
#include "utility/bluetooth_session.h"
#include "utility/main_session.h"
#include "utility/maintenance_session.h"
#include "utility/startup.h"

namespace tessel::printerapp {
namespace {

namespace fs = std::filesystem;
using utility::AdjustmentField;

// The main view's check boxes carry the rows' labels.
constexpr int kMainDialog = 102;
// Control ids in dialog kMainDialog whose texts become the row labels; element r belongs to row r
// of utility::kRowKeys, so the order must match that list.
constexpr std::array<int, utility::kRowCount> kRowCheckBoxes = {1016, 1013, 1114, 1019, 1020,
                                                                 1046, 1048, 1015, 1100, 1047};
// Resource string ids for the Bluetooth view's list texts, read in this order by pinModeTexts and
// discoveryTexts.
constexpr std::array<int, 2> kPinModeStrings = {1250, 1251};
constexpr std::array<int, 2> kDiscoveryStrings = {1260, 1261};
constexpr int kResetQuestion = 3060;
// File name of the settings utility, joined to the driver subdirectory in load to give
// paths.program.
constexpr const char* kUtilityProgram = "QMV73ut";

// Maps a message box icon to a notice kind: Error stays Error, Warning and Question become
// Warning, and any other icon becomes Information.
Notice::Kind kindOf(platform::MessageIcon icon) {
  switch (icon) {
    case platform::MessageIcon::Error: return Notice::Kind::Error;
    case platform::MessageIcon::Warning:
    case platform::MessageIcon::Question: return Notice::Kind::Warning;
    default: return Notice::Kind::Information;
  }
}

// A dialog label without its keyboard accelerator.
std::string withoutAccelerator(std::string text) {
  // Each '&' followed by another character is dropped and that character kept, so "&Width" gives
  // "Width" and "A&&B" gives "A&B"; a trailing '&' is kept as it is.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

// Stops at whichever of rows and kRowCount is shorter; when known is false every row gets -1, so a
// failed read shows no selections at all.
void showSelections(const utility::MainSession& main, std::vector<SettingRow>& rows, bool known) {
  for (std::size_t r = 0; r < rows.size() && r < utility::kRowCount; ++r)
    rows[r].selection = known ? main.selection(r) : -1;
}

}  // namespace

// Question boxes never reach the user: Yes/No, Yes/No/Cancel and OK/Cancel return Yes or OK only
// after setConfirmed(true), and No or Cancel otherwise, without recording a notice. A plain OK box
// becomes a notice and always answers OK.
platform::MessageAnswer PageMessages::show(const platform::MessageBoxRequest& request) {
  switch (request.buttons) {
    case platform::MessageButtons::YesNo:
    case platform::MessageButtons::YesNoCancel:
      return confirmed_ ? platform::MessageAnswer::Yes : platform::MessageAnswer::No;
    case platform::MessageButtons::OkCancel:
      return confirmed_ ? platform::MessageAnswer::Ok : platform::MessageAnswer::Cancel;
    case platform::MessageButtons::Ok: break;
  }
  const Notice notice{kindOf(request.icon), request.text};
  const bool seen = std::any_of(notices_.begin(), notices_.end(),
                                [&](const Notice& n) { return n.kind == notice.kind && n.text == notice.text; });
  // Only show skips a notice with the same kind and text; notices given to add are appended even
  // when repeated.
  if (!seen) notices_.push_back(notice);
  return platform::MessageAnswer::Ok;
}

struct PrinterSettings::Impl {
  std::unique_ptr<sizetool::Resources> resources;
  utility::UtilityPaths paths;
  platform::Locale locale;

  // A new context for each operation: the target's port supplies the lines, messages takes every
  // message box, and the locale's ANSI code page is passed on even though the resources were
  // loaded in English.
  utility::SessionContext context(const SettingsTarget& target, PageMessages& messages, const std::string& title) const {
    utility::SessionContext ctx;
    ctx.resources = resources.get();
    ctx.title = title;
    ctx.boxes = &messages;
    ctx.lines = deviceLines(target.port);
    ctx.ansiCodePage = locale.ansiCodePage;
    return ctx;
  }
  std::vector<std::string> strings(std::span<const int> ids) const {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(resources->string(id));
    return out;
  }
};

PrinterSettings::~PrinterSettings() = default;

std::unique_ptr<PrinterSettings> PrinterSettings::load(const platform::SystemRoot& root, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->paths.program = root.driverSubdirectory() / kUtilityProgram;
  impl->locale = root.locale();
  // The pages are in English, as the rest of the web interface.
  platform::Locale english = impl->locale;
  // Only the language is replaced; the other locale fields stay as the system reports them.
  english.language = kLanguageEnglish;
  impl->resources = utility::loadResources(impl->paths, english, error);
  // Returns nothing when loadResources gave no resources; it was handed error, so any message it
  // set stays there.
  if (!impl->resources) return nullptr;
  std::unique_ptr<PrinterSettings> settings(new PrinterSettings);
  settings->title_ = utility::applicationTitle(*impl->resources);
  settings->impl_ = std::move(impl);
  return settings;
}

std::vector<SettingRow> PrinterSettings::rows() const {
  // Only the resources are set in this context: the row lists are built without a port, title or
  // message boxes.
  utility::SessionContext ctx;
  ctx.resources = impl_->resources.get();
  const utility::RowLists lists = ctx.rowLists();
  const sizetool::DialogTemplate* dialog = impl_->resources->dialog(kMainDialog);
  std::vector<SettingRow> rows;
  for (std::size_t r = 0; r < utility::kRowCount; ++r) {
    SettingRow row;
    row.key = std::string(utility::kRowKeys[r]);
    const sizetool::DialogControl* box = dialog ? dialog->control(kRowCheckBoxes[r]) : nullptr;
    // The label falls back to the row's key when the dialog, the control or its text is missing,
    // so every row has a label.
    row.label = box && !box->text.empty() ? withoutAccelerator(box->text) : row.key;
    row.entries = lists.entries[r];
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> PrinterSettings::pinModeTexts() const { return impl_->strings(kPinModeStrings); }
std::vector<std::string> PrinterSettings::discoveryTexts() const { return impl_->strings(kDiscoveryStrings); }
std::string PrinterSettings::resetQuestion() const { return impl_->resources->string(kResetQuestion); }

bool PrinterSettings::readRows(const SettingsTarget& target, std::vector<SettingRow>& rows,
                               PageMessages& messages) const {
  // The session lives only for this call; its selections are copied only when get succeeded,
  // otherwise every row shows -1.
  utility::MainSession main(impl_->context(target, messages, title_), impl_->paths, target.printerName);
  const bool ok = main.get();
  showSelections(main, rows, ok);
  return ok;
}

bool PrinterSettings::applyRows(const SettingsTarget& target, const std::vector<std::pair<std::size_t, int>>& changes,
                                std::vector<SettingRow>& rows, PageMessages& messages) const {
  utility::MainSession main(impl_->context(target, messages, title_), impl_->paths, target.printerName);
  // Unchecking everything first means only the rows named in changes are checked when apply runs.
  main.checkAll(false);
  for (const auto& [row, index] : changes) {
    // The first row out of range, or index the session refuses, ends the call before apply is
    // reached; the label is used only when rows has that row, otherwise the notice says "a
    // setting".
    if (row >= utility::kRowCount || !main.select(row, index)) {
      messages.add(Notice::Kind::Error, "No such value for " +
                                            (row < rows.size() ? rows[row].label : std::string("a setting")) +
                                            "; nothing was changed.");
      return false;
    }
    main.setChecked(row, true);
  }
  // The returned value is apply's; the read-back below only refreshes rows.
  const bool ok = main.apply();
  // What the printer holds now, checked rows or not.
  main.checkAll(false);
  // Rows show -1 when the read-back fails, even if apply succeeded.
  showSelections(main, rows, main.readFromPrinter());
  return ok;
}

namespace {

// Builds an adjustment session for the target's queue and port and initialises it before the
// printer codes are set. The series code comes from the port's status block and the model code
// from the queue; when no status block arrives in time, setPrinterCodes is not called.
utility::AdjustmentSession adjustmentSession(const utility::SessionContext& ctx, const utility::UtilityPaths& paths,
                                             const platform::Locale& locale, const SettingsTarget& target) {
  utility::AdjustmentSession session(ctx, paths, target.printerName, locale, deviceCPorts(target.port));
  session.initialise();
  // The printer must be the queue's model (its series as it reports it).
  if (const auto status = target.port.status())
    session.setPrinterCodes(static_cast<std::uint8_t>(status->seriesCode), static_cast<std::uint8_t>(target.modelCode));
  return session;
}

// Copies the session's current width, length and tear texts and its unit label, so out always
// shows the session's state at that point.
void showTexts(const utility::AdjustmentSession& session, Adjustments& out) {
  out.width = session.text(utility::Width);
  out.length = session.text(utility::Length);
  out.tear = session.text(utility::Tear);
  out.unit = session.unitLabel();
}

}  // namespace

bool PrinterSettings::readAdjustments(const SettingsTarget& target, Adjustments& out, PageMessages& messages) const {
  auto session = adjustmentSession(impl_->context(target, messages, title_), impl_->paths, impl_->locale, target);
  // out is filled even when read fails, with the session's texts as they stand.
  const bool ok = session.read();
  showTexts(session, out);
  return ok;
}

bool PrinterSettings::applyAdjustments(const SettingsTarget& target, const Adjustments& in, Adjustments& out,
                                       PageMessages& messages) const {
  auto session = adjustmentSession(impl_->context(target, messages, title_), impl_->paths, impl_->locale, target);
  // Fields are checked and set in the order width, length, tear; kNames below is indexed by each
  // field's value and holds the resource id of its name.
  const std::pair<AdjustmentField, const std::string*> fields[] = {
      {utility::Width, &in.width}, {utility::Length, &in.length}, {utility::Tear, &in.tear}};
  constexpr std::array<int, 3> kNames = {3021, 3022, 3023};
  for (const auto& [field, text] : fields) {
    // The view's input filter: what it would not let anyone type is refused.
    if (!session.acceptsText(field, *text)) {
      messages.add(Notice::Kind::Error, "Not a value for the " + impl_->resources->string(kNames[field]) + ": \"" +
                                            *text + "\" (a number with at most " +
                                            (session.inches() ? "two decimals" : "one decimal") + ").");
      showTexts(session, out);
      return false;
    }
    session.setText(field, *text);
  }
  const bool ok = session.apply();
  showTexts(session, out);
  return ok;
}

bool PrinterSettings::readBluetooth(const SettingsTarget& target, BluetoothState& out, PageMessages& messages) const {
  // Each Bluetooth operation uses its own fresh shared values, so nothing read here carries over
  // to a later call.
  utility::BluetoothValues shared;
  utility::BluetoothSession bt(impl_->context(target, messages, title_), target.printerName, shared);
  // All four reads run even when an earlier one fails, so the page shows whatever could be read.
  const bool mode = bt.getPinMode();
  const bool name = bt.getDeviceName();
  const bool discovery = bt.getDiscovery();
  const bool address = bt.getAddress();
  // A failed read gives -1, PIN off gives 0, PIN on gives 2 with encryption and 1 without;
  // discoverable maps likewise to -1, 1 or 0, and failed reads leave empty strings.
  out.pinMode = !mode ? -1 : !bt.pinModeOn ? 0 : bt.encryption ? 2 : 1;
  out.deviceName = name ? bt.deviceName : std::string();
  out.discoverable = !discovery ? -1 : bt.discoverable ? 1 : 0;
  out.address = address ? bt.address : std::string();
  // True only when all four reads succeeded.
  return mode && name && discovery && address;
}

bool PrinterSettings::setPinMode(const SettingsTarget& target, int mode, const std::string& pin,
                                 const std::string& confirmation, PageMessages& messages) const {
  // Modes outside 0..2 are refused before any session is created.
  if (mode < 0 || mode > 2) {
    messages.add(Notice::Kind::Error, "No such PIN mode; nothing was changed.");
    return false;
  }
  utility::BluetoothValues shared;
  utility::BluetoothSession bt(impl_->context(target, messages, title_), target.printerName, shared);
  bt.pinModeOn = mode != 0;
  bt.encryption = mode == 2;
  // Mode 0 sends an empty PIN, whatever was typed.
  bt.pin = mode != 0 ? pin : std::string();
  // The session's confirmation prompt is answered with the second typed PIN, whatever the prompt's
  // text.
  const bool ok = bt.setPin([&](const std::string&) { return std::optional<std::string>(confirmation); });
  // The session's copy of the PIN is overwritten with NUL characters of the same length before
  // returning.
  bt.pin.assign(bt.pin.size(), '\0');
  return ok;
}

bool PrinterSettings::setDeviceName(const SettingsTarget& target, const std::string& name,
                                    PageMessages& messages) const {
  utility::BluetoothValues shared;
  utility::BluetoothSession bt(impl_->context(target, messages, title_), target.printerName, shared);
  bt.deviceName = name;
  return bt.setDeviceName();
}

bool PrinterSettings::setDiscovery(const SettingsTarget& target, bool on, PageMessages& messages) const {
  utility::BluetoothValues shared;
  utility::BluetoothSession bt(impl_->context(target, messages, title_), target.printerName, shared);
  bt.discoverable = on;
  return bt.setDiscovery();
}

bool PrinterSettings::reset(const SettingsTarget& target, std::vector<SettingRow>& rows, BluetoothState& bluetooth,
                            PageMessages& messages) const {
  const auto ctx = impl_->context(target, messages, title_);
  utility::MainSession main(ctx, impl_->paths, target.printerName);
  // The maintenance session shares main's Bluetooth values, which are copied into bluetooth below
  // after a successful read.
  utility::MaintenanceSession maintenance(ctx, target.printerName, main.bluetooth());
  // The reset's question is answered by messages: Yes only when the form was confirmed.
  maintenance.reset();
  const bool read = maintenance.settingsRead();
  if (read) {
    main.showReadValues(maintenance.values());
    showSelections(main, rows, true);
    const auto& bt = main.bluetooth();
    // Unlike readBluetooth there is no -1 here: every field counts as read once settingsRead is
    // true.
    bluetooth.pinMode = !bt.pinEnable ? 0 : bt.encryption ? 2 : 1;
    bluetooth.deviceName = bt.deviceName;
    bluetooth.discoverable = bt.discovery ? 1 : 0;
    bluetooth.address = bt.address;
  }
  // When nothing was read, rows and bluetooth are left untouched, not set to unknown.
  return read;
}

bool PrinterSettings::sendMaintenanceCommand(const SettingsTarget& target, PageMessages& messages) const {
  // The command is sent with fresh Bluetooth values of its own.
  utility::BluetoothValues shared;
  utility::MaintenanceSession maintenance(impl_->context(target, messages, title_), target.printerName, shared);
  return maintenance.sendFixedCommand();
}

}  // namespace tessel::printerapp
