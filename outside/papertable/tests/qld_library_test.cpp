/*
 * Loads each built paper table library by name and fills its function table through the wide or
 * narrow initializer. Through that table it checks that a shipped table's header and three record
 * kinds carry the preset source's values at fixed byte offsets. It also checks that missing,
 * foreign, damaged and closed input is refused. The suite runs once per library name, and QMV73i6
 * is the wide one, whose open takes UTF-16 paths.
 */
#include <gtest/gtest.h>

#include "common/byte_writer.h"
#include "contracts/qld_table.h"
#include "papertable/qld_file.h"
#include "platform/code_page.h"
#include "platform/last_error.h"
#include "platform/shared_library.h"
#include "sizetool/paper_source.h"
#include "test_support.h"

namespace tessel::papertable {
namespace {

using namespace test;

class QldLibraryTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    lib_ = platform::SharedLibrary::load(binDir() / (GetParam() + ".dll"));
    ASSERT_TRUE(lib_);
    const bool wide = GetParam() == "QMV73i6";
    auto init = lib_->function<qld::InitializeFn>(wide ? qld::kInitializeW : qld::kInitializeA);
    ASSERT_TRUE(init);
    // The size field is set before the initializer runs, and the initializer must return nonzero.
    table_.size = sizeof table_;
    ASSERT_NE(init(&table_), 0);
    wide_ = wide;
  }
  // Paths go to the wide library as UTF-16 converted from UTF-8, and to the others as narrow
  // strings; a nonzero return means the file opened.
  int open(void** handle, const std::filesystem::path& path) {
    if (wide_) {
      const std::u16string p = platform::utf8ToUtf16(path.string());
      return table_.open(handle, p.c_str());
    }
    const std::string p = path.string();
    return table_.open(handle, p.c_str());
  }

  std::unique_ptr<platform::SharedLibrary> lib_;
  qld::QldTable table_{};
  bool wide_ = false;
};

template <std::size_t N>
int i16(const std::array<std::uint8_t, N>& b, std::size_t at) {
  return static_cast<std::int16_t>(loadU16(b, at));
}

