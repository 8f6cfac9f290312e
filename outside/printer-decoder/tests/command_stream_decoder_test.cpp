/*
 * Tests the command stream decoder against hand-built printer streams. Small helpers put together
 * escape commands and raster lines byte by byte. The tests check the decoded label headers and
 * images, that split input decodes the same as whole input, and the error text and offset for bad
 * input. They also check the per-label line limit, the events a listener receives and their order,
 * records the host takes itself, and the dropping of an unfinished command on idle.
 */
#include "printer_decoder/command_stream_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessel::printer {
namespace {

using Bytes = std::vector<std::uint8_t>;

void add(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
}

// Byte i holds i+1, so the test can tell both ends of the block apart: index 0 holds 1 and index
// 126 holds 127.
Bytes mediaDefinition() {
  Bytes d(kMediaDefinitionSize);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i + 1);
  return d;
}

void printInformation(Bytes& b, int p1, int p2, int p3, int p4, std::uint32_t lines, int p9) {
  // ESC i z takes four single-byte values, the line count as four little-endian bytes (3 is 03 00
  // 00 00), p9 and a trailing zero.
  add(b, {0x1B, 0x69, 0x7A, p1, p2, p3, p4, static_cast<int>(lines & 0xFF), static_cast<int>((lines >> 8) & 0xFF),
          static_cast<int>((lines >> 16) & 0xFF), static_cast<int>(lines >> 24), p9, 0});
}

// Two labels: the first with a full header, a plain line, a compressed line
// and a blank line; the second with a short header and a fallback literal.
Bytes sampleStream() {
  Bytes b;
  // ESC @ is the one initialise that the test counts. ESC i a 01 sets command mode 1, and ESC i U
  // 77 01 is followed by the media definition block.
  add(b, {0x1B, 0x40, 0x1B, 0x69, 0x61, 0x01, 0x1B, 0x69, 0x55, 0x77, 0x01});
  const Bytes def = mediaDefinition();
  b.insert(b.end(), def.begin(), def.end());
  // The test reads these back as validity 0x8E, media type 0x0B, 62 mm wide, 29 mm long, 3 raster
  // lines and continuation 0.
  printInformation(b, 0x8E, 0x0B, 62, 29, 3, 0);
  // ESC i M 40 gives modeSettings 0x40. ESC i d 18 01 gives feedDots 0x18 + 0x01*256 = 0x118.
  add(b, {0x1B, 0x69, 0x4D, 0x40, 0x1B, 0x69, 0x64, 0x18, 0x01});
  // Compression is off (4D 00), so g 00 68 carries a plain line of 0x68 = 104 bytes. Its first
  // byte 0x80 sets only the leftmost dot.
  add(b, {0x4D, 0x00, 0x67, 0x00, 0x68, 0x80});  // dot 0
  b.insert(b.end(), 103, 0);
  // Under compression mode 02, header FF (-1) repeats FF twice, which is 16 dots, and 9B (-101)
  // repeats 00 102 times, making 104 bytes.
  add(b, {0x4D, 0x02, 0x67, 0x00, 0x04, 0xFF, 0xFF, 0x9B, 0x00});  // FF FF, then 102 zeros
  // 5A is a blank line and 0C prints, closing the first label with three lines.
  add(b, {0x5A, 0x0C});
  // The second label repeats only the command mode. The test expects its media definition to be
  // absent, not carried over from the first label.
  add(b, {0x1B, 0x69, 0x61, 0x01});
  printInformation(b, 0x84, 0, 40, 0, 1, 1);
  // The length 0x69 = 105 is the literal header 0x67 (103, so 104 bytes) plus the 104 bytes of the
  // line. The last byte, 0x01, sets dot 831.
  add(b, {0x4D, 0x02, 0x67, 0x00, 0x69, 0x67});
  for (int i = 0; i < 104; ++i) b.push_back(static_cast<std::uint8_t>(i == 103 ? 0x01 : 0));
  // 1A is the second label's print command, which the test checks.
  b.push_back(0x1A);
  return b;
}

