/*
 * Tests PaperTable, which gathers paper records from paper data files keyed by paper ID. It holds
 * at most 99 records: a later file replaces records with equal IDs but adds none once the table is
 * full. A malformed file is dropped whole and leaves the table unchanged. The tests also check the
 * preset record an empty table returns, paperMargin's centring and fallback, and how
 * initialiseState finds paper files in a folder. Files and records come from the paperDataFile and
 * paperRecord fixtures.
 */
#include "paper_table.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "library_state.h"

namespace tessel::tmplconv {
namespace {

using testing::paperDataFile;
using testing::paperRecord;

TEST(PaperTable, MergesFilesByPaperId) {
  std::vector<PaperRecord> many;
  // 120 records go in, but only the first 99 (IDs 1 to 99) are kept.
  for (std::uint16_t id = 1; id <= 120; ++id) many.push_back(paperRecord(id, 620, 500, 590, 1));
  PaperTable table;
  table.merge(paperDataFile(many));
  EXPECT_EQ(table.size(), 99u);  // the rest is ignored
  EXPECT_EQ(table.find(100), nullptr);

  // A second file, without region tag, replaces equal IDs and adds nothing to a full table.
  table.merge(paperDataFile({paperRecord(7, 1000, 1, 2, 2), paperRecord(200, 1, 1, 1, 2), paperRecord(8, 1, 1, 1, 2)},
                            nullptr));
  EXPECT_EQ(table.size(), 99u);
  ASSERT_NE(table.find(7), nullptr);
  EXPECT_EQ(table.find(7)->bytes[125], 2);
  EXPECT_EQ(table.find(8)->bytes[125], 2);
  EXPECT_EQ(table.find(200), nullptr);
  // Replacing a record does not move it, so ID 1 is still first.
  EXPECT_EQ(table.first().paperId(), 1);
}

TEST(PaperTable, MalformedFilesLeaveTheTableAsItWas) {
  PaperTable table;
  // The first file carries a region tag and is accepted; each bad file after it is rejected.
  table.merge(paperDataFile({paperRecord(5, 620, 500, 590)}, "EEEE"));
  auto cut = paperDataFile({paperRecord(6, 1, 1, 1), paperRecord(7, 1, 1, 1)});
  cut.pop_back();
  auto wrongPrefix = paperDataFile({paperRecord(8, 1, 1, 1)});
  wrongPrefix[5] = 0x56;
  for (const auto& bad : {cut, wrongPrefix, std::vector<std::uint8_t>{'J', 'J'}, std::vector<std::uint8_t>{}}) {
    table.merge(bad);
    EXPECT_EQ(table.size(), 1u);
  }
  EXPECT_NE(table.find(5), nullptr);
}

TEST(PaperTable, PresetRecordAndMargin) {
  // An empty table still returns a preset record from first(), with spaces at bytes 76 and 107 and
  // zeros at 75 and 108.
  const PaperRecord preset = PaperTable().first();
  EXPECT_EQ(preset.bytes[0], 2);
  EXPECT_EQ(preset.bytes[76], ' ');
  EXPECT_EQ(preset.bytes[107], ' ');
  EXPECT_EQ(preset.bytes[108], 0);
  EXPECT_EQ(preset.bytes[75], 0);

  const auto r = paperRecord(1, 620, 0, 400);  // 620 * 2030 / 254 = 4955 dots
  // (4955 - 400) / 2 = 2277 dots, which centres the 400-dot label on the paper.
  EXPECT_EQ(paperMargin(&r), (4955 - 400) / 2);
  const auto narrow = paperRecord(1, 100, 0, 900);
  // 100 * 2030 / 254 is about 799 dots, less than the 900-dot label, so the margin is 0.
  EXPECT_EQ(paperMargin(&narrow), 0);
  const auto noWidth = paperRecord(1, 0, 0, 400);
  // Both a zero width and a missing record give the fixed margin of 24.
  EXPECT_EQ(paperMargin(&noWidth), 24);
  EXPECT_EQ(paperMargin(nullptr), 24);
}

TEST(PaperTable, InitialisationLooksInSubfolderThreeThenTheDirectoryForEachFile) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "3");
  // The "a" file only in the directory itself (name in other case), the plain one in "3".
  testing::writeBytes(dir / "lxt9265A.BIN", paperDataFile({paperRecord(1, 620, 10, 20, 1), paperRecord(2, 1, 1, 1, 1)}));
  // This file name differs in case from the one at the top of the folder, so names are matched
  // without regard to case.
  testing::writeBytes(dir / "3" / "LXt9265.bin", paperDataFile({paperRecord(2, 1, 1, 1, 9)}));
  testing::writeBytes(dir / "LXt9265.bin", paperDataFile({paperRecord(3, 1, 1, 1, 9)}));  // shadowed by "3"
  LibraryState s;
  s.mode = CharacterMode::Japanese;
  // Initialisation resets the mode to Single0 and stores the host string and the fonts.
  initialiseState(s, "host", dir.path(), {{0x30, "Mono"}});
  EXPECT_EQ(s.mode, CharacterMode::Single0);
  EXPECT_EQ(s.hostString, "host");
  ASSERT_EQ(s.papers.size(), 2u);
  EXPECT_EQ(s.papers.find(2)->bytes[125], 9);  // the plain file replaces the "a" file's record
  EXPECT_EQ(s.papers.find(3), nullptr);
  EXPECT_EQ(s.fonts.size(), 1u);

  // With a folder that does not exist, the records loaded before are gone rather than kept.
  initialiseState(s, "again", dir.path() / "missing", {});
  EXPECT_EQ(s.papers.size(), 0u);
}

}  // namespace
}  // namespace tessel::tmplconv
