/*
 * Tests the paper list session on a fixture machine. Each test starts the tool with a printer name
 * and "/m", opens the session and counts its preset papers. Adding, overwriting, deleting and
 * importing rewrite the user paper file QMV73ed.txt and rebuild the compiled table QMV73ed.qld in
 * the drivers folder. The message boxes are recorded, so a test can check each box's text, icon
 * and caption and can queue its answers in advance. Several tests break the compiler and then
 * check that the list and the files stay as they were.
 */
#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "sizetool/paper_session.h"
#include "sizetool/paper_source.h"
#include "tool_fixture.h"

namespace tessel::sizetool {
namespace {

using platform::MessageAnswer;
using platform::MessageIcon;

class SessionTest : public testing::ToolMachine {
 protected:
  void SetUp() override {
    ToolMachine::SetUp();
    // The environment points at the tool's own path and the fixture's root, and routes every
    // message box into the recording object.
    StartupEnvironment env{tool / "QMV73ps", root, &boxes, nullptr};
    // Start-up has to be Ready before open(), because the session reads the state that startUp
    // fills in.
    ASSERT_EQ(startUp("\"Halvard Tessel-730\" /m", env, startup), StartupOutcome::Ready);
    ASSERT_TRUE(session.open());
    presets = session.count();
    ASSERT_GT(presets, 0);
  }
  // Adds a user paper through the edit view's add button.
  int addLabel(const std::string& name, std::string length = "30.0", std::string gap = "3.0") {
    EditStart e = session.beginNew();
    e.fields.name = platform::utf8ToUtf16(name);
    e.fields.width = "50.0";
    e.fields.length = length;
    e.fields.gap = gap;
    e.fields.marginWidth = e.fields.marginLength = "1.0";
    return session.add(e.fields, PaperType::DieCut, false);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : boxes.shown()) out.push_back(m.text);
    return out;
  }

  platform::RecordingMessageBoxes boxes;
  Startup startup;
  // Declared after boxes and startup, so both are already constructed when the session takes them.
  PaperSession session{startup, boxes};
  int presets = 0;
};

// The first user paper is appended at index presets, gets number 513 and is selected. The add
// itself shows no box; the restart notice, string 1006, only appears on exit().
TEST_F(SessionTest, AddRebuildsTheDriverTablesAndAsksForARestart) {
  const std::string oldTable = text(drivers() / "QMV73ed.qld");
  ASSERT_EQ(addLabel("Shelf label"), kResultAdded) << session.lastBuildDetail();
  EXPECT_EQ(session.count(), presets + 1);
  EXPECT_EQ(session.selected(), presets);
  EXPECT_EQ(session.list().slots[presets].nPaperSize, 513);
  EXPECT_NE(text(drivers() / "QMV73ed.txt").find("szPaperName_mm=Shelf label"), std::string::npos);
  EXPECT_NE(text(drivers() / "QMV73ed.qld"), oldTable);
  EXPECT_TRUE(platform::fileExists(drivers() / "lxt9265.bin"));
  EXPECT_TRUE(session.canEditSelected());
  EXPECT_TRUE(boxes.shown().empty());
  session.exit();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, startup.resources->string(1006));
  EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Information);
  EXPECT_EQ(boxes.shown()[0].caption, "纸张大小设置");

  // A new session reads the paper back from the driver folder.
  Startup again;
  StartupEnvironment env{tool / "QMV73ps", root, &boxes, nullptr};
  session.exit();
  // Releases the first start-up's lock before a second start-up runs on the same machine.
  startup.lock.reset();
  ASSERT_EQ(startUp("x", env, again), StartupOutcome::Ready);
  PaperSession reread(again, boxes);
  ASSERT_TRUE(reread.open());
  EXPECT_EQ(reread.find("Shelf label"), presets);
}

TEST_F(SessionTest, ValidationFailureShowsOneMessageAndKeepsTheList) {
  // For this label the minimum length is reported as 22.4 mm, so a length of 20.0 is refused with
  // one error box naming the field and its range.
  EXPECT_EQ(addLabel("Too short", "20.0", "3.0"), kResultStay);
  EXPECT_EQ(session.count(), presets);
  EXPECT_EQ(texts(), std::vector<std::string>{"在输入的数据中有一个错误。\n\n[ 长度 ]\n( 22.4mm - 1000.0mm )"});
  EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Error);
}

