// Incoming device modes come from applications: the merge must take any
// bytes without reading outside them, and on failure leave the current
// record as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "driver/settings/devmode_builder.h"
#include "driver/settings/page_geometry.h"
#include "fuzz_tables.h"

using namespace tessel::driver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PaperTable table = fuzzing::fuzzTable();
  static const UserPapers users = fuzzing::fuzzUserPapers();
  static const DriverDevMode base = buildDefaultDevMode({u"fuzz", {}, {}, users}, table);
  const PaperChoices choices{table.entries, users, nullptr, 366};

  // The first byte picks the printer state; the rest is the device mode,
  // laid over a valid one so that the deeper steps are reached too.
  if (size == 0) return 0;
  const PrinterState printer{(data[0] & 1) ? std::optional<std::uint32_t>(0x800) : std::nullopt,
                              static_cast<std::uint32_t>(data[0] >> 1)};
  std::span<const std::uint8_t> in(data + 1, size - 1);
  std::vector<std::uint8_t> overlay(base.bytes().begin(), base.bytes().end());
  if (!in.empty() && in[0] == 0xA5) {
    in = in.subspan(1);
    for (std::size_t i = 0; i + 1 < in.size(); i += 2) overlay[in[i] * 2 % overlay.size()] = in[i + 1];
    in = overlay;
  }
  DriverDevMode current = base;
  if (!mergeDevMode(current, in, printer, choices)) {
    if (!(current == base)) std::abort();
    return 0;
  }
  const PaperSelection s = lookUpPaper(current, choices);
  if (s.index < 0 || static_cast<std::size_t>(s.index) >= table.entries.size()) std::abort();
  const UserPaperRecord* user = s.userIndex >= 0 ? &users[static_cast<std::size_t>(s.userIndex)] : nullptr;
  (void)deviceGeometry(current, table.entries[static_cast<std::size_t>(s.index)], user);
  (void)surfaceSize(current, table.entries[static_cast<std::size_t>(s.index)], user);
  // A merged record merges again.
  DriverDevMode again = current;
  if (!mergeDevMode(again, current.bytes(), printer, choices)) std::abort();
  return 0;
}
