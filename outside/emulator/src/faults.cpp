/*
 * Turns fault texts of the form kind or kind=value into fields of a Faults record. addFault splits
 * the text at the first '=', parses the value with number (decimal or 0x hex), checks it against
 * the range for that kind and writes the field. On any mismatch, bad fills the caller's error text
 * and the call returns false. printerSettingNames supplies the key names that not-sticky may list:
 * the kSettings keys plus a few adjustment and Bluetooth keys. Repeated calls on one Faults
 * overwrite the single-value fields and add to notSticky.
 */
#include "emulator/faults.h"

#include <charconv>

#include "emulator/printer_state.h"

namespace tessel::emulator {
namespace {

// Accepts only a whole decimal number, or a hex one with a 0x or 0X prefix. The empty check
// catches both empty input and a bare "0x". A value outside long, a leading '+' or any trailing
// character gives nothing, so "12ms" fails.
std::optional<long> number(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// Always returns false, so a check can end with return bad(...). The error names the whole fault
// text, for example: fault "split-gap": the gap must be 0 to 10000 ms.
bool bad(std::string* error, std::string_view faultText, std::string_view why) {
  if (error) *error = "fault \"" + std::string(faultText) + "\": " + std::string(why);
  return false;
}

}  // namespace

// Built once on the first call; not-sticky entries are checked against this set.
const std::set<std::string>& printerSettingNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> n;
    for (const auto& s : kSettings) n.emplace(s.key);
    for (const char* k : {"AdjustWidth", "AdjustLength", "AdjustTear", "PinMode", "Pin", "DeviceName", "Discovery"})
      n.emplace(k);
    return n;
  }();
  return names;
}

bool addFault(Faults& f, std::string_view faultText, std::string* error) {
  const auto eq = faultText.find('=');
  const std::string_view kind = faultText.substr(0, eq);
  const bool hasValue = eq != std::string_view::npos;
  const std::string_view value = hasValue ? faultText.substr(eq + 1) : std::string_view{};
  const auto n = hasValue ? number(value) : std::nullopt;
  // True when no value was given, so the kind's default applies, or when the value parsed and lies
  // in [lo, hi]. For example, "short-answer=0" fails while "short-answer" passes.
  auto needCount = [&](long lo, long hi) { return !hasValue || (n && *n >= lo && *n <= hi); };

  if (kind == "no-answer") {
    if (!needCount(1, 1000000)) return bad(error, faultText, "the count must be a positive number");
    f.noAnswer = hasValue ? static_cast<int>(*n) : -1;
  } else if (kind == "short-answer") {
    if (!needCount(1, 255)) return bad(error, faultText, "the number of bytes must be 1 to 255");
    f.shortAnswerBy = hasValue ? static_cast<std::size_t>(*n) : 1;
  } else if (kind == "split-answer") {
    if (!needCount(2, 64)) return bad(error, faultText, "the number of pieces must be 2 to 64");
    f.splitPieces = hasValue ? static_cast<std::size_t>(*n) : 3;
  } else if (kind == "split-gap") {
    // Unlike the other kinds, split-gap has no default and needs a value.
    if (!hasValue || !n || *n < 0 || *n > 10000) return bad(error, faultText, "the gap must be 0 to 10000 ms");
    f.splitGapMs = static_cast<int>(*n);
  } else if (kind == "other-model") {
    if (!needCount(0, 255)) return bad(error, faultText, "the model code must be 0 to 255");
    f.otherModel = true;
    // Without a code only the flag is set, and otherModelCode keeps whatever it held before.
    if (hasValue) f.otherModelCode = static_cast<std::uint8_t>(*n);
  } else if (kind == "not-sticky") {
    if (!hasValue) {
      // A bare not-sticky is recorded as the single entry "*".
      f.notSticky.insert("*");
      return true;
    }
    std::size_t start = 0;
    // Walks the comma-separated list. After a trailing comma, start equals the size, which yields
    // an empty name to look up. Names accepted before a rejected one stay in notSticky.
    while (start <= value.size()) {
      const auto comma = value.find(',', start);
      const std::string key(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (!printerSettingNames().contains(key)) return bad(error, faultText, "no setting named \"" + key + "\"");
      f.notSticky.insert(key);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else if (kind == "slow-line") {
    if (!hasValue || !n || *n < 10 || *n > 10000000) return bad(error, faultText, "the rate must be 10 to 10000000 baud");
    f.slowLineBaud = static_cast<unsigned>(*n);
  } else if (kind == "stop-reading") {
    if (hasValue && (!n || *n < 0)) return bad(error, faultText, "the byte count must be 0 or more");
    // Without a value the allowance is 0, so the port stops reading at once.
    f.stopReadingAfter = static_cast<std::size_t>(hasValue ? *n : 0);
  } else {
    return bad(error, faultText, "unknown fault");
  }
  return true;
}

}  // namespace tessel::emulator
