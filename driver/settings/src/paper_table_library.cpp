// Reading a compiled paper table through the paper table library, in the
// library's calling order: load, initialise, open, read header, read records,
// close, unload.
#include <memory>

#include "common/qld_table.h"
#include "driver/settings/paper_table.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"

namespace fs = std::filesystem;

namespace tessel::driver {
namespace {

// More records than any paper table holds; a larger count is malformed.
constexpr std::uint32_t kMaxRecords = 4096;

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// One opened table; closes it and unloads the library when it goes.
class OpenTable {
 public:
  bool open(const PaperTableSource& source, std::string* error) {
    source_ = source;
    std::string why;
    library_ = platform::SharedLibrary::load(source.library, &why);
    if (!library_) return fail(error, "paper table library not loaded: " + why);
    auto init = library_->function<qld::InitializeFn>(qld::kInitializeW);
    if (!init)
      return fail(error, "paper table library " + library_->path().string() + " has no entry " + qld::kInitializeW);
    functions_ = {};
    functions_.size = sizeof(qld::QldTable);
    if (!init(&functions_) || !functions_.open || !functions_.close || !functions_.readHeader ||
        !functions_.readRecords)
      return fail(error, "paper table library " + library_->path().string() + " did not initialise");
    std::u16string path = platform::utf8ToUtf16(source.table.string());
    path.push_back(u'\0');
    void* handle = nullptr;
    if (!functions_.open(&handle, path.c_str()))
      return fail(error, "paper table " + source.table.string() + " cannot be opened");
    handle_ = handle;
    opened_ = true;
    return true;
  }

  ~OpenTable() {
    if (opened_) functions_.close(handle_);
  }

  bool readHeader(QldHeader& header, std::string* error) {
    std::uint32_t written = 0;
    if (!functions_.readHeader(handle_, qld::kHeaderLevel, header.bytes().data(), qld::kHeaderSize, &written))
      return fail(error, "paper table " + source_.table.string() + ": the header cannot be read");
    if (header.kind() == 0xFF) return fail(error, "paper table " + source_.table.string() + " is marked unusable");
    return true;
  }

  // The records of one kind as raw bytes, `count` records of `recordSize`.
  bool readRecords(int kind, std::uint32_t recordSize, std::vector<std::uint8_t>& bytes, std::uint32_t& count,
                   std::string* error) {
    const std::string what = "paper table " + source_.table.string() + ", records of kind " + std::to_string(kind);
    std::uint32_t needed = 0;
    count = 0;
    // The size query fails with "insufficient buffer" and reports the sizes.
    functions_.readRecords(handle_, kind, nullptr, 0, &needed, &count);
    if (count == 0 && needed == 0) {
      bytes.clear();
      return true;
    }
    if (count > kMaxRecords || static_cast<std::uint64_t>(count) * recordSize != needed)
      return fail(error, what + ": the library reports " + std::to_string(count) + " records in " +
                             std::to_string(needed) + " bytes");
    bytes.assign(needed, 0);
    std::uint32_t needed2 = 0, count2 = 0;
    if (!functions_.readRecords(handle_, kind, bytes.data(), needed, &needed2, &count2))
      return fail(error, what + ": cannot be read");
    if (count2 != 0 && count2 != count) return fail(error, what + ": the record count changed while reading");
    return true;
  }

 private:
  PaperTableSource source_;
  std::unique_ptr<platform::SharedLibrary> library_;
  qld::QldTable functions_{};
  void* handle_ = nullptr;
  bool opened_ = false;
};

}  // namespace

std::optional<PaperTableSource> paperTableSource(const platform::SystemRoot& root, const platform::PrinterInfo& printer,
                                                 std::string* error) {
  const fs::path dir = root.driverSubdirectory();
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
