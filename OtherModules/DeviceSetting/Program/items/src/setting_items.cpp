/*
 * Implements the adjustment items. Each leaf constructor sets the query command and, when its
 * field is enabled, turns the field's text into a wire value, builds the apply command and records
 * the value sent. Query writes the query, reads a fixed-length reply, turns it back into display
 * text and records it with the value read, so that IsSettled can compare the two. Width and length
 * travel as signed dots in sign-and-four-digit text; tear-off travels as one signed byte of tenths
 * of a millimetre. Saved texts live in an INI section keyed by item name.
 */
#include "utility/setting_items.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ostream>

#include "common/printer_commands.h"
#include "platform/code_page.h"
#include "platform/ini_file.h"
#include "utility/number_text.h"

namespace tessel::utility {
namespace {

constexpr const char* kItemSection = "Setttings";  // the section name as stored files spell it
// Fallback used to detect a missing key, so a stored value equal to it also loads as missing.
constexpr const char* kMissingValue = "ERROR_CODE";
constexpr std::uint8_t kUser = 0x55, kExtended = 0x58, kWidth = 0x6C, kLength = 0x77, kTear = 0x6A;
// Reply sizes: the adjustment reply has its value text in bytes 2 to 6, and the tear reply has its
// value in byte 2.
constexpr std::size_t kAdjustmentReply = 7;
constexpr std::size_t kTearReply = 3;

// Each byte as upper-case hex followed by a space: {0x1B, 0x0A} becomes "1B A ".
std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char buffer[8];
  for (std::uint8_t b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%X ", b);
    out += buffer;
  }
  return out;
}

// Clamps instead of wrapping: 40000 becomes 32767.
std::int16_t saturate16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                             std::numeric_limits<std::int16_t>::max()));
}

// The reply's value text as a signed decimal number, as the C library reads
// it: blanks, a sign, digits up to the first other character. Nothing at the
// 32-bit limits.
std::optional<long> parseReplyNumber(std::span<const std::uint8_t> text) {
  // "+0012" gives 12; parsing stops at the first non-digit, such as a NUL byte.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  value = negative ? -value : value;
  if (value <= std::numeric_limits<std::int32_t>::min() || value >= std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return value;
}

}  // namespace

std::string dotsText(int dots) {
  char buffer[16];
  // The magnitude is capped at 9999: 12 gives "+0012", -832 gives "-0832" and 0 gives "+0000".
  std::snprintf(buffer, sizeof buffer, "%c%04d", dots < 0 ? '-' : '+', std::min(std::abs(dots), 9999));
  return buffer;
}

// Entered thousandths held far beyond any 16-bit result before they are
// scaled, so the multiplication cannot overflow; the result saturates anyway.
static std::int64_t boundedThousandths(const std::string& text, char separator) {
  // 10^12 thousandths is far above any 16-bit result.
  constexpr std::int64_t kBound = 1'000'000'000'000;
  return std::clamp<std::int64_t>(scaledFromText(text, separator), -kBound, kBound);
}

int adjustmentDots(const std::string& text, const AdjustmentUnit& unit) {
  const std::int64_t a = boundedThousandths(text, unit.separator);
  // For millimetres: thousandths of a mm * dpi * 10 / 254 gives thousandths of a dot. For example
  // "2.54" at 203 dpi gives 2540*203*10/254 = 20300, and roundScaled gives (20300+500)/1000 = 20
  // dots.
  const std::int64_t scaled = unit.inches ? a * unit.resolution : a * unit.resolution * 10 / 254;
  return saturate16(roundScaled(scaled, 3));
}

int tearTenths(const std::string& text, const AdjustmentUnit& unit) {
  const std::int64_t a = boundedThousandths(text, unit.separator);
  if (unit.inches) {
    // x is in tenths of a millimetre: thousandths of an inch / 100 * 25.4. For example "0.1" gives
    // 25.4, which is rounded to one decimal and then truncated to 25.
    const double x = static_cast<double>(a) / 100.0 * 25.4;
    return saturate16(static_cast<std::int64_t>(roundDecimals(x, 1) * 100.0) / 100);
  }
  // For millimetres, thousandths / 100 gives tenths, truncated toward zero: "1.5" gives 15 and
  // "0.05" gives 0.
  return saturate16(a / 100);
}

