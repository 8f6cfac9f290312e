#include <gtest/gtest.h>

#include "fixtures.h"
#include "lx3_file.h"
#include "platform/file_time.h"
#include "template_lx3.h"

namespace tessel::tmplconv {
namespace {

using testing::paperDataFile;
using testing::paperRecord;

// Paper 1: 620 tenths of a millimetre wide (4955 dots), printable 4907 dots
// (margin 24), printable band 400 dots.
LibraryState stateWithPaper() {
  LibraryState s;
  s.papers.merge(paperDataFile({paperRecord(1, 620, 400, 4907, 0x11), paperRecord(2, 620, 400, 4907, 0x22)}));
  return s;
}

const char* kOneText =
    "[Template]\nPrinterID=9265\nPaperID=1\nUnit=203\nSize=400,0\nTextNum=1\nTitle=Hi\n"
    "[Text1]\nRect=100,10,500,60\nFont=Helsinki,0,0,0,0,0,20,0\nText=A\nObjectName=T1\n";

TEST(Lx3Writer, OneTextTemplateToTheByte) {
  testing::TempDir dir;
  const auto path = dir / "label.tmf";
  testing::writeText(path, kOneText);
  const LibraryState s = stateWithPaper();
  const auto result = convertTemplate(TemplateReader::open(path), s);
  ASSERT_EQ(result.error, 0);
  EXPECT_FALSE(result.warning);

  const platform::FileTime written = *platform::fileLastWriteTime(path);
  ByteWriter w;
  // File header.
  w.u8(0x90);
  w.u8(0x80);
  w.text("710");
  w.u8(0);
  w.u16(0x0100);
  w.zeros(6);
  w.u16(0);  // checksum, below
  w.u32(396 - 128);
  w.u64(written);
  w.u32(0);
  w.fixedText("label", 16);
  w.zeros(80);
  // Section directory: stream, table, image store, title.
  w.u32(26);
  w.u32(12 + 72);
  w.u32(0);
  w.u32(4);
  w.u16(0);
  w.u16(0);
  // Object stream.
  for (std::uint16_t u : {0xF021, 0, 0, 0, 0xF022, 0xF010, 20, 7, 0x11, 0, 20, 0xF011, 0x1441}) w.u16(u);
  // Object table: paper 1, length 501 + 100 - 48 = 553 dots, one record.
  for (std::uint16_t u : {1, 553, 0, 1, 0, 0}) w.u16(u);
  for (std::uint16_t u : {100 - 24, 50, 401 - 60, 400}) w.u16(u);
  w.u16('T');
  w.u16('1');
  for (int i = 0; i < 18; ++i) w.u16(0x20);
  w.u16(0xFFFF);  // no database column
  w.u16(0x0100);  // anchor 1
  w.u32(0);
  w.u16(1);  // rank
  w.u16(0);
  w.zeros(12);
  // Title block, paper record, local time.
  w.u16(0x48);
  w.u16(0x69);
  w.bytes(paperRecord(1, 620, 400, 4907, 0x11).bytes);
  w.u64(platform::utcToLocalFileTime(written));
  auto expected = w.take();
  storeU16(expected, 14, lx3Checksum(expected));
  EXPECT_EQ(result.bytes, expected);
}

TEST(Lx3Writer, RefusesEmptyTemplatesAndOtherPrinters) {
  const LibraryState s;
  const auto empty = convertTemplate(TemplateReader("[Template]\nPrinterID=9265\n", "/t/a.tmf"), s);
  EXPECT_EQ(empty.error, 6);
  EXPECT_FALSE(empty.created);
  const auto other = convertTemplate(TemplateReader("[Template]\nPrinterID=9266\nTextNum=1\n", "/t/a.tmf"), s);
  EXPECT_EQ(other.error, 11);
  EXPECT_FALSE(other.created);
  const auto lower = convertTemplate(TemplateReader("[Template]\nPrinterID=9265\nTextNum=-1\n", "/t/a.tmf"), s);
  EXPECT_TRUE(lower.created);  // a count that is not 0 goes ahead
}

struct Parsed {
  std::vector<std::uint8_t> bytes;
  std::size_t table = 0, title = 0, images = 0, paper = 0;
  std::uint16_t u16(std::size_t at) const { return loadU16(bytes, at); }
  std::uint16_t record(std::size_t k, std::size_t field) const { return u16(table + 12 + k * 72 + field); }
};

Parsed convert(const std::string& text, const LibraryState& s, const std::filesystem::path& path = "/t/x.tmf") {
  Parsed p;
  auto r = convertTemplate(TemplateReader(text, path), s);
  p.bytes = std::move(r.bytes);
  const std::uint32_t s1 = loadU32(p.bytes, 128), s2 = loadU32(p.bytes, 132), s4 = loadU32(p.bytes, 136),
                      s3 = loadU32(p.bytes, 140);
  p.table = 148 + s1;
  p.title = p.table + s2;
  p.images = p.title + s3;
  p.paper = p.images + s4;
  return p;
}

TEST(Lx3Writer, PaperLookupMarginAndClipping) {
  const LibraryState s = stateWithPaper();
  // Paper 9 is unknown: margin 24, clip band 0 (top 200, bottom 201), the first entry as paper record.
  const auto p = convert(
      "[Template]\nPrinterID=9265\nPaperID=9\nUnit=203\nSize=400,1000\nTextNum=2\n"
      "[Text1]\nRect=100,150,300,250\n[Text2]\nRect=100,0,300,50\n",
      s);
  EXPECT_EQ(p.bytes[p.paper + 125], 0x11);
  EXPECT_EQ(p.u16(p.table + 2), 1000 - 48);  // label length dots(L) - 2 x margin
  // Text1 crosses the clip band: clipped to y 200..201.
  EXPECT_EQ(p.record(0, 0), 76);
  EXPECT_EQ(p.record(0, 2), 1);
  EXPECT_EQ(p.record(0, 4), 0);
  EXPECT_EQ(p.record(0, 6), 200);
  // Text2 lies outside: x 0, height 0, distance dots(clip bottom), length 0.
  EXPECT_EQ(p.record(1, 0), 0);
  EXPECT_EQ(p.record(1, 2), 0);
  EXPECT_EQ(p.record(1, 4), 201);
  EXPECT_EQ(p.record(1, 6), 0);

  const auto none = convert("[Template]\nPrinterID=9265\nTextNum=1\n", LibraryState());
  EXPECT_EQ(none.bytes[none.paper], 2);  // preset record of an empty table
  EXPECT_EQ(none.bytes[none.paper + 76], ' ');
  EXPECT_EQ(none.bytes.size() % 2, 0u);
}

TEST(Lx3Writer, RanksAnchorsNamesAndNumbering) {
  const auto p = convert(
      "[Template]\nPrinterID=9265\nPaperID=1\nUnit=203\nSize=400,0\nTextNum=3\nBarcodeNum=1\n"
      "[Text1]\nObjectName=Third3\nAlignment=1\nVerticalAlignment=1\n"
      "[Text2]\nObjectName=NoDigits\nAlignment=2\nVerticalAlignment=7\n"
      "[Text3]\nObjectName=First0001\nText=n{{Num,1,1,001,x}}\n"
      "[Barcode1]\nObjectName=" + std::string(25, 'B') + "1\nAnchor=0x1205\nProtocol=1\nData=1\n",
      stateWithPaper());
  EXPECT_EQ(p.record(0, 56), 2);  // key 3
  EXPECT_EQ(p.record(1, 56), 3);  // no key: 0xFFFF, before the barcode by order
  EXPECT_EQ(p.record(2, 56), 1);  // key 1
  EXPECT_EQ(p.record(3, 56), 4);  // name cut to 19 bytes: no trailing digit
  EXPECT_EQ(p.record(0, 50), 9 << 8);
  EXPECT_EQ(p.record(1, 50), 8 << 8);
  EXPECT_EQ(p.record(3, 50), 0 << 8);  // "0x1205" reads as decimal 0
  EXPECT_EQ(p.record(2, 58), 1);
  EXPECT_EQ(p.record(0, 58), 0);
  EXPECT_EQ(p.record(3, 8 + 2 * 19), 'B');  // names keep 20 bytes in the record
  EXPECT_EQ(objectRanks({5, 0xFFFF, 5, 1}), (std::vector<std::uint16_t>{2, 4, 3, 1}));
}

TEST(Lx3Writer, DatabaseColumnsAndTheirErrors) {
  testing::TempDir dir;
  testing::writeText(dir / "db.csv", "Name,\"Pri,ce\"\r\nApple,100\r\n");
  const std::string head = "[Template]\nPrinterID=9265\nTextNum=3\nDatabaseFile=";
  const std::string objects = "\n[Text1]\nFieldName=Pri,ce\n[Text2]\nFieldName=Other\n[Text3]\nFieldName=\n";
  const LibraryState s;
  auto r = convertTemplate(TemplateReader(head + "db.csv" + objects, dir / "t.tmf"), s);
  EXPECT_EQ(r.error, 0);
  Parsed p = convert(head + "db.csv" + objects, s, dir / "t.tmf");
  EXPECT_EQ(p.record(0, 48), 1);
  EXPECT_EQ(p.record(1, 48), 0xFFFF);
  EXPECT_EQ(p.record(2, 48), 0xFFFF);

  r = convertTemplate(TemplateReader(head + "missing.csv" + objects, dir / "t.tmf"), s);
  EXPECT_EQ(r.error, 1);  // the file is complete all the same
  EXPECT_TRUE(r.created);
}

TEST(Lx3Writer, MoreThanAThousandObjects) {
  const auto r = convertTemplate(TemplateReader("[Template]\nPrinterID=9265\nTextNum=1001\n", "/t/x.tmf"), LibraryState());
  EXPECT_EQ(r.error, 8);
  const std::uint32_t s1 = loadU32(r.bytes, 128);
  EXPECT_EQ(loadU16(r.bytes, 148 + s1 + 6), 1001);
}

TEST(Lx3Writer, FinishingHeaderNames) {
  testing::TempDir dir;
  const auto source = dir / "abcdefghijklmnopqrst";  // 20 bytes, no dot
  testing::writeText(source, "[Template]\nDatabaseFile=C:\\data\\customers.v2.csv\n");
  auto file = lx3HeaderImage();
  file.push_back(0xFF);
  file.push_back(0x02);
  finishLx3(file, 0x0800, source);
  EXPECT_EQ(loadU16(file, 6), 0x0800);
  EXPECT_EQ(loadU16(file, 14), 0x101);
  EXPECT_EQ(loadU32(file, 16), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[32])), "abcdefghijklmn");
  EXPECT_EQ(file[46], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[48])), "C:\\data\\customers");
  EXPECT_EQ(baseNameBeforeDot("/x/label.v1.tmf"), "label");
}

