/*
 * GoogleTest checks for reading and writing the paper source format. The fixture gives each test
 * its own temporary folder and loads the preset file from the source tree. sourceWith builds a
 * source text from the preset header and its first n papers, repeating after 17. replaced swaps
 * one substring so that each test can break or alter a single key. The tests cover byte-exact
 * round trips, field decoding, which faults end a file, integer and text cutting, the 100-paper
 * limit, what each writer selects, nType output, line-break refusal and partial header reads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "sizetool/paper_source.h"

namespace tessel::sizetool {
namespace {

using platform::IniDocument;

std::string readText(const std::filesystem::path& p) {
  // Binary mode keeps the CR LF pairs for byte comparison.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path presetFile() {
  return std::filesystem::path(SIZETOOL_SOURCE_DIR) / "outside/papertable/presets/QMV73ad.txt";
}

class CollectingSink final : public MessageSink {
 public:
  void showError(int id, std::string_view text) override { shown.push_back({id, std::string(text)}); }
  std::vector<std::pair<int, std::string>> shown;
};

class PaperSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep the tests' folders apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("paper_source_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    presets_ = readText(presetFile());
    // A missing or empty preset file stops the test here, because every test builds its texts from
    // it.
    ASSERT_FALSE(presets_.empty()) << presetFile();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto p = dir_ / name;
    // Binary mode, so the written bytes are exactly `text`.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The preset file's header and its first n papers, as a source text.
  std::string sourceWith(int n) {
    const IniDocument doc(presets_);
    ModelHeader header;
    EXPECT_TRUE(readHeader(doc, header));
    std::vector<PaperRecord> papers(static_cast<std::size_t>(n));
    std::vector<const PaperRecord*> pointers;
    for (int j = 0; j < n; ++j) {
      // The preset file holds papers 0 to 16. j % 17 repeats them, so 60 papers are valid copies.
      EXPECT_TRUE(readPaperRecord(doc, j % 17, papers[static_cast<std::size_t>(j)], encoding_));
      pointers.push_back(&papers[static_cast<std::size_t>(j)]);
    }
    std::string text;
    EXPECT_TRUE(formatSource(header, pointers, encoding_, text));
    return text;
  }
  static std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. A missing pattern fails the test and leaves the text
    // unchanged.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  std::filesystem::path dir_;
  std::string presets_;
  SourceEncoding encoding_{1252};
  CollectingSink sink_;
};

TEST_F(PaperSourceTest, ReadingThenWritingReproducesTheFileByteForByte) {
  // The preset file is written in the tool's own form; read as user papers it must come back unchanged.
  const auto file = write("QMV73ed.txt", presets_);
  PaperList list;
  ModelHeader header;
  ASSERT_TRUE(readHeader(IniDocument(presets_), header));
  // The preset path does not exist, so no presets are read, and all 17 papers come from the user
  // file.
  EXPECT_EQ(loadPaperList(dir_ / "none.txt", file, list, {encoding_, false, {}}, sink_), 17);
  const auto out = dir_ / "out.txt";
  ASSERT_TRUE(writeUserPapers(out, header, list, encoding_));
  EXPECT_EQ(readText(out), presets_);
}

TEST_F(PaperSourceTest, ReadsFieldsAndMarkedMedia) {
  PaperRecord r;
  const IniDocument doc(presets_);
  // Paper 13 checks plain fields, and its blank szSizeIN reads as " ".
  ASSERT_TRUE(readPaperRecord(doc, 13, r, encoding_));  // 366, the default paper
  EXPECT_EQ(r.szPaperName_mm, u"102mm x 152mm");
  EXPECT_EQ(r.nType, kTypeDieCut);
  EXPECT_EQ(r.nPaperSize, 366);
  EXPECT_EQ(r.nPaperLength, 1524);
  EXPECT_EQ(r.nPaperLengthRes, 1218);
  EXPECT_EQ(r.text(PaperText::SizeIN), " ");

  // Items 2..6 of reserved_12_ = 30,1,16,0,2: media with marks 286 dots from the edge, 16 dots wide.
  ASSERT_TRUE(readPaperRecord(doc, 16, r, encoding_));
  EXPECT_EQ(r.nType, kTypeMarks);
  EXPECT_EQ(r.markDistance, 286);
  EXPECT_EQ(r.markWidth, 16);
}

TEST_F(PaperSourceTest, MalformedSectionsEndTheFile) {
  // Each case expects the count of papers read before the first failing one. Each replacement hits
  // a key's first occurrence, which sits in Paper00 or Paper01.
  const std::string three = sourceWith(3);
  struct Case {
    const char* what;
    std::string text;
    int papers;
  };
  const std::string name31(31, 'n'), name32(32, 'n');
  // Cases: a missing Paper00 stops everything; a missing text key in Paper01 keeps one paper; the
  // missing mark in Paper00 gives none; 31 name units fit and 32 do not; a 16-unit width text is
  // refused; 259 compatible bytes are cut; a missing szSizeIN is tolerated.
  const Case cases[] = {
      {"intact", three, 3},
      {"numbering starts at Paper01", replaced(replaced(replaced(three, "[Paper02]", "[Paper03]"), "[Paper01]",
                                                        "[Paper02]"), "[Paper00]", "[Paper01]"), 0},
      {"no reserved_12_ in the second paper",
       replaced(three, "reserved_12_=24,0,0,0,0,0,0,0,0,0,0,0\r\n0\r\n\r\n[Paper02]", "0\r\n\r\n[Paper02]"), 1},
      {"a value that is the missing mark", replaced(three, "byRollWidMm=12", "byRollWidMm=\x01"), 0},
      {"a name of 31 units", replaced(three, "szPaperName_mm=12mm", "szPaperName_mm=" + name31), 3},
      {"a name of 32 units", replaced(three, "szPaperName_mm=12mm", "szPaperName_mm=" + name32), 0},
      {"a width text of 16 units", replaced(three, "szPaperWidthString_inch=0.47\"", "szPaperWidthString_inch=0.470000000000000\""), 0},
      // A long list of compatible sizes is cut, never a reason to lose papers.
      {"nCompatiblePaperSizes of 259 bytes",
       replaced(three, "nCompatiblePaperSizes=0", "nCompatiblePaperSizes=" + std::string(259, '1')), 3},
      {"szSizeIN missing", replaced(three, "szSizeIN= \r\n", ""), 3},
  };
  for (const auto& c : cases) {
    PaperList list;
    // The same file name is overwritten for every case.
    const auto file = write("QMV73ed.txt", c.text);
    EXPECT_EQ(loadPaperList(dir_ / "none.txt", file, list, {encoding_, false, {}}, sink_), c.papers) << c.what;
  }
  // Failed papers show no message. Only the list-full case reports one.
  EXPECT_TRUE(sink_.shown.empty());
}

TEST_F(PaperSourceTest, IntegersAreCutToTheirFieldWidth) {
  // 70000 keeps its low 16 bits (4464), -12 survives the 16-bit round trip, and 0xffffffff fits
  // the 32-bit ability.
  const std::string text = replaced(replaced(replaced(sourceWith(1), "nPaperSize=350", "nPaperSize=70000"),
                                             "nVirtualOffsetX=0", "nVirtualOffsetX=-12"),
                                    "dwPaperAbility02=0x00000000", "dwPaperAbility02=0xffffffff");
  PaperRecord r;
  ASSERT_TRUE(readPaperRecord(IniDocument(text), 0, r, encoding_));
  EXPECT_EQ(r.nPaperSize, static_cast<std::int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(r.nVirtualOffsetX, -12);
  EXPECT_EQ(r.dwPaperAbility02, 0xFFFFFFFFu);

  // Texts of fixed width likewise: nCompatiblePaperSizes keeps 254 bytes.
  const std::string compatible = std::string(250, '1') + "23456789";
  ASSERT_TRUE(readPaperRecord(
      IniDocument(replaced(sourceWith(1), "nCompatiblePaperSizes=0", "nCompatiblePaperSizes=" + compatible)), 0, r,
      encoding_));
  EXPECT_EQ(r.nCompatiblePaperSizes, compatible.substr(0, 254));
}

TEST_F(PaperSourceTest, TooManyPapersShowMessage1109OnceAndKeepAHundred) {
  // Presets fill slots 0 to 59 and user papers fill 60 to 99. The next user paper hits position
  // 100, gives TooMany and ends loading.
  const auto presets = write("QMV73ad.txt", sourceWith(60));
  const auto user = write("QMV73ed.txt", sourceWith(60));
  PaperList list;
  std::vector<std::string> names;
  const int count = loadPaperList(presets, user, list, {encoding_, false, [&](const std::string& n) {
                                                          names.push_back(n);
                                                        }},
                                  sink_);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(names.size(), 100u);
  EXPECT_TRUE(list.listFull);
  ASSERT_EQ(sink_.shown.size(), 1u);
  EXPECT_EQ(sink_.shown[0].first, kMessageTooManyPapers);
  // Slots 59 and 60 are the boundary between the two files.
  EXPECT_TRUE(list.slots[59].preset);
  EXPECT_FALSE(list.slots[60].preset);
}

TEST_F(PaperSourceTest, WritesOnlyUserPapersOrTheSelectedOne) {
  const auto presets = write("QMV73ad.txt", sourceWith(3));
  const auto user = write("QMV73ed.txt", sourceWith(2));
  PaperList list;
  // Slots 0 to 2 are presets and slots 3 and 4 are user papers.
  ASSERT_EQ(loadPaperList(presets, user, list, {encoding_, false, {}}, sink_), 5);
  ModelHeader header;
  readHeader(IniDocument(presets_), header);
  // Slot 4 is written as Paper01. The expected 0x00000401 is the read value with the lock bit
  // added.
  list.slots[4].locked = true;  // bit 10 follows the locked flag
  const auto out = dir_ / "written.txt";
  ASSERT_TRUE(writeUserPapers(out, header, list, encoding_));
  const IniDocument written(readText(out));
  EXPECT_EQ(written.sectionNames(), (std::vector<std::string>{"Version", "Model", "Paper00", "Paper01"}));
  EXPECT_EQ(written.get("Paper01", "dwPaperAbility01"), "0x00000401");

  // Slot 1 came from the preset text's Paper01, so writeSelectedPaper writes a preset too.
  list.selected = 1;  // a preset paper
  ASSERT_TRUE(writeSelectedPaper(out, header, list, encoding_));
  const IniDocument one(readText(out));
  EXPECT_EQ(one.sectionNames(), (std::vector<std::string>{"Version", "Model", "Paper00"}));
  EXPECT_EQ(one.get("Paper00", "nPaperSize"), "351");
}

TEST_F(PaperSourceTest, TypeWithMarksAndLineBreaksOnWrite) {
  PaperRecord r;
  ASSERT_TRUE(readPaperRecord(IniDocument(presets_), 16, r, encoding_));
  ModelHeader header;
  readHeader(IniDocument(presets_), header);
  std::string text;
  ASSERT_TRUE(formatSource(header, {&r}, encoding_, text));
  // 76 is held as 76 and written in hex, giving 0x4c.
  EXPECT_NE(text.find("nType=0x4c\r\n"), std::string::npos);  // loaded as 76, written as it is held

  // A value with a line break would add keys of its own: the paper is refused.
  r.byReserved001 = "0\r\nnPaperSize=1";
  std::string error;
  EXPECT_FALSE(formatSource(header, {&r}, encoding_, text, &error));
  EXPECT_NE(error.find("byReserved001"), std::string::npos);
}

TEST_F(PaperSourceTest, HeaderReadingStopsAtTheFirstMissingKey) {
  ModelHeader header;
  // This field comes after the removed key, so its old value must survive. The device name is read
  // before that key and is replaced.
  header[HeaderField::Resolutions] = "kept";
  const std::string text = replaced(presets_, "wResolutionNum=1\r\n", "");
  EXPECT_FALSE(readHeader(IniDocument(text), header));
  EXPECT_EQ(header[HeaderField::DeviceName], "Halvard Tessel-730");
  EXPECT_EQ(header[HeaderField::Resolutions], "kept");
}

}  // namespace
}  // namespace tessel::sizetool