TEST(CommandStreamDecoder, ReadsHeadersLinesAndPrintCommands) {
  const auto s = decodeStream(sampleStream());
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.initialiseCount, 1);
  ASSERT_EQ(s.labels.size(), 2u);

  const auto& a = s.labels[0];
  EXPECT_TRUE(a.ownHeader);
  EXPECT_EQ(a.header.commandMode, 1);
  ASSERT_TRUE(a.header.mediaDefinition);
  EXPECT_EQ((*a.header.mediaDefinition)[0], 1);
  EXPECT_EQ((*a.header.mediaDefinition)[126], 127);
  ASSERT_TRUE(a.header.printInformation);
  EXPECT_EQ(a.header.printInformation->validity, 0x8E);
  EXPECT_EQ(a.header.printInformation->mediaType, 0x0B);
  EXPECT_EQ(a.header.printInformation->widthMm, 62);
  EXPECT_EQ(a.header.printInformation->lengthMm, 29);
  EXPECT_EQ(a.header.printInformation->rasterLines, 3u);
  EXPECT_EQ(a.header.printInformation->continuation, 0);
  EXPECT_EQ(a.header.modeSettings, 0x40);
  // 0x118 comes from the little-endian pair 18 01 of ESC i d.
  EXPECT_EQ(a.header.feedDots, 0x118);
  EXPECT_EQ(a.printCommand, 0x0C);
  // Only the packbits line counts as compressed; the plain line under mode 00 does not count, and
  // the 5A line counts as blank.
  EXPECT_EQ(a.blankLines, 1);
  EXPECT_EQ(a.compressedLines, 1);
  ASSERT_EQ(a.image.height, 3);
  EXPECT_TRUE(a.image.dot(0, 0));
  EXPECT_FALSE(a.image.dot(1, 0));
  for (int x = 0; x < 16; ++x) EXPECT_TRUE(a.image.dot(x, 1)) << x;
  EXPECT_FALSE(a.image.dot(16, 1));
  for (int x = 0; x < kHeadDots; ++x) ASSERT_FALSE(a.image.dot(x, 2));

  const auto& b = s.labels[1];
  EXPECT_TRUE(b.ownHeader);
  EXPECT_EQ(b.header.printInformation->continuation, 1);
  EXPECT_FALSE(b.header.mediaDefinition) << "a page header starts afresh";
  EXPECT_EQ(b.header.commandMode, 1);
  EXPECT_EQ(b.printCommand, 0x1A);
  ASSERT_EQ(b.image.height, 1);
  EXPECT_TRUE(b.image.dot(831, 0));

  // printedView mirrors the line, so dot 831 in the raster shows at column 0.
  const MonoImage shown = printedView(b);
  EXPECT_TRUE(shown.dot(0, 0));
  EXPECT_FALSE(shown.dot(831, 0));
}

TEST(CommandStreamDecoder, PiecesOfAnySizeGiveTheSameLabels) {
  const Bytes stream = sampleStream();
  const auto whole = decodeStream(stream);
  // A piece size of 1 splits every command. A size of 131 cuts partway through the 127-byte media
  // definition block.
  for (std::size_t piece : {1u, 2u, 7u, 131u}) {
    CommandStreamDecoder d;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      ASSERT_TRUE(d.feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at))));
    }
    ASSERT_TRUE(d.finish()) << d.error();
    ASSERT_EQ(d.labels().size(), whole.labels.size());
    for (std::size_t i = 0; i < whole.labels.size(); ++i) {
      EXPECT_EQ(d.labels()[i].image.bits, whole.labels[i].image.bits) << "piece " << piece;
      EXPECT_EQ(d.labels()[i].header.printInformation->rasterLines,
                whole.labels[i].header.printInformation->rasterLines);
    }
  }
}

