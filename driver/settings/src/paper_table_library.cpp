// Reading a compiled paper table through the paper table library, in the
// library's calling order: load, initialise, open, read header, read records,
// close, unload.
#include <algorithm>
#include <array>
#include <memory>

#include "contracts/qld_client.h"
#include "contracts/qld_table.h"
#include "driver/settings/paper_table.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"

namespace fs = std::filesystem;

namespace tessel::driver {
namespace {

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// One opened table of a printer; closes it and unloads the library when it
// goes.
class OpenTable {
 public:
  bool open(const PaperTableSource& source, std::string* error) {
    source_ = source;
    client_ = qld::QldClient::load(source.library, qld::PathKind::Wide, error);
    if (!client_) return false;
    table_ = client_->open(source.table.string(), error);
    return table_ != nullptr;
  }

  bool readHeader(QldHeader& header, std::string* error) {
    std::array<std::uint8_t, qld::kHeaderSize> bytes{};
    if (!table_->readHeader(bytes, error)) return false;
    std::copy(bytes.begin(), bytes.end(), header.bytes().begin());
    if (header.kind() == qld::kHeaderKindUnusable)
      return fail(error, "paper table " + source_.table.string() + " is marked unusable");
    return true;
  }

  // The records of one kind as raw bytes, `count` records of `recordSize`.
  bool readRecords(int kind, std::uint32_t recordSize, std::vector<std::uint8_t>& bytes, std::uint32_t& count,
                   std::string* error) {
    auto records = table_->readRecords(kind, recordSize, count, error);
    if (!records) return false;
    bytes = std::move(*records);
    return true;
  }

 private:
  PaperTableSource source_;
  std::unique_ptr<qld::QldClient> client_;  // declared first: the table closes before the library goes
  std::unique_ptr<qld::OpenTable> table_;
};

}  // namespace

std::optional<PaperTableSource> paperTableSource(const platform::SystemRoot& root, const platform::PrinterInfo& printer,
                                                 std::string* error) {
  return paperTableSource(root.driverSubdirectory(), printer, error);
}

std::optional<PaperTableSource> paperTableSource(const fs::path& dir, const platform::PrinterInfo& printer,
                                                 std::string* error) {
  // The data file is a file of the driver subfolder; a path in it is not
  // followed elsewhere.
  const std::string name = fs::path(printer.dataFile).filename().string();
  if (name.empty() || name == "." || name == "..") {
    fail(error, "printer " + printer.name + " names no paper table");
    return std::nullopt;
  }
  PaperTableSource source;
  source.library = dir / std::string(kPaperTableLibraryName);
  source.table = platform::findFileNoCase(dir, name).value_or(dir / name);
  return source;
}

std::optional<PaperTable> loadPaperTable(const PaperTableSource& source, std::string* error) {
  OpenTable table;
  if (!table.open(source, error)) return std::nullopt;
  QldHeader header;
  if (!table.readHeader(header, error)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
  if (!table.readRecords(qld::kKindPaperRecord, qld::kPaperRecordSize, bytes, count, error)) return std::nullopt;
  std::vector<QldPaperRecord> records;
  records.reserve(count);
  const std::span<const std::uint8_t> all(bytes);
  for (std::uint32_t i = 0; i < count; ++i)
    records.emplace_back(all.subspan(std::size_t{i} * qld::kPaperRecordSize, qld::kPaperRecordSize));
  return makePaperTable(header, std::move(records));
}

std::optional<std::vector<std::vector<std::uint8_t>>> loadMediaBlobs(const PaperTableSource& source,
                                                                       std::string* error) {
  OpenTable table;
  if (!table.open(source, error)) return std::nullopt;
  QldHeader header;
  if (!table.readHeader(header, error)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
  if (!table.readRecords(qld::kKindMediaBlob, qld::kMediaBlobSize, bytes, count, error)) return std::nullopt;
  std::vector<std::vector<std::uint8_t>> blobs;
  blobs.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto* first = bytes.data() + std::size_t{i} * qld::kMediaBlobSize;
    blobs.emplace_back(first, first + qld::kMediaBlobSize);
  }
  return blobs;
}

}  // namespace tessel::driver
