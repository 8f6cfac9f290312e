// The user paper file is written outside the driver: any bytes must parse
// without reading outside them, within the documented limits.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "driver/settings/devmode_builder.h"
#include "driver/settings/user_papers.h"
#include "fuzz_tables.h"

using namespace tessel::driver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PaperTable table = fuzzing::fuzzTable();
  const UserPapers users = parseUserPaperFile(std::span(data, size));
  if (users.size() > kUserPaperMaxRecords || (size > kUserPaperMaxFileSize && !users.empty())) std::abort();
  // Every user paper code is looked up and merged with these papers.
  DriverDevMode dm = buildDefaultDevMode({u"fuzz", {}, {}, users}, table);
  for (int code = kPaperFirstUser; code <= kPaperLastUser; ++code) {
    DriverDevMode in = dm;
    in.setDmFields(kFieldPaperSize);
    in.setDmPaperSize(static_cast<std::int16_t>(code));
    DriverDevMode merged = dm;
    if (!mergeDevMode(merged, in.bytes(), {}, {table.entries, users, nullptr, 366})) std::abort();
  }
  DriverDevMode in = dm;
  in.setDmFields(kFieldPaperSize | kFieldPaperLength | kFieldPaperWidth);
  in.setDmPaperSize(kPaperUserDefined);
  for (const auto& u : users) {
    in.setDmPaperLength(static_cast<std::int16_t>(u.lengthTenths()));
    (void)mergeDevMode(dm, in.bytes(), {}, {table.entries, users, nullptr, 366});
  }
  return 0;
}
