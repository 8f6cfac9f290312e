/*
 * Provides the helpers the sessions share. `message` shows a resource string with the context's
 * title and returns Ok when there are no message boxes. `string` returns an empty text when there
 * are no resources. `rowLists` builds the row lists from resource strings and reports missing ids
 * as empty. `queryRows` reads the checked rows over a line, and `addressText` formats a six-byte
 * address.
 */
#include "utility/session_common.h"

#include <cstdio>

namespace tessel::utility {

platform::MessageAnswer SessionContext::message(int stringId, platform::MessageIcon icon,
                                                platform::MessageButtons buttons) const {
  if (!boxes) return platform::MessageAnswer::Ok;
  return boxes->show(platform::MessageBoxRequest{string(stringId), title, icon, buttons});
}

std::string SessionContext::string(int id) const { return resources ? resources->string(id) : std::string(); }

RowLists SessionContext::rowLists() const {
  return RowLists::fromStrings([this](int id) -> std::optional<std::string> {
    if (!resources || !resources->hasString(id)) return std::nullopt;
    return resources->string(id);
  });
}

// One exchange per checked row. The loop continues after a failure, so every checked row is tried.
// Rows that are unchecked or fail keep their old value. Returns true only when every checked row
// answered; with nothing checked, it returns true and sends nothing.
bool queryRows(PrinterLine& line, const RowValues& rows, ValueBytes& values) {
  bool all = true;
  for (std::size_t r = 0; r < kRowCount; ++r) {
    if (!isChecked(rows[r])) continue;
    const auto reply = line.exchange(rowQueryCommand(r), rowReplyLength(r));
    const auto value = reply ? rowReplyValue(r, *reply) : std::nullopt;
    if (value) values[r] = *value;
    else all = false;
  }
  return all;
}

// Fewer than 6 bytes gives an empty text, and bytes past the sixth are ignored. For example,
// {0,1,2,0xAB,0xCD,0xEF} becomes "00:01:02:AB:CD:EF": 17 characters, which fit the 24-byte buffer.
std::string addressText(std::span<const std::uint8_t> b) {
  if (b.size() < 6) return {};
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return buffer;
}

}  // namespace tessel::utility
