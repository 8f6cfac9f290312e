/*
 * Tests compileTable on a user source built from the shipped presets. Each fault must be reported
 * with its section and key, counted once, and leave no table bytes. A valid source must merge the
 * presets and convert only its own papers into the data file. The fixture keeps everything before
 * [Paper00] as the header. It then appends presets Paper09 and Paper10 as Paper00 and Paper01,
 * renumbered from 362 and 363 to 513 and 514.
 */
#include <gtest/gtest.h>

#include "common/byte_writer.h"
#include "papertable/compiler.h"
#include "papertable/converter.h"
#include "papertable/paper_data_file.h"
#include "test_support.h"

namespace tessel::papertable {
namespace {

using namespace test;
using platform::IniDocument;

class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    presets_ = readText(presetDir() / "QMV73ad.txt");
    // A user file: the model header and two papers taken from the presets (50mm x 30mm, 62mm x 29mm).
    const IniDocument p(presets_);
    // If the text had no [Paper00], find would give npos and substr would keep the whole text.
    user_ = presets_.substr(0, presets_.find("[Paper00]")) +
            renumber(p.sectionDocument("Paper09").text(), "Paper09", "Paper00", "362", "513") +
            renumber(p.sectionDocument("Paper10").text(), "Paper10", "Paper01", "363", "514");
  }
  // Only the first match of the section name and of each key is changed, so each key must appear
  // with oldCode.
  static std::string renumber(std::string text, const std::string& from, const std::string& to,
                              const std::string& oldCode, const std::string& newCode) {
    text.replace(text.find(from), from.size(), to);
    for (const std::string key : {"nPaperSize=", "wTmfMediaID="})
      text.replace(text.find(key + oldCode), key.size() + oldCode.size(), key + newCode);
    return text;
  }
  // A missing pattern is recorded as a test failure, and the text comes back unchanged so the
  // remaining cases still run.
  static std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  // presetName is set even when presets are left out.
  CompileResult compile(const std::string& source, bool withPresets = true) {
    CompileRequest r;
    r.source = IniDocument(source);
    r.sourceName = "QMV73ed.txt";
    if (withPresets) r.presets = IniDocument(presets_);
    r.presetName = "QMV73ad.txt";
    return compileTable(r);
  }
  std::string presets_, user_;
};

TEST_F(CompilerTest, ReportsEachProblemWithSectionAndKeyAndWritesNothing) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> lines;
  };
  // Each case changes one value, or two values in two papers. Every entry in lines must be a
  // substring of some log line, and the number of entries must equal result.errors.
  const Case cases[] = {
      {"missing key", replaced(user_, "nPaperLength=300\r\n", ""), {"[Paper00] nPaperLength: missing"}},
      {"not a number", replaced(user_, "nPaperWidth=500", "nPaperWidth=50O"), {"[Paper00] nPaperWidth: \"50O\""}},
      {"two faults in two papers",
       replaced(replaced(user_, "byEnergyRank=5", "byEnergyRank=256"), "nPaperWidth=620", "nPaperWidth=-620"),
       {"[Paper00] byEnergyRank", "[Paper01] nPaperWidth"}},
      {"past the head", replaced(user_, "wPinOffsetRight=228", "wPinOffsetRight=500"),
       {"[Paper00] wPinOffsetRight: printable width"}},
      {"printable wider than the paper", replaced(user_, "nImageAreaWidth=470", "nImageAreaWidth=510"),
       {"[Paper00] nImageAreaWidth"}},
      {"unknown type", replaced(user_, "nType=0x4b", "nType=0x4d"), {"[Paper00] nType"}},
      {"bad reserved_12_", replaced(user_, "reserved_12_=12,0,0,0,0,0,1,0,0,0,0,0", "reserved_12_=12,0,0"),
       {"[Paper00] reserved_12_"}},
      {"paper number used twice", replaced(user_, "nPaperSize=514", "nPaperSize=513"), {"nPaperSize: paper number 513"}},
      {"multi-label without its single paper", replaced(user_, "wSplit=0", "wSplit=1"),
       {"[paper 513] nCompatiblePaperSizes"}},
      {"model code", replaced(user_, "byModelCode=0x92", "byModelCode=92"), {"[Model] byModelCode"}},
      {"table kind", replaced(user_, "ModelVersion=1.2", "ModelVersion=7.2"), {"[Version] ModelVersion"}},
      {"output name", replaced(user_, "OutputFileName=QMV73ad.qld", "OutputFileName=../x.qld"),
       {"[Version] OutputFileName"}},
  };
  for (const auto& c : cases) {
    const auto result = compile(c.source);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_TRUE(result.table.empty()) << c.what;
    // Faults are counted rather than stopping at the first, so the two-paper case must report 2.
    EXPECT_EQ(result.errors, c.lines.size()) << c.what;
    for (const auto& want : c.lines) {
      bool found = false;
      for (const auto& line : result.log) found = found || line.find(want) != std::string::npos;
      EXPECT_TRUE(found) << c.what << ": no line with " << want;
    }
  }
}

