// The one client of the paper table library: loads it, initialises its
// function table, opens a table and reads the header and the records of one
// kind with the size query first, checking every size the library reports
// against the record size and a bound. The driver, the capabilities library
// and the converter all read paper tables through it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/qld_table.h"

namespace tessel::platform {
class SharedLibrary;
}

namespace tessel::qld {

// More records of one kind than any paper table holds; a larger count is
// malformed.
inline constexpr std::uint32_t kMaxRecords = 4096;

// Which open entry the client uses: UTF-16 paths or narrow (UTF-8) paths.
enum class PathKind { Wide, Narrow };

class OpenTable;

class QldClient {
 public:
  // Loads the library by its system name ("....dll") and initialises it.
  // Nothing, with `error` naming the library and the step, on failure.
  static std::unique_ptr<QldClient> load(const std::filesystem::path& library, PathKind paths, std::string* error);
  // A function table initialised by the caller (tests); it must outlive the
  // client.
  static std::unique_ptr<QldClient> over(const QldTable& functions, std::string* error);
  ~QldClient();

  // Opens a table; nothing, with `error`, when the library refuses it.
  std::unique_ptr<OpenTable> open(const std::string& tablePath, std::string* error) const;

 private:
  QldClient() = default;
  std::unique_ptr<platform::SharedLibrary> library_;
  QldTable functions_{};
  PathKind paths_ = PathKind::Wide;
  friend class OpenTable;
};

// An opened table; closed when it goes.
class OpenTable {
 public:
  OpenTable(const QldTable& functions, void* handle, std::string path)
      : functions_(functions), handle_(handle), path_(std::move(path)) {}
  ~OpenTable();
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  bool readHeader(std::array<std::uint8_t, kHeaderSize>& header, std::string* error) const;
  // The records of one kind as raw bytes, `count` records of `recordSize`.
  std::optional<std::vector<std::uint8_t>> readRecords(int kind, std::uint32_t recordSize, std::uint32_t& count,
                                                       std::string* error) const;

 private:
  const QldTable& functions_;
  void* handle_;
  std::string path_;
};

}  // namespace tessel::qld