// CEditItem ------------------------------------------------------------------

bool CEditItem::Apply(ItemPort* port) {
  if (!port) return false;
  // A disabled field counts as success without writing anything.
  if (!controlEnabled()) return true;
  return port->Write(applyCommand_);
}

bool CEditItem::WriteApplyCommand(std::ostream& file) {
  // Raw apply bytes are written with no framing; a disabled field writes nothing and succeeds.
  if (!controlEnabled()) return true;
  file.write(reinterpret_cast<const char*>(applyCommand_.data()), static_cast<std::streamsize>(applyCommand_.size()));
  return static_cast<bool>(file);
}

bool CEditItem::SaveValue(const std::filesystem::path& iniFile) {
  if (iniFile.empty() || !control_) return false;
  platform::IniFile file(iniFile);
  // Saves the field's current text, not setString_.
  return file.set(kItemSection, name_, control_->text());
}

bool CEditItem::LoadValue(const std::filesystem::path& iniFile) {
  if (iniFile.empty()) return false;
  // Only fills setString_; ShowValue must follow to put it in the field, and the apply command is
  // not rebuilt.
  const std::string value = platform::IniFile(iniFile).getString(kItemSection, name_, kMissingValue);
  if (value == kMissingValue) return false;
  setString_ = value;
  return true;
}

bool CEditItem::IsSettled() const {
  if (!controlEnabled()) return true;
  // Before any successful Query read_ is unset, so an enabled item is not settled.
  return sent_ && read_ && *sent_ == *read_;
}

void CEditItem::ShowValue() {
  if (control_) control_->setText(setString_);
}

std::string CEditItem::DumpText() const {
  char sizes[2][16];
  std::snprintf(sizes[0], sizeof sizes[0], "%zu", applyCommand_.size());
  std::snprintf(sizes[1], sizeof sizes[1], "%zu", queryCommand_.size());
  return "ItemName:" + name_ + "===========\nApplyCmd:" + hexBytes(applyCommand_) + "\nSize:" + sizes[0] +
         "\nGetCmd:" + hexBytes(queryCommand_) + "\nSize:" + sizes[1] + "\nInputParam:" + inputParam_ +
         "\nCurrentParam:" + currentParam_ + "\nSetString:" + setString_ + "\n";
}

bool CEditItem::DumpItem(std::ostream& file, unsigned codePage) const {
  // UTF-8 to UTF-16 to the code page; if the conversion fails, nothing is written and false is
  // returned.
  const auto narrow = platform::toAnsi(platform::utf8ToUtf16(DumpText()), codePage);
  if (!narrow) return false;
  file << *narrow;
  return static_cast<bool>(file);
}

void CEditItem::setRead(int value, std::string text) {
  read_ = value;
  // The text read back becomes both the current parameter and the string ShowValue puts in the
  // field.
  currentParam_ = text;
  setString_ = std::move(text);
}

// Width and length ---------------------------------------------------------

CAdjustmentEdit::CAdjustmentEdit(EditControl* control, std::string name, std::uint8_t id, AdjustmentUnit unit)
    : CEditItem(control, std::move(name)), unit_(unit), id_(id) {
  queryCommand_ = {cmd::kEsc, cmd::kCommandPrefix, kExtended, id, '1', 0x00, 0x00};
}

void CAdjustmentEdit::build() {
  // A disabled field leaves the apply command empty and sent_ unset.
  if (!controlEnabled()) return;
  inputParam_ = control_->text();
  // ClampDots is pure virtual. build runs from the leaf constructors because a call from the base
  // constructor could not reach the leaf's override.
  const int dots = ClampDots(saturate16(adjustmentDots(inputParam_, unit_)));
  const std::string digits = dotsText(dots);
  applyCommand_ = {cmd::kEsc, cmd::kCommandPrefix, kExtended, id_, '2', 0x05, 0x00};
  applyCommand_.insert(applyCommand_.end(), digits.begin(), digits.end());
  // The clamped dots, later compared with the dots read back.
  sent_ = dots;
}