TEST(CommandStreamDecoder, MalformedStreamsFailWithAReason) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // The plain line holds 3 bytes where a raster line needs 104.
  Bytes shortPlain = {0x4D, 0x00, 0x67, 0x00, 0x03, 1, 2, 3, 0x0C};
  // 81 is -127, a repeat of 128 bytes; twice that is 256 bytes for a 104-byte line.
  Bytes overflow = {0x4D, 0x02, 0x67, 0x00, 0x04, 0x81, 0x00, 0x81, 0x00, 0x0C};  // 2 x 128 bytes
  // ESC i z with two of its parameters, then the stream ends.
  Bytes cut = {0x1B, 0x69, 0x7A, 0x80, 0x0A};
  // Two blank lines that no print command ever closes.
  Bytes unprinted = {0x4D, 0x02, 0x5A, 0x5A};
  const Case cases[] = {
      {"compression mode", {0x4D, 0x05}, "unknown compression mode 05"},
      {"blank without compression", {0x4D, 0x00, 0x5A}, "while compression is off"},
      {"plain line length", shortPlain, "of 3 bytes"},
      {"packbits overflow", overflow, "overflows"},
      {"packbits short", {0x4D, 0x02, 0x67, 0x00, 0x02, 0xFE, 0x00, 0x0C}, "fewer bytes"},
      {"length high byte", {0x67, 0x01, 0x00}, "high byte 01"},
      {"unknown command", {0x0C, 0x33, 0x44}, "unknown command beginning 33 44"},
      {"cut command", cut, "ends inside a command"},
      {"never printed", unprinted, "2 raster lines"},
  };
  for (const auto& c : cases) {
    const auto s = decodeStream(c.bytes);
    EXPECT_FALSE(s.ok) << c.name;
    EXPECT_NE(s.error.find(c.reason), std::string::npos) << c.name << ": " << s.error;
  }
  // The offset names the command that failed.
  const auto s = decodeStream(Bytes{0x1B, 0x40, 0x4D, 0x09});
  EXPECT_EQ(s.errorOffset, 2u);
}

TEST(CommandStreamDecoder, LineLimitDropsTheRestOfAHugeLabel) {
  DecoderLimits limits;
  limits.maxLinesPerLabel = 3;
  CommandStreamDecoder d(limits);
  // Five blank lines against a limit of 3. The label keeps its first three lines, and the excess
  // is reported once, not once per dropped line.
  EXPECT_FALSE(d.feed(Bytes{0x4D, 0x02, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x0C}));
  EXPECT_NE(d.error().find("more than 3"), std::string::npos);
  EXPECT_EQ(d.problemCount(), 1u) << "reported once per label";
  ASSERT_EQ(d.labels().size(), 1u);
  EXPECT_EQ(d.labels()[0].image.height, 3);
  EXPECT_EQ(d.labels()[0].problems.size(), 1u);
}

// The printer's other commands reach the listener with their values, in
// stream order with the labels, whatever pieces the bytes come in; unknown
// bytes are skipped and reported, and reading goes on.
TEST(CommandStreamDecoder, OtherCommandsGoToTheListener) {
  struct Recorder : CommandListener {
    std::vector<std::string> seen;
    // Each command is flattened to kind:id:sub:value:data, with the adjustment after it when there
    // is one, so the whole sequence compares as strings.
    void command(const Command& c) override {
      std::string s = std::to_string(static_cast<int>(c.kind)) + ":" + std::to_string(c.id) + ":" +
                      std::to_string(c.sub) + ":" + std::to_string(c.value) + ":" + std::string(c.data.begin(), c.data.end());
      if (c.adjustment) s.append(":").append(std::to_string(*c.adjustment));
      seen.push_back(s);
    }
    void label(DecodedLabel&& l) override { seen.push_back("label " + std::to_string(l.image.height)); }
    void problem(const Problem& p) override { seen.push_back("problem " + p.message); }
  };
  auto line = [](CommandKind k, int id, int sub, int value, const std::string& data) {
    return std::to_string(static_cast<int>(k)) + ":" + std::to_string(id) + ":" + std::to_string(sub) + ":" +
           std::to_string(value) + ":" + data;
  };
  // F6 read as a signed byte is -10, and the text "-0012" of the adjustment comes out as -12.
  Bytes s = {0x1B, 0x69, 0x53,                                     // status request
             0x1B, 0x69, 0x55, 0x61, 0x00, 0x07,                   // user setting 61 := 7
             0x1B, 0x69, 0x58, 0x65, 0x31, 0x01, 0x00,             // extended query 65
             0x1B, 0x69, 0x58, 0x77, 0x32, 0x05, 0x00, '-', '0', '0', '1', '2',  // length adjustment -12
             0x33,                                                 // an unknown byte
             0x4D, 0x02, 0x5A, 0x0C,                               // a label of one blank line
             0x1B, 0x69, 0x58, 0x42, 0x32, 0x01, 0x00, 0x01, 0x02, 'A', 'B',  // Bluetooth device name "AB"
             0x1B, 0x69, 0x55, 0x6A, 0x01, 0x00, 0x01, 0xF6};      // tear-off slot 1 := -10
  const std::vector<std::string> expected = {
      line(CommandKind::StatusRequest, 0, 0, 0, ""),
      line(CommandKind::UserSetting, 0x61, 0, 7, ""),
      line(CommandKind::ExtendedQuery, 0x65, 0, 0, ""),
      line(CommandKind::AdjustmentSetting, 0x77, 0, 0, "-0012") + ":-12",
      "problem unknown command beginning 33 (1 byte skipped)",
      line(CommandKind::CompressionMode, 0, 0, 2, ""),
      "label 1",
      line(CommandKind::BluetoothSetting, 0x42, 1, 0, "AB"),
      line(CommandKind::TearOffSetting, 0, 1, -10, ""),
  };
  // Single bytes, five-byte pieces and the whole stream must produce the same events in the same
  // order.
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, s.size()}) {
    Recorder r;
    CommandStreamDecoder d(&r);
    for (std::size_t at = 0; at < s.size(); at += piece) d.feed(std::span(s).subspan(at, std::min(piece, s.size() - at)));
    // finish reports failure because a problem was seen, even though every command after the
    // unknown byte was still read.
    EXPECT_FALSE(d.finish()) << "the unknown byte is a problem";
    EXPECT_EQ(r.seen, expected) << "piece " << piece;
    EXPECT_TRUE(d.labels().empty()) << "labels went to the listener";
  }
}

