#include "devcaps/table_loader.h"

#include <array>
#include <vector>

#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"

namespace tessel::devcaps {
namespace {

// Closes the table handle on every path out.
class OpenTable {
 public:
  OpenTable(const qld::QldTable& table, void* handle) : table_(table), handle_(handle) {}
  ~OpenTable() { table_.close(handle_); }
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  void* handle() const { return handle_; }

 private:
  const qld::QldTable& table_;
  void* handle_;
};

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

std::optional<PaperGroups> readPaperGroups(const qld::QldTable& table, const std::string& tablePath,
                                           unsigned codePage, std::string* error) {
  if (!table.open || !table.close || !table.readHeader || !table.readRecords) {
    fail(error, "the paper table library left entry points empty");
    return std::nullopt;
  }
  void* handle = nullptr;
  if (!table.open(&handle, tablePath.c_str())) {
    fail(error, "cannot open the paper table " + tablePath);
    return std::nullopt;
  }
  OpenTable open(table, handle);

  std::array<std::uint8_t, qld::kHeaderSize> header{};
  std::uint32_t written = 0;
  if (!table.readHeader(open.handle(), qld::kHeaderLevel, header.data(), qld::kHeaderSize, &written)) {
    fail(error, "cannot read the header of the paper table " + tablePath);
    return std::nullopt;
  }
  const TableValues values = tableValuesFromHeader(header);

  std::uint32_t needed = 0, count = 0;
  // The size query fails by design (insufficient buffer); what it reports
  // decides, and an empty table reports 0 and 0.
  (void)table.readRecords(open.handle(), qld::kKindCapabilityRecord, nullptr, 0, &needed, &count);
  if (needed != static_cast<std::uint64_t>(count) * kCapabilityRecordSize) {
    fail(error, "the paper table " + tablePath + " reports " + std::to_string(needed) + " bytes for " +
                    std::to_string(count) + " paper records");
    return std::nullopt;
  }
  std::vector<std::uint8_t> records(needed);
  if (needed != 0) {
    std::uint32_t again = 0, count2 = 0;
    if (!table.readRecords(open.handle(), qld::kKindCapabilityRecord, records.data(), needed, &again, &count2) ||
        count2 != count) {
      fail(error, "cannot read the paper records of " + tablePath);
      return std::nullopt;
    }
  }
  return buildPaperGroups(values, records, count, codePage, error);
}

std::optional<PaperGroups> loadPaperGroups(const platform::SystemRoot& root, std::string* error) {
  const auto dir = root.driverSubdirectory();
  const auto libraryPath = dir / kPaperTableLibrary;
  if (libraryPath.string().size() > kMaxNarrowPath) {
    fail(error, "the path of the paper table library is longer than 259 characters: " + libraryPath.string());
    return std::nullopt;
  }
  auto library = platform::SharedLibrary::load(libraryPath, error);
  if (!library) return std::nullopt;
  const auto initialize = library->function<qld::InitializeFn>(qld::kInitializeA);
  if (!initialize) {
    fail(error, std::string("no ") + qld::kInitializeA + " in " + library->path().string());
    return std::nullopt;
  }
  qld::QldTable table{};
  table.size = sizeof(qld::QldTable);
  if (!initialize(&table)) {
    fail(error, std::string(qld::kInitializeA) + " failed in " + library->path().string());
    return std::nullopt;
  }
  // The table is named by its full path in the driver subfolder, so that the
  // current folder of the calling process does not decide which file is read.
  const auto tablePath = platform::findFileNoCase(dir, kPresetTable).value_or(dir / kPresetTable);
  return readPaperGroups(table, tablePath.string(), root.locale().ansiCodePage, error);
}

}  // namespace tessel::devcaps