TEST(Lx3Writer, ImageStoreWidensTheBoxAndStopsAtAnUnreadableImage) {
  testing::TempDir dir;
  // 8 x 2, palette entry 0 white: bottom row 0xF0, top row 0x0F print their 1 bits.
  testing::writeBytes(dir / "pic.bmp",
                      testing::bitmapFile(8, 2, 1, {0xFFFFFF, 0}, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0}));
  const std::string text =
      "[Template]\nPrinterID=9265\nPaperID=1\nUnit=203\nSize=400,0\nTextNum=1\nImageNum=2\n"
      "[Text1]\nRect=0,0,100,10\n"
      "[Image1]\nRect=10,0,12,16\nImageFile=pic.bmp\n"
      "[Image2]\nRect=0,0,5,5\nImageFile=missing.bmp\n";
  const auto r = convertTemplate(TemplateReader(text, dir / "t.tmf"), stateWithPaper());
  EXPECT_EQ(r.error, 2);
  const Parsed p = convert(text, stateWithPaper(), dir / "t.tmf");
  // The box widened to the image's 8 columns: 8 lines of 16 dots (the box's height).
  std::vector<std::uint8_t> store = {0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) store.insert(store.end(), {0x01, static_cast<std::uint8_t>(i < 4 ? 0x80 : 0x40), 0x00});
  store.insert(store.end(), {0, 0, 0, 0});  // the unreadable image ends the store
  EXPECT_EQ(std::vector<std::uint8_t>(p.bytes.begin() + static_cast<std::ptrdiff_t>(p.images),
                                      p.bytes.begin() + static_cast<std::ptrdiff_t>(p.paper)),
            store);
  EXPECT_EQ(loadU32(p.bytes, p.table + 12 + 72 + 52), p.images + 4);
  EXPECT_EQ(loadU32(p.bytes, p.table + 12 + 2 * 72 + 52), 0u);
}

TEST(Lx3File, ByteSumCountsEveryByteAndWrapsAt32Bits) {
  // Lengths around the block size, at every alignment of the start, and a
  // run of 0xFF long enough to wrap the sum.
  std::vector<std::uint8_t> bytes(80);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 200);
  for (std::size_t from = 0; from < 16; ++from) {
    for (std::size_t n = 0; from + n <= bytes.size(); ++n) {
      std::uint32_t expected = 0;
      for (std::size_t i = from; i < from + n; ++i) expected += bytes[i];
      ASSERT_EQ(byteSum(std::span(bytes).subspan(from, n)), expected) << from << " " << n;
    }
  }
  const std::vector<std::uint8_t> full(16843010 + 5, 0xFF);  // 255 * 16843010 > 2^32
  EXPECT_EQ(byteSum(full), static_cast<std::uint32_t>(255ull * full.size()));
}

}  // namespace
}  // namespace tessel::tmplconv
