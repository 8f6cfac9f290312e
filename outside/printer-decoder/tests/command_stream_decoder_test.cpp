#include "printer_decoder/command_stream_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessel::printer {
namespace {

using Bytes = std::vector<std::uint8_t>;

void add(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
}

Bytes mediaDefinition() {
  Bytes d(kMediaDefinitionSize);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i + 1);
  return d;
}

void printInformation(Bytes& b, int p1, int p2, int p3, int p4, std::uint32_t lines, int p9) {
  add(b, {0x1B, 0x69, 0x7A, p1, p2, p3, p4, static_cast<int>(lines & 0xFF), static_cast<int>((lines >> 8) & 0xFF),
          static_cast<int>((lines >> 16) & 0xFF), static_cast<int>(lines >> 24), p9, 0});
}

// Two labels: the first with a full header, a plain line, a compressed line
// and a blank line; the second with a short header and a fallback literal.
Bytes sampleStream() {
  Bytes b;
  add(b, {0x1B, 0x40, 0x1B, 0x69, 0x61, 0x01, 0x1B, 0x69, 0x55, 0x77, 0x01});
  const Bytes def = mediaDefinition();
  b.insert(b.end(), def.begin(), def.end());
  printInformation(b, 0x8E, 0x0B, 62, 29, 3, 0);
  add(b, {0x1B, 0x69, 0x4D, 0x40, 0x1B, 0x69, 0x64, 0x18, 0x01});
  add(b, {0x4D, 0x00, 0x67, 0x00, 0x68, 0x80});  // dot 0
  b.insert(b.end(), 103, 0);
  add(b, {0x4D, 0x02, 0x67, 0x00, 0x04, 0xFF, 0xFF, 0x9B, 0x00});  // FF FF, then 102 zeros
  add(b, {0x5A, 0x0C});
  add(b, {0x1B, 0x69, 0x61, 0x01});
  printInformation(b, 0x84, 0, 40, 0, 1, 1);
  add(b, {0x4D, 0x02, 0x67, 0x00, 0x69, 0x67});
  for (int i = 0; i < 104; ++i) b.push_back(static_cast<std::uint8_t>(i == 103 ? 0x01 : 0));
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
  EXPECT_EQ(a.header.feedDots, 0x118);
  EXPECT_EQ(a.printCommand, 0x0C);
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
  EXPECT_EQ(b.header.mediaDefinition, a.header.mediaDefinition) << "header state persists until replaced";
  EXPECT_EQ(b.printCommand, 0x1A);
  ASSERT_EQ(b.image.height, 1);
  EXPECT_TRUE(b.image.dot(831, 0));

  const MonoImage shown = printedView(b);
  EXPECT_TRUE(shown.dot(0, 0));
  EXPECT_FALSE(shown.dot(831, 0));
}

TEST(CommandStreamDecoder, PiecesOfAnySizeGiveTheSameLabels) {
  const Bytes stream = sampleStream();
  const auto whole = decodeStream(stream);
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
  Bytes shortPlain = {0x4D, 0x00, 0x67, 0x00, 0x03, 1, 2, 3, 0x0C};
  Bytes overflow = {0x4D, 0x02, 0x67, 0x00, 0x04, 0x81, 0x00, 0x81, 0x00, 0x0C};  // 2 x 128 bytes
  Bytes cut = {0x1B, 0x69, 0x7A, 0x80, 0x0A};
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

TEST(CommandStreamDecoder, LineLimitStopsAHugeLabel) {
  DecoderLimits limits;
  limits.maxLinesPerLabel = 3;
  CommandStreamDecoder d({}, limits);
  EXPECT_FALSE(d.feed(Bytes{0x4D, 0x02, 0x5A, 0x5A, 0x5A, 0x5A}));
  EXPECT_NE(d.error().find("more than 3"), std::string::npos);
}

TEST(CommandStreamDecoder, OtherCommandsGoToTheHandler) {
  // A made-up four-byte command 1B 69 53 n between two labels, delivered in
  // pieces so that the handler is also asked with too few bytes.
  std::vector<int> seen;
  CommandStreamDecoder d([&](std::span<const std::uint8_t> b) -> std::ptrdiff_t {
    if (b[0] != 0x1B) return -1;
    if (b.size() < 4) return 0;
    if (b[1] != 0x69 || b[2] != 0x53) return -1;
    seen.push_back(b[3]);
    return 4;
  });
  Bytes s = {0x4D, 0x02, 0x5A, 0x0C, 0x1B, 0x69, 0x53, 0x07, 0x5A, 0x0C};
  ASSERT_TRUE(d.feed(std::span(s).subspan(0, 6)));
  ASSERT_TRUE(d.feed(std::span(s).subspan(6)));
  ASSERT_TRUE(d.finish()) << d.error();
  EXPECT_EQ(seen, std::vector<int>{7});
  EXPECT_EQ(d.labels().size(), 2u);
  EXPECT_FALSE(d.feed(Bytes{0x33})) << "a byte the handler rejects is an error";
}

}  // namespace
}  // namespace tessel::printer
