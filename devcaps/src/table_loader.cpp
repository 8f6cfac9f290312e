/*
 * Reads the preset paper table through the paper table library's function table and turns it into
 * paper groups. loadPaperGroups loads the library from the driver subfolder of a system root,
 * while readPaperGroups uses a function table the caller has already initialised. Both go through
 * readGroups, which opens the table, reads the header into table values, reads the kind-1 records
 * with their count and passes them to buildPaperGroups. Each step returns nothing on failure and
 * leaves its message in error.
 */
#include "devcaps/table_loader.h"

#include <array>
#include <vector>

#include "contracts/qld_client.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"

namespace tessel::devcaps {
namespace {

bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::optional<PaperGroups> readGroups(const qld::QldClient& client, const std::string& tablePath, unsigned codePage,
                                      std::string* error) {
  const auto open = client.open(tablePath, error);
  if (!open) return std::nullopt;
  std::array<std::uint8_t, qld::kHeaderSize> header{};
  if (!open->readHeader(header, error)) return std::nullopt;
  const TableValues values = tableValuesFromHeader(header);
  std::uint32_t count = 0;
  const auto records = open->readRecords(qld::kKindCapabilityRecord, kCapabilityRecordSize, count, error);
  if (!records) return std::nullopt;
  return buildPaperGroups(values, *records, count, codePage, error);
}

}  // namespace

std::optional<PaperGroups> readPaperGroups(const qld::QldTable& table, const std::string& tablePath,
                                           unsigned codePage, std::string* error) {
  const auto client = qld::QldClient::over(table, error);
  if (!client) return std::nullopt;
  return readGroups(*client, tablePath, codePage, error);
}

std::optional<PaperGroups> loadPaperGroups(const platform::SystemRoot& root, std::string* error) {
  const auto dir = root.driverSubdirectory();
  const auto libraryPath = dir / kPaperTableLibrary;
  // The narrow-character entry limits paths to 259 characters, so a longer path is refused before
  // anything is loaded.
  if (libraryPath.string().size() > kMaxNarrowPath) {
    fail(error, "the path of the paper table library is longer than 259 characters: " + libraryPath.string());
    return std::nullopt;
  }
  const auto client = qld::QldClient::load(libraryPath, qld::PathKind::Narrow, error);
  if (!client) return std::nullopt;
  // The table is named by its full path in the driver subfolder, so that the
  // current folder of the calling process does not decide which file is read.
  const auto tablePath = platform::findFileNoCase(dir, kPresetTable).value_or(dir / kPresetTable);
  return readGroups(*client, tablePath.string(), root.locale().ansiCodePage, error);
}

}  // namespace tessel::devcaps