// Adding under an existing name is refused, and the reserved number 513 goes back to the working
// record. Overwriting keeps the count and stores a width of 60.0 as 600.
TEST_F(SessionTest, EditAddNeedsANewNameOverwriteDoesNot) {
  ASSERT_EQ(addLabel("Mine"), kResultAdded);
  const int index = session.selected();
  EditStart e = session.beginEdit();
  EXPECT_EQ(e.type, PaperType::DieCut);
  EXPECT_EQ(e.fields.width, "50.0");
  EXPECT_EQ(session.add(e.fields, e.type, true), kResultStay);
  EXPECT_EQ(texts().back(), "与此同名的纸张大小已经存在。");
  EXPECT_EQ(session.list().working.nPaperSize, 513);  // the number is given back
  e.fields.width = "60.0";
  EXPECT_EQ(session.overwrite(e.fields, e.type), kResultOverwritten);
  EXPECT_EQ(session.count(), presets + 1);
  EXPECT_EQ(session.list().slots[index].nPaperWidth, 600);
  EXPECT_NE(text(drivers() / "QMV73ed.txt").find("nPaperWidth=600"), std::string::npos);
}

// breakCompiler() makes the table build produce nothing. The add reports string 1102 and undoes
// its tentative append, and lastBuildDetail() names the missing table.
TEST_F(SessionTest, CompilerThatWritesNothingFailsTheAddWith1102) {
  breakCompiler();
  const std::string oldTable = text(drivers() / "QMV73ed.qld");
  EXPECT_EQ(addLabel("Lost"), kResultStay);
  EXPECT_EQ(texts().back(), "保存纸张大小失败。请退出所有正在运行的应用程序，然后再试一下。");
  EXPECT_EQ(session.count(), presets);  // the tentative append is taken back
  // Nothing is copied: the paper list keeps agreeing with its tables.
  EXPECT_EQ(text(drivers() / "QMV73ed.txt").find("Lost"), std::string::npos);
  EXPECT_EQ(text(drivers() / "QMV73ed.qld"), oldTable);
  EXPECT_NE(session.lastBuildDetail().find("QMV73ed.qld"), std::string::npos);
}

// Delete asks first, and No keeps the paper. Removing the last paper selects the one before it;
// removing any other paper selects the one that takes its place. After a build failure the paper
// is put back. Presets can be neither edited nor removed.
TEST_F(SessionTest, DeleteAsksAndMovesTheSelection) {
  for (const char* n : {"A", "B", "C"}) ASSERT_EQ(addLabel(n), kResultAdded);
  session.select(presets + 2);  // the last
  boxes.queueAnswer(MessageAnswer::No);
  EXPECT_FALSE(session.removeSelected());
  EXPECT_EQ(session.count(), presets + 3);
  EXPECT_NE(texts().back().find("[ C ]"), std::string::npos);
  ASSERT_TRUE(session.removeSelected());
  EXPECT_EQ(session.selected(), presets + 1);  // the one before
  session.select(presets);
  ASSERT_TRUE(session.removeSelected());
  EXPECT_EQ(session.selected(), presets);  // now the next paper
  EXPECT_EQ(session.nameOf(presets), "B");
  EXPECT_EQ(text(drivers() / "QMV73ed.txt").find("szPaperName_mm=A"), std::string::npos);

  breakCompiler();
  EXPECT_FALSE(session.removeSelected());
  EXPECT_EQ(texts().back(), startup.resources->string(1102));
  EXPECT_EQ(session.nameOf(presets), "B");  // put back
  session.select(0);
  EXPECT_FALSE(session.canEditSelected());  // presets stay
  EXPECT_FALSE(session.removeSelected());
}

