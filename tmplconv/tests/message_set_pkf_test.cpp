// Message sets from message templates, and transfer packages of LX3 files.
#include <gtest/gtest.h>

#include "common/byte_writer.h"
#include "fixtures.h"
#include "lx3_file.h"
#include "message_set_lx3.h"
#include "pkf_package.h"
#include "tmplconv/qmcn9265.h"

namespace tessel::tmplconv {
namespace {

constexpr std::size_t kRecords = 130;

TEST(MessageSet, RecordsAndLimits) {
  const std::string mgt =
      "[Message]\nPrinterID=9265\n"
      "[MsgData1]\nSelected=1\nPrintMsg=" + std::string(70, 'A') + "\nDispMsg=" + std::string(20, 'B') + "\n"
      "[MsgData3]\nSelected=0\nPrintMsg=Hi\n";
  const auto result = convertMessages(TemplateReader(mgt, "m.mgt"), TextEncoding{});
  ASSERT_EQ(result.error, 0);
  const auto& f = result.bytes;
  ASSERT_EQ(f.size(), kLx3HeaderSize + 1642);
  EXPECT_EQ(loadU16(f, lx3::kKindOffset), kKindMessages);
  EXPECT_EQ(loadU16(f, 128), 10);
  // Message 1: selected, 64 of 70 print codes, 15 of 20 display codes.
  EXPECT_EQ(loadU16(f, kRecords), 1);
  EXPECT_EQ(loadU16(f, kRecords + 2), 128);
  EXPECT_NE(loadU16(f, kRecords + 4 + 63 * 2), 0);
  EXPECT_EQ(loadU16(f, kRecords + 132), 30);
  EXPECT_NE(loadU16(f, kRecords + 134 + 14 * 2), 0);
  // Message 3: two codes, the rest zeros.
  const std::size_t m3 = kRecords + 2 * kMessageRecordSize;
  EXPECT_EQ(loadU16(f, m3), 0);
  EXPECT_EQ(loadU16(f, m3 + 2), 4);
  EXPECT_EQ(loadU16(f, m3 + 4), textCodeOfByte('H', TextEncoding{}));
  EXPECT_EQ(loadU16(f, m3 + 8), 0);
  // Messages without a section: all zeros.
  const std::size_t m2 = kRecords + kMessageRecordSize;
  for (std::size_t i = m2; i < m2 + kMessageRecordSize; ++i) ASSERT_EQ(f[i], 0) << i;
}

TEST(MessageSet, WrongPrinterMakesNoFile) {
  for (const char* id : {"7000", "", "92650"}) {
    const auto result = convertMessages(TemplateReader(std::string("[Message]\nPrinterID=") + id + "\n", "m.mgt"),
                                        TextEncoding{});
    EXPECT_EQ(result.error, 11) << id;
    EXPECT_FALSE(result.created) << id;
  }
  EXPECT_EQ(convertMessages(TemplateReader("[message]\nprinterid=9265\n", "m.mgt"), TextEncoding{}).error, 0);
}

std::vector<std::uint8_t> lx3OfLength(std::size_t n) {
  std::vector<std::uint8_t> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<std::uint8_t>(i * 7 + 1);
  if (n >= 20) storeU32(f, 16, static_cast<std::uint32_t>(n - 128));
  return f;
}

TEST(Pkf, Layout) {
  const auto prefix = pkfPrefix();
  // 42 prologue bytes, "Tessel-730" and its zero (53, odd: one pad), 8 command bytes.
  ASSERT_EQ(prefix.size(), 42u + 11 + 1 + 8);
  EXPECT_EQ(std::string(prefix.begin(), prefix.begin() + 9), "\x1B%-12345X");
  EXPECT_EQ(std::string(prefix.begin() + 42, prefix.begin() + 53), std::string("Tessel-730", 11));
  EXPECT_EQ(prefix[53], 0);
  EXPECT_EQ(std::vector<std::uint8_t>(prefix.end() - 8, prefix.end()),
            (std::vector<std::uint8_t>{0x1B, 0x69, 0x46, 0x49, 0x1B, 0x69, 0x46, 0x44}));

  for (const std::size_t n : {150u, 151u}) {
    const auto lx3 = lx3OfLength(n);
    const auto pkf = pkfPackage(lx3);
    ASSERT_EQ(pkf.size(), prefix.size() + n + 4 + n % 2) << n;
    const auto at = pkf.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    EXPECT_TRUE(std::equal(lx3.begin(), lx3.begin() + 128, at)) << n;
    EXPECT_EQ(loadU32(pkf, prefix.size() + 128), n - 128) << n;  // 22 for 150 bytes
    EXPECT_TRUE(std::equal(lx3.begin() + 128, lx3.end(), at + 132)) << n;
    if (n % 2) {
      EXPECT_EQ(pkf.back(), 0);
    }
  }
}

TEST(Pkf, FilesAndMessages) {
  testing::TempDir dir;
  platform::RecordingMessageBoxes boxes;
  const auto lx3 = lx3OfLength(300);
  testing::writeBytes(dir / "a.lx3", lx3);
  ASSERT_TRUE(packageLx3File(dir / "a.lx3", dir / "a.pkf", boxes));
  EXPECT_EQ(testing::readBytes(dir / "a.pkf"), pkfPackage(lx3));
  EXPECT_TRUE(boxes.shown().empty());

  // Missing or empty LX3 file: one message, a PKF with the prefix only.
  testing::writeBytes(dir / "empty.lx3", {});
  for (const char* name : {"none.lx3", "empty.lx3"}) {
    boxes.clear();
    ASSERT_TRUE(packageLx3File(dir / name, dir / "b.pkf", boxes));
    EXPECT_EQ(testing::readBytes(dir / "b.pkf"), pkfPrefix());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "ファイル " + (dir / name).string() + " が開けません");
  }
  // A PKF file that cannot be created.
  EXPECT_FALSE(packageLx3File(dir / "a.lx3", dir / "no-such-folder" / "c.pkf", boxes));
}

TEST(Pkf, IntermediatePath) {
  EXPECT_EQ(intermediateLx3Path("/t/out.pkf"), "/t/out.LX3");
  EXPECT_EQ(intermediateLx3Path("/t/out.a.pkf"), "/t/out.a.LX3");
  EXPECT_EQ(intermediateLx3Path("/t/out"), "/t/out.LX3");
  EXPECT_EQ(intermediateLx3Path("/t.d/out"), "/t.d/out.LX3");
  // Never the package itself, whatever the case of its extension.
  EXPECT_NE(intermediateLx3Path("/t/out.LX3"), "/t/out.LX3");
  EXPECT_NE(intermediateLx3Path("/t/out.lx3").string().find("/t/out."), std::string::npos);
  EXPECT_NE(intermediateLx3Path("/t/out.lx3"), "/t/out.lx3");
}

}  // namespace
}  // namespace tessel::tmplconv