// A record of the host's own between commands (here six bytes from 3A) is
// the listener's to take, also when it arrives in pieces; anything else the
// printer does not know stays a problem.
TEST(CommandStreamDecoder, ForeignRecordsAreTheListenersToTake) {
  struct Taker : CommandListener {
    int records = 0, labels = 0;
    void label(DecodedLabel&&) override { ++labels; }
    // -1 declines the bytes, 0 asks for more of them, and a positive count takes that many.
    std::ptrdiff_t foreign(std::span<const std::uint8_t> b) override {
      if (b[0] != 0x3A) return -1;
      if (b.size() < 6) return 0;
      ++records;
      return 6;
    }
  } taker;
  CommandStreamDecoder d(&taker);
  const Bytes s = {0x3A, 1, 2, 3, 4, 5, 0x4D, 0x02, 0x5A, 0x0C, 0x3A, 9, 9, 9, 9, 9, 0x5A, 0x0C};
  // Four-byte pieces split each six-byte record, so the decoder must offer the listener the
  // growing pending bytes until it takes them.
  for (std::size_t at = 0; at < s.size(); at += 4) d.feed(std::span(s).subspan(at, std::min<std::size_t>(4, s.size() - at)));
  EXPECT_TRUE(d.finish()) << d.error();
  EXPECT_EQ(taker.records, 2);
  EXPECT_EQ(taker.labels, 2);
  // 0x3B is neither a record the listener takes nor a printer command, so feed fails.
  EXPECT_FALSE(d.feed(Bytes{0x3B}));
}

// A pause inside a command drops it; what follows reads afresh.
TEST(CommandStreamDecoder, IdleDropsAnIncompleteCommand) {
  CommandStreamDecoder d;
  // 4D 02 and one blank line complete; g 00 68 announces 104 bytes but only 01 follows, so those 4
  // bytes stay pending.
  d.feed(Bytes{0x4D, 0x02, 0x5A, 0x67, 0x00, 0x68, 0x01});
  EXPECT_EQ(d.pendingBytes(), 4u);
  d.idle();
  EXPECT_EQ(d.pendingBytes(), 0u);
  EXPECT_NE(d.error().find("paused inside a command"), std::string::npos);
  // 0C then closes the label that was open before the pause.
  d.feed(Bytes{0x0C});
  ASSERT_EQ(d.labels().size(), 1u);
  EXPECT_EQ(d.labels()[0].image.height, 1) << "the unfinished label keeps its complete lines";
}

}  // namespace
}  // namespace tessel::printer