bool CAdjustmentEdit::Query(ItemPort* port) {
  if (!port) return false;
  std::uint8_t reply[kAdjustmentReply] = {};
  if (!port->Write(queryCommand_) || !port->Read(reply)) return false;
  // The five value-text bytes that follow the first two reply bytes.
  const auto number = parseReplyNumber(std::span<const std::uint8_t>(reply + 2, 5));
  if (!number) return false;
  // The low 16 bits read as signed, matching the 16-bit value that was sent.
  const auto dots = static_cast<std::int16_t>(static_cast<std::uint16_t>(*number & 0xFFFF));
  // Falls back to 203 when the resolution is not positive, which avoids dividing by zero.
  const double res = unit_.resolution > 0 ? unit_.resolution : 203;
  // At 203 dpi, 20 dots show as "0.10" in inches (20/203 is about 0.0985) or "2.5" in millimetres
  // (20*25.4/203 is about 2.50).
  const std::string text = unit_.inches ? formatFixed(roundDecimals(dots / res, 2), 2, unit_.separator)
                                        : formatFixed(roundDecimals(dots * 254.0 / (res * 10.0), 1), 1, unit_.separator);
  setRead(dots, text);
  return true;
}

CItemAdWidthEdit::CItemAdWidthEdit(EditControl* control, AdjustmentUnit unit)
    : CAdjustmentEdit(control, "AdjustWidth", kWidth, unit) {
  build();
}

// Width dots are limited to -832..832.
std::int16_t CItemAdWidthEdit::ClampDots(std::int16_t dots) const { return std::clamp<std::int16_t>(dots, -832, 832); }

CItemAdLengthEdit::CItemAdLengthEdit(EditControl* control, AdjustmentUnit unit)
    : CAdjustmentEdit(control, "AdjustLength", kLength, unit) {
  build();
}

// Length dots are limited to -128..128.
std::int16_t CItemAdLengthEdit::ClampDots(std::int16_t dots) const { return std::clamp<std::int16_t>(dots, -128, 128); }

// Tear-off -----------------------------------------------------------------

CItemAdTearEdit::CItemAdTearEdit(EditControl* control, AdjustmentUnit unit)
    : CEditItem(control, "AdjustTear"), unit_(unit) {
  queryCommand_ = {cmd::kEsc, cmd::kCommandPrefix, kUser, kTear, 0x00, 0x00, 0x00};
  // A disabled field leaves no apply command and no sent_; IsSettled still reports true.
  if (!controlEnabled()) return;
  inputParam_ = control_->text();
  // Keeps the low byte: -5 becomes 0xFB and 300 becomes 0x2C.
  const auto t = static_cast<std::uint8_t>(tearTenths(inputParam_, unit_) & 0xFF);
  // Two commands carry the same value and differ only in the byte just before it.
  applyCommand_ = {cmd::kEsc, cmd::kCommandPrefix, kUser, kTear, 0x01, 0x00, 0x00, t,
                   cmd::kEsc, cmd::kCommandPrefix, kUser, kTear, 0x01, 0x00, 0x01, t};
  // Stored as a signed byte, so 0xFB becomes -5, which matches how Query reads the reply.
  sent_ = static_cast<std::int8_t>(t);
}

bool CItemAdTearEdit::Query(ItemPort* port) {
  if (!port) return false;
  std::uint8_t reply[kTearReply] = {};
  if (!port->Write(queryCommand_) || !port->Read(reply)) return false;
  // The reply's value byte read as signed tenths of a millimetre.
  const int tenths = static_cast<std::int8_t>(reply[2]);
  const double mm = tenths / 10.0;
  const std::string text = unit_.inches ? formatFixed(millimetresToInches(mm), 2, unit_.separator)
                                        : formatFixed(mm, 1, unit_.separator);
  setRead(tenths, text);
  return true;
}

}  // namespace tessel::utility
