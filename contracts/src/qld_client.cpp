/*
 * Loads the paper table library, or wraps a caller's function table, and reads opened tables
 * through it. `load` picks the initialise entry by path kind, sets the table's size field, calls
 * the entry and rejects a table that leaves any entry point empty. Each `OpenTable` holds a
 * reference to its client's function table, so the client must outlive every table it opened. The
 * table's handle is closed in the destructor. `readRecords` first queries the sizes without a
 * buffer, checks them, and then reads into a buffer of exactly the reported size.
 */
#include "contracts/qld_client.h"

#include "platform/code_page.h"
#include "platform/shared_library.h"

namespace tessel::qld {
namespace {

// Always returns false, so callers can return its result directly; a null `error` simply drops the
// message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool complete(const QldTable& t) { return t.open && t.close && t.readHeader && t.readRecords; }

}  // namespace

QldClient::~QldClient() = default;

std::unique_ptr<QldClient> QldClient::load(const std::filesystem::path& library, PathKind paths, std::string* error) {
  std::unique_ptr<QldClient> client(new QldClient);
  std::string why;
  client->library_ = platform::SharedLibrary::load(library, &why);
  if (!client->library_) {
    fail(error, "paper table library not loaded: " + why);
    return nullptr;
  }
  const char* entry = paths == PathKind::Wide ? kInitializeW : kInitializeA;
  auto init = client->library_->function<InitializeFn>(entry);
  if (!init) {
    fail(error, "paper table library " + client->library_->path().string() + " has no entry " + entry);
    return nullptr;
  }
  // The size field is filled before the library's initialise call, as the table's contract asks of
  // the caller.
  client->functions_.size = sizeof(QldTable);
  if (!init(&client->functions_) || !complete(client->functions_)) {
    fail(error, "paper table library " + client->library_->path().string() + " did not initialise");
    return nullptr;
  }
  client->paths_ = paths;
  return client;
}

std::unique_ptr<QldClient> QldClient::over(const QldTable& functions, std::string* error) {
  if (!complete(functions)) {
    fail(error, "the paper table library left entry points empty");
    return nullptr;
  }
  std::unique_ptr<QldClient> client(new QldClient);
  client->functions_ = functions;
  // Tables wrapped here always use narrow paths, so `open` hands over `tablePath` bytes unchanged.
  client->paths_ = PathKind::Narrow;
  return client;
}

std::unique_ptr<OpenTable> QldClient::open(const std::string& tablePath, std::string* error) const {
  void* handle = nullptr;
  int opened = 0;
  if (paths_ == PathKind::Wide) {
    const std::u16string wide = platform::utf8ToUtf16(tablePath);
    opened = functions_.open(&handle, wide.c_str());
  } else {
    opened = functions_.open(&handle, tablePath.c_str());
  }
  if (!opened) {
    fail(error, "paper table " + tablePath + " cannot be opened (missing or damaged)");
    return nullptr;
  }
  return std::make_unique<OpenTable>(functions_, handle, tablePath);
}

OpenTable::~OpenTable() { functions_.close(handle_); }

bool OpenTable::readHeader(std::array<std::uint8_t, kHeaderSize>& header, std::string* error) const {
  std::uint32_t written = 0;
  // A written count of 0 is accepted as well as the full 118 bytes; any partial count fails.
  if (!functions_.readHeader(handle_, kHeaderLevel, header.data(), kHeaderSize, &written) ||
      (written != 0 && written != kHeaderSize))
    return fail(error, "paper table " + path_ + ": the header cannot be read");
  return true;
}

std::optional<std::vector<std::uint8_t>> OpenTable::readRecords(int kind, std::uint32_t recordSize,
                                                                std::uint32_t& count, std::string* error) const {
  const std::string what = "paper table " + path_ + ", records of kind " + std::to_string(kind);
  std::uint32_t needed = 0;
  count = 0;
  // The size query fails with "insufficient buffer" and reports the sizes;
  // an empty kind reports 0 and 0.
  (void)functions_.readRecords(handle_, kind, nullptr, 0, &needed, &count);
  if (count == 0 && needed == 0) return std::vector<std::uint8_t>{};
  // The product is taken in 64 bits so it cannot wrap. Example: kind 5 with count 3 must report
  // exactly 3 × 272 = 816 bytes.
  if (count > kMaxRecords || static_cast<std::uint64_t>(count) * recordSize != needed) {
    fail(error, what + ": the library reports " + std::to_string(count) + " records in " + std::to_string(needed) +
                    " bytes");
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(needed);
  std::uint32_t needed2 = 0, count2 = 0;
  if (!functions_.readRecords(handle_, kind, bytes.data(), needed, &needed2, &count2)) {
    fail(error, what + ": cannot be read");
    return std::nullopt;
  }
  // A second count of 0 is tolerated; any other value must equal the count from the size query.
  if (count2 != 0 && count2 != count) {
    fail(error, what + ": the record count changed while reading");
    return std::nullopt;
  }
  return bytes;
}

}  // namespace tessel::qld