TEST_F(CompilerTest, MergesPresetsAndConvertsOnlyTheSourcesPapers) {
  // The second user paper takes the number of preset 366, as the one-paper file of a registration does.
  const std::string source = replaced(replaced(user_, "nPaperSize=514", "nPaperSize=366"), "wTmfMediaID=514",
                                      "wTmfMediaID=366");
  const auto result = compile(source);
  ASSERT_TRUE(result.ok) << (result.log.empty() ? "" : result.log.front());
  // The presets hold 17 papers. The source paper numbered 366 takes the place of preset 366, so 16
  // presets plus 2 source papers make 18.
  EXPECT_EQ(result.papers, 18u);
  EXPECT_EQ(result.presetPapers, 16u);
  auto table = decodeQld(result.table);
  ASSERT_TRUE(table);
  // Slot 13 is where preset 366 sat. The source paper keeps that slot and is marked as coming from
  // the source, while 513 is appended last at 17.
  EXPECT_EQ(loadU16(table->adjusted[13], paper::kCode), 366);  // in the preset's place
  EXPECT_EQ(loadU16(table->adjusted[13], paper::kWidth), 620);
  EXPECT_EQ(table->adjusted[13][adjusted::kOrigin], adjusted::kOriginSource);
  EXPECT_EQ(loadU16(table->adjusted[17], paper::kCode), 513);

  // Only the two source papers reach the data file, in table order: media 13, then 17.
  auto bytes = buildPaperData(*table);
  ASSERT_TRUE(bytes);
  auto data = decodePaperData(*bytes);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->records.size(), 2u);
  EXPECT_EQ(data->records[0], table->media[13]);
  EXPECT_EQ(data->records[1], table->media[17]);

  // The printer paper record of the 50 mm x 30 mm label.
  const auto& r = data->records[1];
  // Media fields are read one byte into each record. The width of 50 mm and id 513 come from the
  // renumbered Paper09.
  EXPECT_EQ(loadU16(r, 1 + media::kWidthMm), 50);
  EXPECT_EQ(loadU16(r, 1 + media::kPrintableBand), 376);
  EXPECT_EQ(loadU16(r, 1 + media::kPrintableWidth), 376);
  EXPECT_EQ(loadU16(r, 1 + media::kPaperId), 513);
  EXPECT_EQ(r[1 + media::kMediaType], 0x0B);
}

TEST_F(CompilerTest, ConvertsThePresetTableWhole) {
  // The shipped preset table and its data file must agree record for record. The user's data file
  // holds no records because every paper of that merged table is a preset.
  auto table = decodeQld(readBytes(tableDir() / "QMV73ad.qld"));
  ASSERT_TRUE(table);
  const auto data = decodePaperData(readBytes(tableDir() / "lxt9265a.bin"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->records, table->media);
  // The merged table of the initial user file holds the presets; its data file holds no paper.
  const auto user = decodePaperData(readBytes(tableDir() / "lxt9265.bin"));
  ASSERT_TRUE(user);
  EXPECT_TRUE(user->records.empty());
}

}  // namespace
}  // namespace tessel::papertable