TEST_P(QldLibraryTest, DeliversTheSourceValuesAtTheirOffsets) {
  void* h = nullptr;
  ASSERT_NE(open(&h, tableDir() / "QMV73ad.qld"), 0);

  QldHeaderBytes header{};
  std::uint32_t written = 0;
  // Level 2 is unknown and must fail, while kHeaderLevel must fill all 118 bytes.
  EXPECT_EQ(table_.readHeader(h, 2, header.data(), 118, &written), 0);  // unknown level
  ASSERT_NE(table_.readHeader(h, qld::kHeaderLevel, header.data(), 118, &written), 0);
  EXPECT_EQ(written, 118u);
  EXPECT_EQ(header[qld::kHeaderKind], '1');
  EXPECT_EQ(header[qld::kHeaderKind2], '2');
  EXPECT_EQ(loadU16(header, qld::kHeaderDeviceName), u'H');
  EXPECT_EQ(loadU16(header, qld::kHeaderDefaultPaper), 366);
  EXPECT_EQ(loadU16(header, qld::kHeaderDefaultLengthTenths), 1524);
  EXPECT_EQ(loadU16(header, qld::kHeaderDefaultLengthDots), 1218);
  EXPECT_EQ(loadU16(header, qld::kHeaderXResolution), 203);
  EXPECT_EQ(loadU16(header, qld::kHeaderYResolution), 203);

  // Size query, a buffer one byte short, then the read.
  auto readKind = [&](int kind, std::size_t recordSize) {
    std::uint32_t needed = 0, count = 0;
    EXPECT_EQ(table_.readRecords(h, kind, nullptr, 0, &needed, &count), 0);
    EXPECT_EQ(count, 17u);
    EXPECT_EQ(needed, count * recordSize);
    std::vector<std::uint8_t> buffer(needed);
    EXPECT_EQ(table_.readRecords(h, kind, buffer.data(), needed - 1, &needed, &count), 0);
    EXPECT_NE(table_.readRecords(h, kind, buffer.data(), needed, &needed, &count), 0);
    return buffer;
  };
  const auto kind1 = readKind(qld::kKindCapabilityRecord, 252);
  const auto kind5 = readKind(qld::kKindPaperRecord, 272);
  const auto kind6 = readKind(qld::kKindMediaBlob, 127);
  std::uint32_t needed = 0, count = 0;
  // Kind 4 is not served.
  EXPECT_EQ(table_.readRecords(h, 4, nullptr, 0, &needed, &count), 0);
  table_.close(h);

  // Every paper of the source, field by field.
  const platform::IniDocument source(readText(presetDir() / "QMV73ad.txt"));
  // Record j of each kind is paper j of the source, in order.
  for (int j = 0; j < 17; ++j) {
    sizetool::PaperRecord p;
    ASSERT_TRUE(sizetool::readPaperRecord(source, j, p, {1252}));
    SCOPED_TRACE(p.nPaperSize);
    const std::span<const std::uint8_t> r1(kind1.data() + 252 * j, 252), r5(kind5.data() + 272 * j, 272),
        b6(kind6.data() + 127 * j, 127);
    // Kinds 1 and 5 share their layout up to offset 235. Names sit at 0 and 64, the twelve 16-bit
    // fields run from 192 to 214, pins sit at 216 and 218, and the split flag at 226.
    for (auto r : {r1, r5}) {
      EXPECT_EQ(loadU16(r, 0), p.szPaperName_mm[0]);
      EXPECT_EQ(loadU16(r, 64), p.szPaperName_inch[0]);
      const std::int16_t fields[] = {p.nType, p.nPaperSize, p.nPaperWidth, p.nImageAreaWidth, p.nPaperWidthRes,
                                     p.nImageAreaWidthRes, p.nPaperLength, p.nImageAreaLength, p.nPaperLengthRes,
                                     p.nImageAreaLengthRes, p.nPhysicalOffsetX, p.nPhysicalOffsetY};
      for (std::size_t f = 0; f < 12; ++f) EXPECT_EQ(static_cast<std::int16_t>(loadU16(r, 192 + 2 * f)), fields[f]);
      EXPECT_EQ(loadU16(r, 216), p.wPinOffsetLeft);
      EXPECT_EQ(loadU16(r, 218), p.wPinOffsetRight);
      EXPECT_EQ(loadU16(r, 226), p.wSplit);
    }
    // For a multi-label paper, single is the leading number of nCompatiblePaperSizes; for any
    // other paper it is 0.
    const int single = p.wSplit ? std::stoi(p.nCompatiblePaperSizes) : 0;
    EXPECT_EQ(static_cast<std::int16_t>(loadU16(r1, 236)), single);
    // Kind 1 keeps only the low byte of the ability word at 244, while kind 5 keeps all 32 bits at
    // 248.
    EXPECT_EQ(r1[244], p.dwPaperAbility02 & 0xFF);
    EXPECT_EQ(static_cast<std::int16_t>(loadU16(r5, 236)), p.nVirtualOffsetX);
    EXPECT_EQ(static_cast<std::int16_t>(loadU16(r5, 238)), p.nVirtualOffsetY);
    EXPECT_EQ(static_cast<std::int16_t>(loadU16(r5, 240)), single);
    EXPECT_EQ(loadU32(r5, 248), p.dwPaperAbility02);
    EXPECT_NE(b6[0], 0);
    EXPECT_EQ(loadU16(b6, qld::kMediaBlobPaperCode), p.nPaperSize);
    EXPECT_EQ(loadU16(b6, 1 + 2), std::stoi(p.text(sizetool::PaperText::RollWidMm)));
  }
  // The default paper, the rotated paper and the multi-label paper.
  EXPECT_EQ(loadU16(std::span(kind5).subspan(272 * 13), 194), 366);
  EXPECT_EQ(loadU16(std::span(kind5).subspan(272 * 13), 204), 1524);
  EXPECT_EQ(loadU16(std::span(kind5).subspan(272 * 13), 208), 1218);
  // Paper 15's ability word is exactly the rotated flag, and paper 14 is the multi-label paper
  // whose single paper is 362.
  EXPECT_EQ(loadU32(std::span(kind5).subspan(272 * 15), 248), kFlagRotated);
  EXPECT_EQ(loadU16(std::span(kind5).subspan(272 * 14), 240), 362);
}

TEST_P(QldLibraryTest, RefusesMissingDamagedAndStaleInput) {
  // h starts non-null so the test can see open reset it to null on failure.
  void* h = reinterpret_cast<void*>(1);
  EXPECT_EQ(open(&h, tableDir() / "missing.qld"), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(open(&h, presetDir() / "QMV73ad.txt"), 0);  // a foreign file

  const auto dir = std::filesystem::temp_directory_path() / ("qld_library_test_" + GetParam());
  std::filesystem::create_directories(dir);
  auto bytes = readBytes(tableDir() / "QMV73ed.qld");
  // Flipping one middle byte must be enough for open to refuse the file.
  bytes[bytes.size() / 2] ^= 0x40;
  std::ofstream(dir / "damaged.qld", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(open(&h, dir / "damaged.qld"), 0);
  std::filesystem::remove_all(dir);

  // The name's case differs from the stored file.
  ASSERT_NE(open(&h, tableDir() / "qmv73ED.QLD"), 0);  // file names compare without regard to case
  table_.close(h);
  std::uint32_t needed = 0, count = 0;
  QldHeaderBytes header{};
  // Once closed, the handle must be refused by both reads.
  EXPECT_EQ(table_.readRecords(h, 5, nullptr, 0, &needed, &count), 0);  // closed handle
  EXPECT_EQ(table_.readHeader(h, 1, header.data(), 118, &needed), 0);
  table_.close(h);  // a second close is harmless
}

// Each value is a library file name without ".dll".
INSTANTIATE_TEST_SUITE_P(Names, QldLibraryTest, ::testing::Values("QMV73i6", "QMV74i3", "QMV73i3"));

}  // namespace
}  // namespace tessel::papertable
