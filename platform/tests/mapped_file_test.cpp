#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/mapped_file.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

std::vector<std::uint8_t> contentOf(const MappedFile& file) { return {file.bytes().begin(), file.bytes().end()}; }

TEST(MappedFile, ReadsWhatAReaderReads) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> bytes = {'P', '5', 0, 255, '\n', 7};
  ASSERT_TRUE(writeFileAtomic(dir / "a.pgm", bytes));
  ASSERT_TRUE(writeFileAtomic(dir / "empty", std::span<const std::uint8_t>()));
  // A mapped file, and an empty one (which cannot be mapped and is read).
  for (const auto& [name, expected] : {std::pair{"a.pgm", bytes}, std::pair{"empty", std::vector<std::uint8_t>{}}}) {
    auto file = MappedFile::open(dir / name);
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(contentOf(*file), expected) << name;
    // Moving keeps the view valid; the moved-from file is empty.
    MappedFile moved = std::move(*file);
    EXPECT_EQ(contentOf(moved), expected) << name;
    EXPECT_TRUE(file->bytes().empty()) << name;
  }
}

TEST(MappedFile, ReportsAFileThatCannotBeOpened) {
  testing::TempDir dir;
  std::string error;
  EXPECT_FALSE(MappedFile::open(dir / "missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace tessel::platform
