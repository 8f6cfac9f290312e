/*
 * Tests the file helpers. It checks copying over an existing file but not a read-only one, and
 * case-insensitive lookup of names and relative paths. It also checks reading a file in pieces,
 * and that a writer stopped in the middle of writeFileAtomic leaves nothing behind.
 */
#include <gtest/gtest.h>

#include "platform/background_child.h"
#include "platform/files.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace tessel::platform {
namespace {

TEST(Files, CopyOverwritesButNotAReadOnlyTarget) {
  testing::TempDir dir;
  ASSERT_TRUE(writeFileAtomic(dir / "a", std::string_view("new")));
  ASSERT_TRUE(writeFileAtomic(dir / "b", std::string_view("old")));
  EXPECT_TRUE(copyFile(dir / "a", dir / "b"));
  EXPECT_EQ(readFile(dir / "b"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

  ASSERT_TRUE(setReadOnly(dir / "b", true));
  EXPECT_TRUE(isReadOnly(dir / "b"));
  std::string error;
  // A read-only target must make the copy fail.
  EXPECT_FALSE(copyFile(dir / "a", dir / "b", &error));
  ASSERT_TRUE(setReadOnly(dir / "b", false));
  EXPECT_FALSE(isReadOnly(dir / "b"));
  // Copying from a missing source fails, and the error names the missing file.
  EXPECT_FALSE(copyFile(dir / "missing", dir / "b", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(Files, FindsNamesWithoutRegardToCase) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "Drivers" / "3");
  ASSERT_TRUE(writeFileAtomic(dir / "Drivers" / "3" / "QMV73ed.qld", std::string_view("x")));
  EXPECT_EQ(findFileNoCase(dir.path(), "drivers"), dir / "Drivers");
  // Backslashes and mixed case in the relative path still resolve to the stored names.
  EXPECT_EQ(resolveNoCase(dir.path(), "DRIVERS\\3\\qmv73ED.QLD"), dir / "Drivers" / "3" / "QMV73ed.qld");
  EXPECT_FALSE(resolveNoCase(dir.path(), "drivers/3/none"));
  // A path that climbs out of the base folder is refused even when it stays under the test folder.
  EXPECT_FALSE(resolveNoCase(dir / "Drivers", "3/../../x"));
  // The temporary directory is expected to end with a slash.
  EXPECT_EQ(tempDirectory().string().back(), '/');
}

// A file read in pieces comes whole and in order, each piece with its
// offset; the reader can stop early, and a missing file is named.
TEST(Files, ReadInPiecesGivesEachPieceWithItsOffsetAndStopsWhenAsked) {
  testing::TempDir dir;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(writeFileAtomic(dir / "job", std::string_view(text)));

  std::string joined;
  std::vector<std::uint64_t> offsets;
  EXPECT_TRUE(readFileInPieces(dir / "job", 300, [&](std::span<const std::uint8_t> piece, std::uint64_t offset) {
    EXPECT_LE(piece.size(), 300u);
    offsets.push_back(offset);
    joined.append(piece.begin(), piece.end());
    return true;
  }));
  EXPECT_EQ(joined, text);
  // 1000 bytes in pieces of 300 give offsets 0, 300, 600 and 900, and the last piece holds 100
  // bytes.
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 300, 600, 900}));

  int pieces = 0;
  std::string error;
  // The callback returns true for the first piece and false for the second, so reading stops after
  // two pieces and reports false with no error text.
  EXPECT_FALSE(readFileInPieces(dir / "job", 300, [&](auto, std::uint64_t) { return ++pieces < 2; }, &error));
  EXPECT_EQ(pieces, 2);
  EXPECT_TRUE(error.empty()) << "stopping is the reader's own choice";

  EXPECT_TRUE(writeFileAtomic(dir / "empty", std::string_view()));
  // The reader here returns false, so the expected success shows that an empty file never calls
  // it.
  EXPECT_TRUE(readFileInPieces(dir / "empty", 300, [&](auto, std::uint64_t) { return false; }));
  // A missing file fails, and its name appears in the error.
  EXPECT_FALSE(readFileInPieces(dir / "missing", 300, [&](auto, std::uint64_t) { return true; }, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

// A program stopped in the middle of an atomic write leaves neither the
// file nor its temporary behind.
TEST(Files, StopInTheMiddleOfAnAtomicWriteLeavesNothingBehind) {
  testing::TempDir dir;
  // TESSEL_BIN_DIR must name the folder holding the helper program platform_test_slow_write.
  const char* bin = std::getenv("TESSEL_BIN_DIR");
  ASSERT_TRUE(bin);
  auto writer = BackgroundChild::start(
      {(std::filesystem::path(bin) / "platform_test_slow_write").string(), (dir / "big.out").string(), "1024"}, true);
  ASSERT_TRUE(writer);
  auto entries = [&] {
    // Counts the entries in the temporary folder, which start at none.
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  };
  // The temporary file exists while the writing goes on.
  if (!testing::waitFor([&] { return entries() > 0; }, std::chrono::seconds(10)) || !writer->running())
    GTEST_SKIP() << "the write ended before it could be stopped";
  // After the writer is stopped, the folder must be empty again: neither the target nor its
  // temporary file may remain.
  EXPECT_TRUE(writer->stop(10000)) << "a termination request ends the writer";
  EXPECT_EQ(entries(), 0u);
}

}  // namespace
}  // namespace tessel::platform
