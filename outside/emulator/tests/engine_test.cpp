#include "emulator/engine.h"

#include <gtest/gtest.h>

#include "testsupport/test_streams.h"

namespace tessel::emulator {
namespace {

using namespace testing;

// An engine over a fresh printer, collecting replies, labels and log lines.
struct Printer {
  PrinterState state;
  Faults faults;
  std::vector<PrintedLabel> labels;
  std::vector<std::string> logLines;
  Engine engine{state, faults, [this](const PrintedLabel& l) { labels.push_back(l); },
                [this](const std::string& s) { logLines.push_back(s); }};

  // Sends bytes (in pieces of `piece` bytes when given) and returns the replies joined.
  Bytes send(const Bytes& bytes, std::size_t piece = 0) {
    if (piece == 0) piece = bytes.size() ? bytes.size() : 1;
    for (std::size_t i = 0; i < bytes.size(); i += piece)
      engine.receive(std::span(bytes).subspan(i, std::min(piece, bytes.size() - i)));
    Bytes out;
    for (const auto& r : engine.takeReplies()) out.insert(out.end(), r.begin(), r.end());
    return out;
  }
  bool logged(const std::string& part) const {
    for (const auto& l : logLines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST(Engine, StatusBlockCarriesSeriesAndModelCode) {
  Printer p;
  p.state.seriesCode = 0x65;
  p.state.modelCode = 0x92;
  Bytes reply = p.send(kStatusRequest);
  ASSERT_EQ(reply.size(), kStatusBlockSize);
  EXPECT_EQ(reply[3], 0x65);
  EXPECT_EQ(reply[4], 0x92);

  p.faults.otherModel = true;
  reply = p.send(kStatusRequest);
  ASSERT_EQ(reply.size(), kStatusBlockSize);
  EXPECT_EQ(reply[4], 0x93);
  p.faults.otherModelCode = 0x33;
  EXPECT_EQ(p.send(kStatusRequest)[4], 0x33);
}

// Each of the ten settings is applied and read back with the commands and
// reply layouts the settings utility uses; every command also arrives one
// byte at a time.
TEST(Engine, TenSettingsApplyAndReadBack) {
  struct Row {
    const char* key;
    Bytes apply;  // without the value byte
    Bytes query;
    std::size_t replySize, valueAt;
  };
  const std::vector<Row> rows = {
      {"Command", {0x1B, 0x69, 0x55, 0x61, 0x00}, {0x1B, 0x69, 0x55, 0x61, 0x01}, 32, 30},
      {"Density", {0x1B, 0x69, 0x58, 0x65, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00}, 3, 2},
      {"Quality", {0x1B, 0x69, 0x58, 0x71, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x71, 0x31, 0x01, 0x00}, 3, 2},
      {"Jpeg", {0x1B, 0x69, 0x58, 0x4A, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x4A, 0x31, 0x01, 0x00}, 3, 2},
      {"Clear", {0x1B, 0x69, 0x58, 0x73, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x73, 0x31, 0x01, 0x00}, 3, 2},
      {"TestPrint", {0x1B, 0x69, 0x58, 0x6F, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x6F, 0x31, 0x01, 0x00}, 3, 2},
      {"Cover", {0x1B, 0x69, 0x58, 0x74, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x74, 0x31, 0x01, 0x00}, 3, 2},
      {"AutoOn", {0x1B, 0x69, 0x55, 0x70, 0x00}, {0x1B, 0x69, 0x55, 0x70, 0x01}, 32, 30},
      {"AutoOff", {0x1B, 0x69, 0x55, 0x41, 0x00}, {0x1B, 0x69, 0x55, 0x41, 0x01}, 32, 30},
      {"Wireless", {0x1B, 0x69, 0x58, 0x4B, 0x32, 0x01, 0x00}, {0x1B, 0x69, 0x58, 0x4B, 0x31, 0x01, 0x00}, 3, 2},
  };
  Printer p;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::uint8_t v = static_cast<std::uint8_t>(0x7B + i);
    const Bytes apply = cat({kRasterMode, row.apply, {v}, kCommandMode});
    EXPECT_TRUE(p.send(apply, 1).empty()) << row.key;
    const Bytes reply = p.send(row.query, 1);
    ASSERT_EQ(reply.size(), row.replySize) << row.key;
    EXPECT_EQ(reply[row.valueAt], v) << row.key;
    EXPECT_EQ(p.state.settings[i], v) << row.key;
  }
  EXPECT_TRUE(p.engine.takeChanges().settings);
  EXPECT_EQ(p.engine.pendingBytes(), 0u);
}

TEST(Engine, PositionAdjustmentsKeepValidValuesOnly) {
  Printer p;
  auto apply = [](std::uint8_t id, const std::string& value) {
    return cat({{0x1B, 0x69, 0x58, id, 0x32, 0x05, 0x00}, text(value)});
  };
  const Bytes widthQuery = {0x1B, 0x69, 0x58, 0x6C, 0x31, 0x00, 0x00};
  const Bytes lengthQuery = {0x1B, 0x69, 0x58, 0x77, 0x31, 0x00, 0x00};

  p.send(cat({apply(0x6C, "+0100"), apply(0x77, "-0010")}));
  Bytes r = p.send(widthQuery);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(std::string(r.begin() + 2, r.end()), "+0100");
  r = p.send(lengthQuery);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(std::string(r.begin() + 2, r.end()), "-0010");

  // Out of range or malformed: refused, the old value stays.
  const std::vector<std::pair<std::uint8_t, std::string>> refused = {
      {0x6C, "-0833"}, {0x77, "+0129"}, {0x6C, "0100 "}, {0x6C, "+01a0"}};
  for (const auto& [id, value] : refused) p.send(apply(id, value));
  EXPECT_EQ(p.state.adjustWidth, 100);
  EXPECT_EQ(p.state.adjustLength, -10);
  EXPECT_EQ(p.send(apply(0x6C, "-0832")).size(), 0u);
  EXPECT_EQ(p.state.adjustWidth, -832);

  // Tear-off: two 8-byte commands for the two slots; the query names the slot.
  p.send({0x1B, 0x69, 0x55, 0x6A, 0x01, 0x00, 0x00, 0xF6, 0x1B, 0x69, 0x55, 0x6A, 0x01, 0x00, 0x01, 0x63});
  r = p.send({0x1B, 0x69, 0x55, 0x6A, 0x00, 0x00, 0x00});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(static_cast<std::int8_t>(r[2]), -10);
  EXPECT_EQ(p.state.tearOff[1], 99);
}

TEST(Engine, BluetoothSettings) {
  Printer p;
  auto set = [](std::uint8_t sub, const Bytes& value) { return cat({{0x1B, 0x69, 0x58, 0x42, 0x32, 0x01, 0x00, sub}, value}); };
  auto query = [](std::uint8_t sub) { return Bytes{0x1B, 0x69, 0x58, 0x42, 0x31, 0x01, 0x00, sub}; };
  auto counted = [](const std::string& s) { return cat({{static_cast<std::uint8_t>(s.size())}, text(s)}); };

  p.send(cat({set(3, {2}), set(0, counted("1234abcd")), set(1, counted(std::string(30, 'N'))), set(2, {0})}), 1);
  EXPECT_EQ(p.send(query(3)), Bytes{2});
  EXPECT_EQ(p.send(query(0)), counted("1234abcd"));
  EXPECT_EQ(p.send(query(1)), counted(std::string(30, 'N')));
  EXPECT_EQ(p.send(query(2)), Bytes{0});
  EXPECT_EQ(p.send(query(4)).size(), 6u);

  // Refused: a PIN of 17 characters or with a minus sign, a name of 31
  // characters or with a control character, PIN mode 3.
  p.send(cat({set(0, counted(std::string(17, '1'))), set(0, counted("12-4")), set(1, counted(std::string(31, 'x'))),
              set(1, counted("a\tb")), set(3, {3})}));
  EXPECT_EQ(p.state.bluetooth.pin, "1234abcd");
  EXPECT_EQ(p.state.bluetooth.deviceName, std::string(30, 'N'));
  EXPECT_EQ(p.state.bluetooth.pinMode, 2);
  EXPECT_EQ(p.engine.pendingBytes(), 0u);
}

TEST(Engine, ResetRestoresFactorySettingsAndRestarts) {
  Printer p;
  p.send({0x1B, 0x69, 0x58, 0x65, 0x32, 0x01, 0x00, 0x7B, 0x1B, 0x69, 0x58, 0x6C, 0x32, 0x05, 0x00, '+', '0', '0', '0',
          '8'});
  p.state.media[5] = {};
  p.send({0x1B, 0x69, 0x55, 0x69, 0x1B, 0x40});
  EXPECT_TRUE(p.engine.takeRestart());
  EXPECT_EQ(p.state.settings[1], 0x80);
  EXPECT_EQ(p.state.adjustWidth, 0);
  EXPECT_EQ(p.state.resets, 1u);
  EXPECT_EQ(p.state.media.size(), 1u) << "registered media survive a reset";

  p.send({0x1B, 0x69, 0x55, 0x4E});
  EXPECT_EQ(p.state.maintenanceCommands, 1u);
  EXPECT_FALSE(p.engine.takeRestart());
}

TEST(Engine, RegistersMediaRecordsButNotThoseOfAPageHeader) {
  Printer p;
  // Registration: start, region tag, two records, end.
  p.send(cat({kRasterMode, text("JJJJ"), mediaDefinition({366, 400}), kCommandMode}), 7);
  ASSERT_EQ(p.state.media.size(), 2u);
  EXPECT_EQ(p.state.media.at(400)[0], 1);

  // A page header's media definition belongs to its label only.
  p.send(cat({pageHeader(1, 0, mediaDefinition({777})), plainLine(0, 8), {0x0C}}));
  EXPECT_FALSE(p.state.media.contains(777));
  ASSERT_EQ(p.labels.size(), 1u);
  ASSERT_TRUE(p.labels[0].label.header.mediaDefinition);
  EXPECT_EQ(mediaPaperCode(*p.labels[0].label.header.mediaDefinition), 777);

  // A saved paper command file sent as it is: header, then the data file;
  // the records count once the host pauses.
  p.send(cat({{0x1B, 0x69, 0x55, 0x4F, 0x10, 0x65, 0x92, 0, 132, 0, 0, 0, 0, 0, 0, 0}, mediaDefinition({500})}));
  EXPECT_FALSE(p.state.media.contains(500));
  p.engine.idle();
  EXPECT_TRUE(p.state.media.contains(500));
  EXPECT_TRUE(p.engine.takeChanges().files);
}

TEST(Engine, StoresTransferPackagesAndRefusesDamagedOnes) {
  Printer p;
  const Bytes odd = lx3File("SHIPPING", 23);
  p.send(transferPackage(odd), 5);
  ASSERT_EQ(p.state.storedFiles.size(), 1u);
  EXPECT_EQ(p.state.storedFiles[0].sourceName, "SHIPPING");
  EXPECT_EQ(p.state.storedFiles[0].bytes, odd);
  EXPECT_EQ(p.engine.pendingBytes(), 0u);

  // The same name again replaces it; a status request right after still works.
  const Bytes newer = lx3File("SHIPPING", 40);
  EXPECT_EQ(p.send(cat({transferPackage(newer), kStatusRequest})).size(), kStatusBlockSize);
  ASSERT_EQ(p.state.storedFiles.size(), 1u);
  EXPECT_EQ(p.state.storedFiles[0].bytes, newer);

  Bytes badSum = lx3File("BADSUM", 10);
  badSum[14] ^= 1;
  Bytes badLength = transferPackage(lx3File("BADLEN", 10));
  badLength[badLength.size() - 10 - 4] = 11;  // the repeated length differs
  p.send(cat({transferPackage(badSum), transferPackage(lx3File("OTHER", 10), "Tessel-999"), badLength}));
  EXPECT_EQ(p.state.storedFiles.size(), 1u);
  EXPECT_TRUE(p.logged("checksum"));
  EXPECT_TRUE(p.logged("Tessel-999"));
  EXPECT_TRUE(p.logged("differs"));
  // The printer still answers afterwards.
  EXPECT_EQ(p.send(kStatusRequest).size(), kStatusBlockSize);
}

// The raster job of a two-page document on the spooler path: ESC @, page 1,
// the withheld print command at page 2's start, page 2, print and feed.
TEST(Engine, FramesLabelsAndJobs) {
  Printer p;
  const Bytes job = cat({{0x1B, 0x40}, pageHeader(2, 0), {0x4D, 0x02}, packedRunLine(0xFF), {0x5A}, {0x0C},
                         pageHeader(1, 1), {0x4D, 0x00}, plainLine(8, 16), {0x1A}});
  p.send(job, 3);
  ASSERT_EQ(p.labels.size(), 2u);
  EXPECT_EQ(p.labels[0].job, 1u);
  EXPECT_EQ(p.labels[1].indexInJob, 2u);
  EXPECT_EQ(p.labels[0].label.image.height, 2);
  EXPECT_EQ(p.labels[0].label.printCommand, 0x0C);
  EXPECT_EQ(p.labels[1].label.printCommand, 0x1A);
  EXPECT_EQ(p.labels[1].label.header.printInformation->continuation, 1);

  // A copy without a header of its own repeats the last one; the next job
  // counts anew.
  p.send(cat({pageHeader(1, 0), {0x4D, 0x02}, packedRunLine(0), {0x0C}, packedRunLine(0x0F), {0x1A}}));
  ASSERT_EQ(p.labels.size(), 4u);
  EXPECT_EQ(p.labels[3].job, 2u);
  EXPECT_EQ(p.labels[3].indexInJob, 2u);
  EXPECT_FALSE(p.labels[3].label.ownHeader);
  ASSERT_TRUE(p.labels[3].label.header.printInformation);
  EXPECT_EQ(p.labels[3].label.header.printInformation->rasterLines, 1u);
  EXPECT_EQ(p.state.labelsPrinted, 4u);
  EXPECT_EQ(p.state.jobsPrinted, 2u);
}

TEST(Engine, AnswerFaults) {
  Printer p;
  p.faults.noAnswer = 2;
  EXPECT_TRUE(p.send(kStatusRequest).empty());
  EXPECT_TRUE(p.send(kStatusRequest).empty());
  EXPECT_EQ(p.send(kStatusRequest).size(), kStatusBlockSize);

  p.faults.shortAnswerBy = 1;
  EXPECT_EQ(p.send(kStatusRequest).size(), kStatusBlockSize - 1);
  p.faults.shortAnswerBy = 0;

  // A setting that does not stick is acknowledged but keeps its value.
  p.faults.notSticky = {"Density"};
  p.send({0x1B, 0x69, 0x58, 0x65, 0x32, 0x01, 0x00, 0x7C, 0x1B, 0x69, 0x58, 0x71, 0x32, 0x01, 0x00, 0x00});
  EXPECT_EQ(p.send({0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00})[2], 0x80);
  EXPECT_EQ(p.state.settings[2], 0) << "other settings still stick";
}

TEST(Engine, RecoversFromGarbageAndIncompleteCommands) {
  Printer p;
  p.send({0x13, 0x37, 0x1B, 0x99, 0x1B, 0x69, 0x7F, 0xEE});
  EXPECT_EQ(p.send(kStatusRequest).size(), kStatusBlockSize);
  p.send({0x1B, 0x69, 0x58, 0x42, 0x32, 0x01, 0x00, 0x01, 20, 'a'});  // a name cut short
  EXPECT_GT(p.engine.pendingBytes(), 0u);
  p.engine.idle();
  EXPECT_EQ(p.engine.pendingBytes(), 0u);
  EXPECT_EQ(p.send(kStatusRequest).size(), kStatusBlockSize);
}

// A model name of the longest length at the very end of the input waits for
// its end byte rather than reading past the input; raster lines that never
// get their print command are not kept without bound.
TEST(Engine, LongestAnnouncedNameAndEndlessLabelStayInBounds) {
  Printer p;
  Bytes announcement = {0x1B, 0x0D, '!', '1', 'A'};
  announcement.insert(announcement.end(), 64, 'N');
  p.send(announcement);
  EXPECT_EQ(p.engine.pendingBytes(), announcement.size());
  p.send({0x00});
  EXPECT_TRUE(p.logged(std::string("package for model \"") + std::string(64, 'N') + "\""));

  p.send(cat({{0x1B, 0x40}, pageHeader(1, 0), {0x4D, 0x00}}));
  const Bytes line = plainLine(0, 832);
  Bytes many;
  for (int i = 0; i < 4096; ++i) many.insert(many.end(), line.begin(), line.end());
  for (int i = 0; i < 80; ++i) p.send(many);
  EXPECT_LE(p.engine.pendingLines(), 131072);
  EXPECT_TRUE(p.logged("discarded"));
}

// The emulator and every other reader of the stream share one decoder, so a
// malformed raster job reads the same in both: the label prints what it holds,
// names what was wrong, and the stream stays in step (the status request
// after it is answered).
TEST(Engine, MalformedRasterReadsAsTheDecoderReadsIt) {
  struct Case {
    const char* name;
    Bytes bad;  // between a good first line and a good last line
    const char* problem;
  };
  Bytes longLine = {0x67, 0x00, 105};
  longLine.insert(longLine.end(), 105, 0xFF);
  const Case cases[] = {
      {"plain line longer than the head", cat({{0x4D, 0x00}, longLine, {0x4D, 0x02}}), "dots beyond the head"},
      {"run past the head", {0x67, 0x00, 0x04, 0x81, 0xAA, 0x81, 0xAA}, "overflows"},
      {"literal past its data", {0x67, 0x00, 0x02, 0x05, 0xF0}, "past the end"},
      {"unknown command", {0x1B, 0x69, 0x7F, 0x99, 0x98}, "unknown command"},
      {"unknown compression mode", {0x4D, 0x07}, "unknown compression mode 07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes job = cat({{0x1B, 0x40}, pageHeader(3, 0), {0x4D, 0x02}, packedRunLine(0x80), c.bad,
                           packedRunLine(0x01), {0x0C}});
    const auto decoded = printer::decodeStream(job);
    EXPECT_FALSE(decoded.ok);
    EXPECT_NE(decoded.error.find(c.problem), std::string::npos) << decoded.error;
    ASSERT_EQ(decoded.labels.size(), 1u);

    Printer p;
    EXPECT_EQ(p.send(cat({job, kStatusRequest}), 5).size(), kStatusBlockSize);
    ASSERT_EQ(p.labels.size(), 1u);
    const auto& printed = p.labels[0].label;
    EXPECT_EQ(printed.image.bits, decoded.labels[0].image.bits);
    EXPECT_EQ(printed.problems, decoded.labels[0].problems);
    EXPECT_TRUE(printed.image.dot(0, 0));
    EXPECT_TRUE(printed.image.dot(831, printed.image.height - 1));
    EXPECT_TRUE(p.logged(c.problem));
  }
}

TEST(Faults, ParsesSpecsAndRefusesBadOnes) {
  Faults f;
  std::string error;
  for (const char* faultText : {"no-answer=3", "short-answer", "split-answer=4", "split-gap=10", "other-model=0x33",
                           "not-sticky=Density,AdjustTear", "slow-line=9600", "stop-reading=100"})
    EXPECT_TRUE(addFault(f, faultText, &error)) << faultText << ": " << error;
  EXPECT_EQ(f.noAnswer, 3);
  EXPECT_EQ(f.shortAnswerBy, 1u);
  EXPECT_EQ(f.splitPieces, 4u);
  EXPECT_EQ(f.otherModelCode, 0x33);
  EXPECT_FALSE(f.settingSticks("AdjustTear"));
  EXPECT_TRUE(f.settingSticks("Quality"));
  EXPECT_EQ(f.stopReadingAfter, 100u);
  for (const char* faultText : {"no-answer=0", "split-answer=1", "not-sticky=Colour", "slow-line", "bogus", "other-model=300"})
    EXPECT_FALSE(addFault(f, faultText, &error)) << faultText;
}

}  // namespace
}  // namespace tessel::emulator
