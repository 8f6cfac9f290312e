/*
 * Runs the print position adjustment without a view: three text fields for the width, length and
 * tear-off values, in millimetres or inches, checked against per-field limits. Read and Apply each
 * open a new channel. The channel is a CPort from the factory. It is verified by a status exchange
 * against the expected series and model codes, and the setting items query or apply through it.
 * After a successful query the items show their values and the printer is switched back, and the
 * channel is always closed. Every outcome of read() and apply() ends in exactly one message box.
 * initialise() must run before the fields are used; close() stores the texts.
 */
#include "utility/adjustment_session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/printer_commands.h"
#include "platform/code_page.h"
#include "utility/number_text.h"

namespace tessel::utility {
namespace {

using platform::MessageIcon;

// Absolute limits in millimetres, indexed by AdjustmentField: width ±150, length and tear-off ±10.
constexpr std::array<double, 3> kLimitMm = {150.0, 10.0, 10.0};
// Field names used in the range message, indexed by AdjustmentField.
constexpr std::array<int, 3> kNameString = {3021, 3022, 3023};
// Sent after Open; the reply is read into kStatusSize bytes, and bytes 3 and 4 are compared with
// the expected series and model codes.
constexpr std::uint8_t kStatusRequest[] = {0x1B, 0x40, 0x1B, 0x69, 0x53};
constexpr std::size_t kStatusSize = 32;
constexpr int kAppliedPauseMs = 500;
constexpr int kAfterCloseMs = 2000;

// The zero text with one decimal in millimetres or two in inches, using the session's decimal
// separator.
std::string defaultText(const AdjustmentUnit& u) { return u.inches ? formatFixed(0, 2, u.separator) : formatFixed(0, 1, u.separator); }

using Items = std::array<std::unique_ptr<CEditItem>, 3>;

// Every item asks the printer for its value; false at the first that fails.
bool queryAll(Items& items, ItemPort& port) {
  // Stops at the first failing item, so later items are not queried and keep their previous
  // values.
  for (auto& item : items)
    if (!item->Query(&port)) return false;
  return true;
}

// The values read are shown, and the printer is switched back to the mode
// that takes print data; false when that switch cannot be sent.
bool showAndSwitchBack(Items& items, CPort& port, platform::Clock& clock) {
  for (auto& item : items) item->ShowValue();
  // The items' values are shown before this write, so the fields reflect the reply even if the
  // switch back fails.
  if (!port.Write(cmd::kSelectCommand.data(), cmd::kSelectCommand.size())) return false;
  clock.sleepMs(kAfterCloseMs);
  return true;
}

}  // namespace

bool CPortItemPort::Write(std::span<const std::uint8_t> bytes) {
  return port_.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

bool CPortItemPort::Read(std::span<std::uint8_t> buffer) {
  return port_.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

// The captured root is used when given; otherwise each call looks it up from the environment
// again.
CPortFactory spoolerCPortFactory(std::optional<platform::SystemRoot> root) {
  return [root](const std::string& printerName, bool& portFound) -> std::unique_ptr<CPort> {
    // Reset first, so every early return reports that no port was found.
    portFound = false;
    const auto r = root ? root : platform::SystemRoot::fromEnvironment();
    if (!r) return nullptr;
    const auto info = r->printer(printerName);
    if (!info || info->port.empty()) return nullptr;
    portFound = true;
    PortEnvironment env;
    env.root = r;
    return CreatePort(platform::utf8ToUtf16(printerName), platform::utf8ToUtf16(info->port), env);
  };
}

// items refers to *port and is declared after it, so it is destroyed before the port when a
// Channel is released.
struct AdjustmentSession::Channel {
  std::unique_ptr<CPort> port;
  std::unique_ptr<CPortItemPort> items;
};

AdjustmentSession::AdjustmentSession(SessionContext context, UtilityPaths paths, std::string printerName,
                                     platform::Locale locale, CPortFactory ports)
    : ctx_(std::move(context)), paths_(std::move(paths)), printerName_(std::move(printerName)),
      locale_(std::move(locale)), ports_(std::move(ports)) {}

void AdjustmentSession::initialise() {
  unit_.resolution = 203;
  // An empty locale separator falls back to '.'; only the first character of a longer one is used.
  unit_.separator = locale_.decimalSeparator.empty() ? '.' : locale_.decimalSeparator[0];
  unit_.inches = locale_.measurementSystem != 0;
  // The stored unit setting overrides the locale only when it is exactly 0 (millimetres) or 1
  // (inches); any other value keeps the locale's choice.
  const std::int64_t unit = readUnitSetting(paths_);
  if (unit == 0 || unit == 1) unit_.inches = unit == 1;
  // Defaults first, then each stored text replaces its field's default individually, so a missing
  // stored text leaves "0.0" or "0.00".
  for (auto& f : fields_) f.setText(defaultText(unit_));
  const AdjustmentTexts stored = readAdjustmentTexts(paths_, printerName_);
  if (stored.width) fields_[Width].setText(*stored.width);
  if (stored.length) fields_[Length].setText(*stored.length);
  if (stored.tear) fields_[Tear].setText(*stored.tear);
}

void AdjustmentSession::setInches(bool inches) {
  unit_.inches = inches;
  for (auto& f : fields_) f.setText(defaultText(unit_));
}

double AdjustmentSession::limit(AdjustmentField f) const {
  if (!unit_.inches) return kLimitMm.at(f);
  // In inches the limit comes from the rounded thousandths, so width gives 5.91 and length and
  // tear-off give 0.39.
  return static_cast<double>(limitThousandths(f)) / 1000.0;
}

std::int64_t AdjustmentSession::limitThousandths(AdjustmentField f) const {
  const auto mm = static_cast<std::int64_t>(kLimitMm.at(f));
  if (!unit_.inches) return mm * 1000;
  const std::int64_t thousandths = mm * 10000 / 254;  // 5905, 393
  return (thousandths + 5) / 10 * 10;                 // to hundredths: 5910, 390
}

std::array<std::unique_ptr<CEditItem>, 3> AdjustmentSession::makeItems() {
  return {std::make_unique<CItemAdWidthEdit>(&fields_[Width], unit_),
          std::make_unique<CItemAdLengthEdit>(&fields_[Length], unit_),
          std::make_unique<CItemAdTearEdit>(&fields_[Tear], unit_)};
}

std::unique_ptr<AdjustmentSession::Channel> AdjustmentSession::openChannel(int& failure, int missingFailure) {
  // Codes set by setPrinterCodes take precedence over those of the base configuration file.
  const auto [series, model] = codes_ ? *codes_ : readBaseCodes(paths_);
  // No printer name or a zero code fails before any port is made, with the caller's failure
  // message.
  if (printerName_.empty() || series == 0 || model == 0) {
    failure = missingFailure;
    return nullptr;
  }
  bool portFound = false;
  auto channel = std::make_unique<Channel>();
  channel->port = ports_ ? ports_(printerName_, portFound) : nullptr;
  // A missing factory also leaves portFound false, so it reports 3071 just like a printer the
  // spooler has no port for.
  if (!portFound) {
    failure = 3071;
    return nullptr;
  }
  // A port was found but no CPort could be made for its kind: the caller's failure message.
  if (!channel->port) {
    failure = missingFailure;
    return nullptr;
  }
  channel->items = std::make_unique<CPortItemPort>(*channel->port);
  std::uint8_t status[kStatusSize] = {};
  if (!channel->port->Open() || !channel->port->Write(kStatusRequest, sizeof kStatusRequest) ||
      !channel->port->Read(status, kStatusSize)) {
    failure = missingFailure;
    closeChannel(channel);
    return nullptr;
  }
  // The printer answered, but its series or model code differs from the expected one.
  if (status[3] != series || status[4] != model) {
    failure = 3071;  // another model
    closeChannel(channel);
    return nullptr;
  }
  // The raster switch is the last step before the items' commands; if it fails, the channel is
  // closed like the other failures.
  if (!channel->port->Write(cmd::kSelectRaster.data(), cmd::kSelectRaster.size())) {
    failure = missingFailure;
    closeChannel(channel);
    return nullptr;
  }
  return channel;
}

void AdjustmentSession::closeChannel(std::unique_ptr<Channel>& channel) {
  if (channel && channel->port) {
    // The port's failure text is saved before Close, and only a non-empty one replaces the
    // previous text, so portFailure() keeps the most recent reason.
    if (!channel->port->failure().empty()) portFailure_ = channel->port->failure();
    channel->port->Close();
  }
  channel.reset();
}

bool AdjustmentSession::read() {
  auto items = makeItems();
  // Starts as the success message; openChannel replaces it with 3073, or with 3071 for a missing
  // port or another model.
  int result = 3072;
  auto channel = openChannel(result, 3073);
  if (channel) {
    if (!queryAll(items, *channel->items) || !showAndSwitchBack(items, *channel->port, ctx_.clockInUse()))
      result = 3073;
    closeChannel(channel);
  }
  // Exactly one message per read, with the information icon only on success.
  ctx_.message(result, result == 3072 ? MessageIcon::Information : MessageIcon::Error);
  return result == 3072;
}

std::string AdjustmentSession::rangeMessage(AdjustmentField f) const {
  const int decimals = unit_.inches ? 2 : 1;
  const std::string unit = unit_.inches ? "\"" : "mm";
  // For inches and length the range line reads "( -0.39" - 0.39" )"; in millimetres for width it
  // reads "( -150.0mm - 150.0mm )" with a '.' separator.
  const double l = limit(f);
  return sizetool::formatText(ctx_.string(3020), {ctx_.string(kNameString[f])}) + "\n( " +
         formatFixed(-l, decimals, unit_.separator) + unit + " - " + formatFixed(l, decimals, unit_.separator) + unit +
         " )";
}

bool AdjustmentSession::apply() {
  // Set to the 1-based field number of the first field that fails, so 0 means every enabled field
  // passed.
  invalid_ = 0;  // only the field that fails this check
  auto items = makeItems();
  for (std::size_t f = 0; f < 3; ++f) {
    const auto field = static_cast<AdjustmentField>(f);
    // Disabled fields are not range-checked.
    if (!fields_[f].enabled()) continue;
    const std::string text = fields_[f].text();
    const std::int64_t a = scaledFromText(text, unit_.separator);
    const std::int64_t lim = limitThousandths(field);
    // Empty text counts as out of range; the check returns before any port is opened, and the
    // message is shown only when boxes are present.
    if (text.empty() || a < -lim || a > lim) {
      invalid_ = static_cast<int>(f) + 1;
      if (ctx_.boxes)
        ctx_.boxes->show({rangeMessage(field), ctx_.title, MessageIcon::Error, platform::MessageButtons::Ok});
      return false;
    }
  }
  // Success message unless openChannel fails with 3073 or 3071, or an item fails.
  int result = 3150;
  auto channel = openChannel(result, 3071);
  if (channel) {
    for (auto& item : items)
      if (!item->Apply(channel->items.get())) {
        result = 3071;
        break;
      }
    if (result == 3150) {
      // The pause gives the printer time before the read-back; success needs every item queried,
      // every item settled and the switch back sent.
      ctx_.clockInUse().sleepMs(kAppliedPauseMs);
      const bool settled = queryAll(items, *channel->items) &&
                           std::all_of(items.begin(), items.end(), [](const auto& item) { return item->IsSettled(); });
      if (!settled || !showAndSwitchBack(items, *channel->port, ctx_.clockInUse())) result = 3073;
    }
    closeChannel(channel);
  }
  ctx_.message(result, result == 3150 ? MessageIcon::Information : MessageIcon::Error);
  return result == 3150;
}

bool AdjustmentSession::close(std::string* error) {
  // Writes all three texts as they stand, without any range check.
  return writeAdjustmentTexts(paths_, printerName_, fields_[Width].text(), fields_[Length].text(),
                              fields_[Tear].text(), error);
}

bool AdjustmentSession::acceptsText(AdjustmentField f, std::string_view text) const {
  // Maximum text lengths indexed by AdjustmentField: width 6, length 6, tear-off 5.
  constexpr std::array<std::size_t, 3> kMaxLength = {6, 6, 5};
  if (text.size() > kMaxLength.at(f)) return false;
  const int maxDecimals = unit_.inches ? 2 : 1;
  bool separator = false;
  int decimals = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Only digits after the separator count as decimals, so in millimetres "12.3" passes while
      // "12.34" is rejected at its second decimal.
      if (separator && ++decimals > maxDecimals) return false;
    } else if (c == unit_.separator) {
      if (separator) return false;
      separator = true;
    } else if (!(c == '-' && i == 0)) {
      return false;
    }
  }
  const double value = std::strtod(withPoint(text, unit_.separator).c_str(), nullptr);
  // Length alone does not bound the value: "1000.0" fits six characters but fails this check.
  return value <= 999.9 && value >= -999.9;
}

bool AdjustmentSession::correctLimits(AdjustmentField f) {
  const std::string text = withPoint(fields_.at(f).text(), unit_.separator);
  // The exact zero texts are left as they are; other zero forms such as "", "0" or "-0.0" are
  // rewritten below and reported as replaced.
  if (text == "0.0" || text == "0.00") return false;
  const int decimals = unit_.inches ? 2 : 1;
  const double value = std::strtod(text.c_str(), nullptr);
  const double lim = limit(f);
  double replacement;
  // Values within ±limit are left as typed and return false.
  if (text.empty() || value == 0) replacement = 0;
  else if (value > lim) replacement = lim;
  else if (value < -lim) replacement = -lim;
  else return false;
  fields_[f].setText(formatFixed(replacement, decimals, unit_.separator));
  return true;
}

void AdjustmentSession::step(AdjustmentField f, bool up) {
  const std::string text = withPoint(fields_.at(f).text(), unit_.separator);
  const double stepSize = unit_.inches ? 0.01 : 0.1;
  // Unlike limit(), the step bound in inches is not rounded to hundredths, e.g. 150 / 25.4 ≈
  // 5.9055 for width rather than 5.91.
  const double lim = unit_.inches ? kLimitMm.at(f) / 25.4 : kLimitMm.at(f);
  // Text that strtod cannot parse counts as 0, so a step from an empty field gives ±0.1 mm or
  // ±0.01".
  double value = std::strtod(text.c_str(), nullptr) + (up ? stepSize : -stepSize);
  value = std::min(std::max(value, -lim), lim);
  fields_[f].setText(formatFixed(value, unit_.inches ? 2 : 1, unit_.separator));
}

}  // namespace tessel::utility