TEST_F(SessionTest, FullListDisablesNewUntilADelete) {
  // A user file that fills the list to 100 papers.
  PaperList full = session.list();
  // Each filler copies slot 0 as a user paper with a unique name and a number counted up from
  // kFirstUserPaperSize.
  for (int i = presets; i < kMaxPapers; ++i) {
    PaperRecord r = full.slots[0];
    r.preset = false;
    r.szPaperName_mm = r.szPaperName_inch = platform::utf8ToUtf16("P" + std::to_string(i));
    r.nPaperSize = static_cast<std::int16_t>(kFirstUserPaperSize + i - presets);
    full.slots[i] = r;
  }
  full.count = kMaxPapers;
  ASSERT_TRUE(writeUserPapers(drivers() / "QMV73ed.txt", session.header(), full, SourceEncoding{1252}));
  PaperSession loaded(startup, boxes);
  ASSERT_TRUE(loaded.open());
  EXPECT_EQ(loaded.count(), kMaxPapers);
  EXPECT_FALSE(loaded.canAdd());
  loaded.select(kMaxPapers - 1);
  ASSERT_TRUE(loaded.removeSelected());
  EXPECT_TRUE(loaded.canAdd());
}

// Import only accepts a file whose OutputFileName matches this table, ignoring case, so
// qmv73ED.QLD passes and QMV74ed.qld is refused. Answering No leaves the list untouched. A
// successful import joins strings 1005 and 1006 with a blank line, selects index 0 and copies the
// file byte for byte. Once QMV73ad.txt is missing, import closes the tool.
TEST_F(SessionTest, ImportChecksTheTableNameAndAsksFirst) {
  ASSERT_EQ(addLabel("Kept"), kResultAdded);
  ASSERT_TRUE(session.exportTo(dir.path()));
  EXPECT_EQ(texts().back(), "已经导出了纸张大小列表。");
  // Exporting again asks before overwriting.
  boxes.queueAnswer(MessageAnswer::No);
  EXPECT_FALSE(session.exportTo(dir.path()));
  EXPECT_EQ(boxes.shown().back().icon, MessageIcon::Question);

  std::string exported = text(dir / "QMV73ed.txt");
  // The lengths 26 and 19 are exactly those of the searched texts, so only those lines change.
  exported.replace(exported.find("OutputFileName=QMV73ed.qld"), 26, "OutputFileName=qmv73ED.QLD");
  exported.replace(exported.find("szPaperName_mm=Kept"), 19, "szPaperName_mm=Back");
  ASSERT_TRUE(platform::writeFileAtomic(dir / "list.txt", std::string_view(exported)));
  ASSERT_TRUE(platform::writeFileAtomic(dir / "other.txt", std::string_view("[Version]\r\nOutputFileName=QMV74ed.qld\r\n")));

  EXPECT_EQ(session.importFrom(dir / "other.txt"), ImportOutcome::NotImported);
  EXPECT_EQ(texts().back(), "没有可以导入的文件。");
  boxes.queueAnswer(MessageAnswer::No);
  EXPECT_EQ(session.importFrom(dir / "list.txt"), ImportOutcome::NotImported);
  EXPECT_EQ(session.find("Back"), -1);

  EXPECT_EQ(session.importFrom(dir / "list.txt"), ImportOutcome::Imported);
  EXPECT_EQ(texts().back(), startup.resources->string(1005) + "\n\n" + startup.resources->string(1006));
  EXPECT_EQ(session.find("Back"), presets);
  EXPECT_EQ(session.selected(), 0);
  EXPECT_EQ(text(drivers() / "QMV73ed.txt"), exported);

  std::filesystem::remove(drivers() / "QMV73ad.txt");
  EXPECT_EQ(session.importFrom(dir / "list.txt"), ImportOutcome::CloseTool);
  EXPECT_EQ(texts().back(), "无法找到必要的文件。");
}

// Adding replaces a read-only user file. Exporting into a folder that holds a read-only
// lxt9265.bin still fails, even after the overwrite question.
TEST_F(SessionTest, ReadOnlyUserFileIsReplacedButExportFolderIsNot) {
  ASSERT_TRUE(platform::setReadOnly(drivers() / "QMV73ed.txt", true));
  ASSERT_EQ(addLabel("Over read-only"), kResultAdded);
  ASSERT_TRUE(platform::writeFileAtomic(dir / "lxt9265.bin", std::string_view("old")));
  ASSERT_TRUE(platform::setReadOnly(dir / "lxt9265.bin", true));
  EXPECT_FALSE(session.exportTo(dir.path()));  // question answered yes, then the copy fails
  EXPECT_EQ(texts().back(), "导出列表失败。");
}

}  // namespace
}  // namespace tessel::sizetool
