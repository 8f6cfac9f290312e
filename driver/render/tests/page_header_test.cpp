/*
 * Tests how a page setup becomes the per-page header fields and bytes, how a media definition is
 * picked from a list, and the monitor job header's byte layout and parsing. Each field case builds
 * a setup from the fixture's continuous or die-cut paper, changes a few fields and compares what
 * pageHeaderFields computes. The byte tests check writePageHeader's output and the two offsets
 * that page output later patches in place.
 */
#include "driver/render/page_header.h"

#include <gtest/gtest.h>

#include "driver/render/monitor_job_header.h"
#include "render_fixture.h"

namespace tessel::render {
namespace {

using testing::continuousPaper;
using testing::dieCutPaper;
using testing::setupFor;

// The entry of a die-cut paper whose record is 152 mm wide and 102 mm long
// and flagged rotated: its width fields hold the record's length group.
void rotated152x102(PaperGeometry& p) {
  p.orientation = 2;
  p.recordWidth = 1524;
  p.recordWidthDots = 1218;
  p.recordLength = 1016;
  p.recordLengthDots = 812;
  // The entry's width fields carry the record's 102 mm length, and its length fields carry the 152
  // mm width. Sizes are in tenths of a millimetre, at about 8 dots per millimetre.
  p.width = 1016;
  p.widthDots = 812;
  p.length = 1524;
  p.lengthDots = 1218;
}

// The width cases expect 1041 tenths with flag 0x100 to round up to 105 and 1049 with flag 0x200
// to round down to 104. With no flag, 1045 rounds to the nearest value, 105.
TEST(PageHeader, PrintInformationModeAndFeed) {
  struct Case {
    const char* name;
    PageSetup setup;
    std::uint8_t p1, p2, p3, p4, mode;
    std::uint16_t feed;
  };
  auto make = [](PaperGeometry paper, auto&& change) {
    PageSetup s = setupFor(paper);
    change(s);
    return s;
  };
  // p1 to p4 are the header's validity, media type, width and length bytes, the sizes in
  // millimetres. Die-cut adds 0x08 to validity and has feed 0, and quality mode adds 0x40. The
  // mirror sets mode 0x80 unless a media class makes it 0x40. The along adjustment comes off the
  // 24-dot feed, 24 - 8 = 16, and the feed stops at 0.
  const Case cases[] = {
      {"continuous", make(continuousPaper(), [](PageSetup&) {}), 0x86, 0x0A, 104, 0, 0x00, 24},
      {"die-cut", make(dieCutPaper(), [](PageSetup&) {}), 0x8E, 0x0B, 62, 29, 0x00, 0},
      {"quality", make(dieCutPaper(), [](PageSetup& s) { s.job.qualityMode = 1; }), 0xCE, 0x0B, 62, 29, 0x00, 0},
      {"printer-held media",
       make(dieCutPaper(), [](PageSetup& s) { s.job.qualityMode = 1; s.job.printerHeldMedia = 1; }), 0xC0, 0x0B,
       62, 29, 0x00, 0},
      {"other media kind", make(continuousPaper(), [](PageSetup& s) { s.paper.mediaKind = 5; }), 0x84, 0, 104, 0,
       0x00, 24},
      {"kind bits outside the mask", make(continuousPaper(), [](PageSetup& s) { s.paper.mediaKind = 0x00CA; }),
       0x86, 0x0A, 104, 0, 0x00, 24},
      {"mirror", make(continuousPaper(), [](PageSetup& s) { s.job.mirror = 1; }), 0x86, 0x0A, 104, 0, 0x80, 24},
      {"media class hides mirror",
       make(continuousPaper(), [](PageSetup& s) { s.job.mirror = 1; s.job.mediaClass = 1; }), 0x86, 0x0A, 104, 0,
       0x40, 24},
      {"along adjustment shortens the feed",
       make(continuousPaper(), [](PageSetup& s) { s.paper.alongAdjustment = 8; }), 0x86, 0x0A, 104, 0, 0x00, 16},
      {"along adjustment replaces the die-cut 0",
       make(dieCutPaper(),
            [](PageSetup& s) {
              // As loaded: the length grew by 2 x 8 dots.
              s.paper.alongAdjustment = 8;
              // The length of 310 tenths, less 10 for the 8-dot adjustment at each end, leaves
              // 290, so P4 stays 29.
              s.paper.lengthDots = s.paper.recordLengthDots = 248;
              s.paper.length = s.paper.recordLength = 310;
            }),
       0x8E, 0x0B, 62, 29, 0x00, 16},
      {"feed never below 0", make(continuousPaper(), [](PageSetup& s) { s.paper.alongAdjustment = 40; }), 0x86, 0x0A,
       104, 0, 0x00, 0},
      {"width rounded up", make(continuousPaper(), [](PageSetup& s) { s.widthPaper.width = 1041; s.widthPaper.recordFlags = 0x100; }),
       0x86, 0x0A, 105, 0, 0x00, 24},
      {"width rounded down", make(continuousPaper(), [](PageSetup& s) { s.widthPaper.width = 1049; s.widthPaper.recordFlags = 0x200; }),
       0x86, 0x0A, 104, 0, 0x00, 24},
      {"width rounded to nearest", make(continuousPaper(), [](PageSetup& s) { s.widthPaper.width = 1045; }), 0x86,
       0x0A, 105, 0, 0x00, 24},
      {"across adjustment taken back out of the width",
       make(continuousPaper(),
            [](PageSetup& s) {
              // 8 dots on each side are 16 dots or 2 mm, so 1060 tenths minus 20 gives back 104
              // mm.
              s.widthPaper.acrossAdjustment = 8;
              s.widthPaper.widthDots = s.widthPaper.recordWidthDots = 848;
              s.widthPaper.width = s.widthPaper.recordWidth = 1060;
            }),
       0x86, 0x0A, 104, 0, 0x00, 24},
      // A paper 152 mm x 102 mm that lies rotated: 102 mm across the head and
      // 152 mm along the feed, as its media definition says.
      {"rotated paper as it lies", make(dieCutPaper(), [](PageSetup& s) { rotated152x102(s.paper); rotated152x102(s.widthPaper); }),
       0x8E, 0x0B, 102, 152, 0x00, 0},
      {"rotated paper with adjustments",
       make(dieCutPaper(),
            [](PageSetup& s) {
              for (PaperGeometry* p : {&s.paper, &s.widthPaper}) {
                rotated152x102(*p);
                // As loaded: 8 dots more on each side of both groups.
                p->acrossAdjustment = p->alongAdjustment = 8;
                // 828 dots and 1036 tenths are the rotated 812 and 1016 plus 16 dots and 2 mm. The
                // header still expects 102 × 152.
                p->recordWidthDots = p->lengthDots = 1234;
                p->recordWidth = p->length = 1544;
                p->recordLengthDots = p->widthDots = 828;
                p->recordLength = p->width = 1036;
              }
            }),
       0x8E, 0x0B, 102, 152, 0x00, 16},
  };
  for (const auto& c : cases) {
    const auto f = pageHeaderFields(c.setup, std::nullopt);
    EXPECT_EQ(f.validity, c.p1) << c.name;
    EXPECT_EQ(f.mediaType, c.p2) << c.name;
    EXPECT_EQ(f.widthMm, c.p3) << c.name;
    EXPECT_EQ(f.lengthMm, c.p4) << c.name;
    EXPECT_EQ(f.mode, c.mode) << c.name;
    EXPECT_EQ(f.feedDots, c.feed) << c.name;
  }
}

TEST(PageHeader, BytesWithAndWithoutMediaDefinition) {
  const auto f = pageHeaderFields(setupFor(continuousPaper()), std::nullopt);
  std::vector<std::uint8_t> out(200);
  // The raster count 0x01020304 lands low byte first at offset 11, and the continuation argument 1
  // lands at offset 15.
  ASSERT_EQ(writePageHeader(f, 0x01020304, 1, out), kPageHeaderSize);
  out.resize(kPageHeaderSize);
  const std::vector<std::uint8_t> expected = {0x1B, 0x69, 0x61, 0x01, 0x1B, 0x69, 0x7A, 0x86, 0x0A, 104, 0,
                                              0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x1B, 0x69, 0x4D, 0x00, 0x1B,
                                              0x69, 0x64, 24, 0};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(f.rasterCountOffset(), 11u);
  EXPECT_EQ(f.continuationOffset(), 15u);

  MediaDefinition def{};
  for (std::size_t i = 0; i < def.size(); ++i) def[i] = static_cast<std::uint8_t>(0x80 + i);
  const auto g = pageHeaderFields(setupFor(continuousPaper()), def);
  std::vector<std::uint8_t> withMedia(200);
  ASSERT_EQ(writePageHeader(g, 7, 0, withMedia), kPageHeaderWithMediaSize);
  // With a definition, a five-byte command sits at offset 4 and definition byte i follows at 9 +
  // i. Byte 126 therefore lands at 135, and the next command starts at 136.
  EXPECT_EQ(std::vector<std::uint8_t>(withMedia.begin() + 4, withMedia.begin() + 9),
            (std::vector<std::uint8_t>{0x1B, 0x69, 0x55, 0x77, 0x01}));
  EXPECT_EQ(withMedia[9], 0x80);
  EXPECT_EQ(withMedia[135], static_cast<std::uint8_t>(0x80 + 126));
  EXPECT_EQ(withMedia[g.rasterCountOffset()], 7);
  EXPECT_EQ(withMedia[g.continuationOffset()], 0);
  EXPECT_EQ(withMedia[136], 0x1B);
}

TEST(PageHeader, MediaDefinitionChoice) {
  auto blob = [](int code, std::uint8_t first, std::size_t size = kMediaDefinitionSize) {
    std::vector<std::uint8_t> b(size, 0x11);
    b[0] = first;
    if (size > 22) {
      b[21] = static_cast<std::uint8_t>(code);
      b[22] = static_cast<std::uint8_t>(code >> 8);
    }
    return b;
  };
  // blob stores its code low byte first at bytes 21 and 22. The list mixes a short 301 blob, a 366
  // blob starting with 0 and two full 301 blobs, so the test pins down which one find returns.
  const MediaDefinitionList list({blob(301, 1, 126), blob(366, 0), blob(301, 2), blob(301, 3), blob(400, 4)});
  ASSERT_TRUE(list.find(301));
  EXPECT_EQ((*list.find(301))[0], 2) << "a blob of the wrong size is skipped, then the first match wins";
  EXPECT_FALSE(list.find(366)) << "a first byte of 0 marks an unusable definition";
  EXPECT_FALSE(list.find(999));

  // With the flag false the third code is used. With it true, the first present of the first two
  // is used, and otherwise the third.
  EXPECT_EQ(mediaDefinitionPaper(false, 301, 302, 366), 366);
  EXPECT_EQ(mediaDefinitionPaper(true, 301, 302, 366), 301);
  EXPECT_EQ(mediaDefinitionPaper(true, std::nullopt, 302, 366), 302);
  EXPECT_EQ(mediaDefinitionPaper(true, std::nullopt, std::nullopt, 366), 366);
}

TEST(MonitorJobHeader, LayoutAndParse) {
  PageSetup s = setupFor(dieCutPaper());
  s.job.copies = 3;
  s.job.collate = 1;
  s.job.reverseOrder = 1;
  s.job.unit = 1;
  const auto bytes = MonitorJobHeader::forPage(s).toBytes();
  // The header is 58 bytes, the count held in byte 0, with little-endian fields such as copies 3
  // at offset 12. From offset 16 comes a UTF-16 string, one character every two bytes, followed by
  // its zero terminator.
  EXPECT_EQ(bytes[0], 58);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[8] | bytes[9] << 8, 301);
  EXPECT_EQ(bytes[10], 1);
  EXPECT_EQ(bytes[11], 1);
  EXPECT_EQ(bytes[12] | bytes[13] << 8, 3);
  EXPECT_EQ(bytes[14], 1);
  EXPECT_EQ(bytes[15], 1);
  EXPECT_EQ(bytes[16], 'Q');
  EXPECT_EQ(bytes[17], 0);
  EXPECT_EQ(bytes[26], 'r');
  EXPECT_EQ(bytes[28], '.');
  EXPECT_EQ(bytes[36], 0) << "terminator and padding";
  // The last three bytes repeat the die-cut width, media type and length of the page header
  // fields.
  EXPECT_EQ(bytes[55], 62);
  EXPECT_EQ(bytes[56], 0x0B);
  EXPECT_EQ(bytes[57], 29);
  const auto parsed = MonitorJobHeader::parse(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->copies, 3);
  EXPECT_EQ(parsed->renderer, u"QMV73r.dll");

  PageSetup other = setupFor(continuousPaper());
  other.paper.mediaKind = 2;
  EXPECT_EQ(MonitorJobHeader::forPage(other).toBytes()[56], 1) << "media type 0 is stored as 1";
  EXPECT_FALSE(MonitorJobHeader::parse(std::span(bytes).first(57)));
}

}  // namespace
}  // namespace tessel::render
