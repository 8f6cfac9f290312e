// What the print position adjustment view does, without the view: the
// three texts in millimetres or inches, reading them from the printer and
// applying them through the setting items over a CPort made for each
// command, the range check, the limit correction and the spin steps, and
// the texts kept between runs.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "platform/system_root.h"
#include "utility/config_files.h"
#include "utility/cport.h"
#include "utility/session_common.h"
#include "utility/setting_items.h"

namespace tessel::utility {

// The items' view of a CPort.
class CPortItemPort : public ItemPort {
 public:
  explicit CPortItemPort(CPort& port) : port_(port) {}
  bool Write(std::span<const std::uint8_t> bytes) override;
  bool Read(std::span<std::uint8_t> buffer) override;

 private:
  CPort& port_;
};

// Makes the CPort of a printer. `portFound` is false when the spooler has no
// port for it; a null result with a port found means the port is of no
// kind that has a channel.
using CPortFactory = std::function<std::unique_ptr<CPort>(const std::string& printerName, bool& portFound)>;
// The spooler's port of the printer through the system root, then CreatePort.
CPortFactory spoolerCPortFactory(std::optional<platform::SystemRoot> root);

enum AdjustmentField : std::size_t { Width, Length, Tear };

class AdjustmentSession {
 public:
  AdjustmentSession(SessionContext context, UtilityPaths paths, std::string printerName, platform::Locale locale,
                    CPortFactory ports);

  // Initialisation: unit, separator, default texts, the stored texts.
  void initialise();

  bool inches() const { return unit_.inches; }
  // Another unit for this run (the terminal's --unit): the default texts of
  // that unit; stored texts are kept only in the unit they were made in.
  void setInches(bool inches);
  char separator() const { return unit_.separator; }
  std::string text(AdjustmentField f) const { return fields_.at(f).text(); }
  void setText(AdjustmentField f, const std::string& text) { fields_.at(f).setText(text); }
  const char* unitLabel() const { return unit_.inches ? "\"" : "mm"; }
  int invalidField() const { return invalid_; }
  const std::string& portFailure() const { return portFailure_; }
  // The series and model code the printer must report, in place of those
  // of the base configuration file (a host that knows which model it
  // drives, such as the printer application).
  void setPrinterCodes(std::uint8_t seriesCode, std::uint8_t modelCode) { codes_ = {seriesCode, modelCode}; }

  // Read: 3073, 3071 or 3072. Apply: 3020, 3071, 3073 or 3150.
  bool read();
  bool apply();
  // Close: the three texts into the printer's configuration file.
  bool close(std::string* error = nullptr);

  // The input filter: whether a field's text may change to `text` (at most
  // 6, 6, 5 characters; digits, one decimal separator, a leading minus; one
  // decimal in millimetres, two in inches; within -999.9 .. 999.9).
  bool acceptsText(AdjustmentField f, std::string_view text) const;

  // The focus leaves a field: its text replaced by "0.0" / "0.00" when empty
  // or zero, or by the limit it passes; true when it was replaced.
  bool correctLimits(AdjustmentField f);
  // A spin step up or down, limited.
  void step(AdjustmentField f, bool up);
  // Lower and upper limit in the shown unit, and in thousandths of it.
  double limit(AdjustmentField f) const;
  std::int64_t limitThousandths(AdjustmentField f) const;

 private:
  struct Channel;
  std::unique_ptr<Channel> openChannel(int& failure, int missingFailure);
  void closeChannel(std::unique_ptr<Channel>& channel);
  std::array<std::unique_ptr<CEditItem>, 3> makeItems();
  std::string rangeMessage(AdjustmentField f) const;

  SessionContext ctx_;
  UtilityPaths paths_;
  std::string printerName_;
  platform::Locale locale_;
  CPortFactory ports_;
  AdjustmentUnit unit_;
  std::array<TextField, 3> fields_;
  int invalid_ = 0;
  std::string portFailure_;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> codes_;
};

}  // namespace tessel::utility
