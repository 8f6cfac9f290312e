// The exports as a host sees them: qmcn9265.so loaded by its system name.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <iterator>

#include "database_lx3.h"
#include "fixtures.h"
#include "platform/environment.h"
#include "platform/port_device.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"
#include "tmplconv/qmcn9265.h"

namespace tessel::tmplconv {
namespace {

// Tests the library's exported C functions as a host calls them: the shared library is loaded from
// the folder named by TESSEL_BIN_DIR, and each export is looked up by name and called through a
// function pointer of the matching signature. SetUp builds a system root under the test's
// temporary folder, puts a paper data file holding paper 1 in its driver directory, points
// TESSEL_ROOT at it and calls Initialize, so every test starts from a library that has read that
// paper. Each conversion takes an input and an output path, and its returned flag is checked
// together with TcGetLastError, read right after the call it reports on.
class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bin = platform::environmentVariable("TESSEL_BIN_DIR");
    // A fatal failure in SetUp stops the test before its body runs, so no test calls into a
    // library that was never loaded.
    ASSERT_TRUE(bin) << "TESSEL_BIN_DIR is not set";
    binDir_ = *bin;
    std::string error;
    lib_ = platform::SharedLibrary::load(binDir_ / "QMCN9265.dll", &error);
    ASSERT_TRUE(lib_) << error;
    // A machine with paper 1 in the driver directory.
    platform::SystemRoot root(dir_.path() / "root");
    ASSERT_TRUE(root.initialise());
    // Paper 1 with a printable band of 400 dots; TemplateConversionResults depends on this band to
    // keep its text box from being clipped away.
    testing::writeBytes(root.driverSubdirectory() / "LXt9265.bin",
                        testing::paperDataFile({testing::paperRecord(1, 620, 400, 4907)}));
    // TESSEL_ROOT must be set before Initialize, which is the call expected to find the paper data
    // under this root.
    platform::setEnvironmentVariable("TESSEL_ROOT", root.dir().string());
    ASSERT_EQ(fn<int (*)(const char*)>("Initialize")("test host"), 1);
  }
  // Clearing TESSEL_ROOT keeps the next test from seeing a root whose temporary folder is about to
  // be removed.
  void TearDown() override { platform::setEnvironmentVariable("TESSEL_ROOT", ""); }

  template <typename F>
  F fn(const char* name) {
    // A missing export is recorded as a non-fatal failure that names it, and the empty result is
    // returned to the caller as it is.
    auto f = lib_->function<F>(name);
    EXPECT_TRUE(f) << name;
    return f;
  }
  int convert(const char* name, const std::filesystem::path& in, const std::filesystem::path& out) {
    // path::c_str() yields const char* where the native path character is char, which matches the
    // narrow path arguments of the exports.
    return fn<int (*)(const char*, const char*)>(name)(in.c_str(), out.c_str());
  }
  // Holds the error code of the most recent conversion, so it has to be read before the next call.
  int lastError() { return fn<int (*)()>("TcGetLastError")(); }

  testing::TempDir dir_;
  std::filesystem::path binDir_;
  std::unique_ptr<platform::SharedLibrary> lib_;
};

TEST_F(Exports, KeyInfo) {
  auto getKeyInfo = fn<int (*)(std::uint32_t, std::uint16_t, char*, std::uint32_t*)>("GetKeyInfo");
  // Each case gives the key index, the kind, whether a label buffer is passed, the expected label,
  // count and result; for example, index 99 of kind 0x0100 gives label "99", count 99 and result
  // 1, while index 100 gives result 0 with label "-".
  struct Case {
    std::uint32_t index;
    std::uint16_t kind;
    bool buffer;
    const char* label;
    std::uint32_t count;
    int result;
  } cases[] = {
      {0, 0x0100, true, "-", 99, 1},   {99, 0x0100, true, "99", 99, 1}, {100, 0x0100, true, "-", 99, 0},
      {1, 0x0900, true, "-", 10, 0},   {1, 0x0900, false, "", 10, 0},   {5, 0x0200, true, "-", 99, 0},
      {5, 0x0200, false, "", 99, 1},   {7, 0x0800, true, "7", 99, 1},   {3, 0x0000, true, "3", 99, 1},
  };
  for (const auto& c : cases) {
    // The label starts empty, so a case passing no buffer expects it to stay "".
    char label[8] = "";
    std::uint32_t count = 0;
    EXPECT_EQ(getKeyInfo(c.index, c.kind, c.buffer ? label : nullptr, &count), c.result) << c.index << "/" << c.kind;
    EXPECT_STREQ(label, c.label) << c.index << "/" << c.kind;
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(Exports, QueryInfoAndFixedAnswers) {
  auto query = fn<int (*)(int, int, int)>("QueryInfo");
  struct Case {
    // Cases give item, value and expected answer; the third argument is always 0 here, and for
    // example item 3 answers 15, 64, 15 and 0 for values 0 to 3.
    int item, value, result;
  } cases[] = {{1, 0x0100, 1}, {1, 0x0A00, 1}, {1, 0x0900, 0}, {2, 5, 10}, {3, 0, 15}, {3, 1, 64}, {3, 2, 15},
               {3, 3, 0},      {4, 1, 1},      {4, 0, 0},      {5, 9, 1},  {6, 'x', 1}, {7, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(query(c.item, c.value, 0), c.result) << c.item << "/" << c.value;
  EXPECT_EQ(fn<int (*)()>("GetTMFFlag")(), 0x0F00);
  // This conversion answers 1 with error 0 even for paths that do not exist.
  EXPECT_EQ(convert("CnvLx3ToMgt", "a", "b"), 1);
  EXPECT_EQ(lastError(), 0);
  // A missing database still gives a file, without rows.
  EXPECT_EQ(convert("CnvCsvToLx3", dir_ / "a.csv", dir_ / "a.lx3"), 0);
  EXPECT_EQ(lastError(), kErrDatabaseOpen);
  EXPECT_EQ(loadU16(testing::readBytes(dir_ / "a.lx3"), 130), 0);
}

TEST_F(Exports, TemplateConversionResults) {
  const std::string head = "[Template]\nPrinterID=9265\nPaperID=1\nUnit=203\nSize=400,0\n";
  struct Case {
    const char* name;
    std::string text;
    int result, error;
    // `file` records whether an output exists afterwards: errors 6 and 11 leave none, while errors
    // 14, 17 and 2 still write one.
    bool file;
  } cases[] = {
      {"good", head + "TextNum=1\n[Text1]\nRect=0,0,100,50\nText=AB\n", 1, 0, true},
      {"empty", head, 0, 6, false},
      {"other printer", "[Template]\nPrinterID=7000\nTextNum=1\n", 0, 11, false},
      {"unsupported", head + "BarcodeNum=1\n[Barcode1]\nProtocol=9\n", 0, 14, true},
      {"too long", head + "BarcodeNum=1\n[Barcode1]\nProtocol=0\nData=" + std::string(51, '1') + "\n", 0, 17, true},
      {"no image", head + "ImageNum=1\n[Image1]\nImageFile=none.bmp\n", 0, 2, true},
  };
  for (const auto& c : cases) {
    // Each case writes to its own output name, so a file left by an earlier case cannot be
    // mistaken for this one's.
    const auto in = dir_ / "in.tmf", out = dir_ / (std::string(c.name) + ".lx3");
    testing::writeText(in, c.text);
    EXPECT_EQ(convert("CnvTmfToLx3", in, out), c.result) << c.name;
    EXPECT_EQ(lastError(), c.error) << c.name;
    EXPECT_EQ(std::filesystem::exists(out), c.file) << c.name;
  }
  // The paper of the driver directory was found: its band sets the clip rectangle.
  const auto good = testing::readBytes(dir_ / "good.lx3");
  // The 32-bit value at 128 is the object stream's length; the table starts at 148 plus that
  // length, its first record 12 bytes further on, and the record's second field is the height, 50
  // for Rect 0,0,100,50.
  const std::uint32_t s1 = loadU32(good, 128);
  EXPECT_EQ(loadU16(good, 148 + s1 + 12 + 2), 50);  // height across, not clipped away
}

TEST_F(Exports, BitmapConversion) {
  const auto bmp = dir_ / "pic.bmp";
  testing::writeBytes(bmp, testing::bitmapFile(8, 1, 8, {0, 0xFFFFFF}, {1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(convert("CnvBmpToLx3", bmp, dir_ / "pic.lx3"), 1);
  EXPECT_EQ(lastError(), 0);
  testing::writeBytes(bmp, {'B', 'M', 1, 2, 3});
  EXPECT_EQ(convert("CnvBmpToLx3", bmp, dir_ / "bad.lx3"), 0);
  EXPECT_EQ(lastError(), 2);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "bad.lx3"), 0u);
}

TEST_F(Exports, TransferPackages) {
  const std::string tmf =
      "[Template]\nPrinterID=9265\nPaperID=1\nUnit=203\nSize=400,0\nTextNum=1\n[Text1]\nRect=0,0,100,50\nText=AB\n";
  testing::writeText(dir_ / "label.tmf", tmf);
  ASSERT_EQ(convert("CnvTmfToLx3", dir_ / "label.tmf", dir_ / "alone.lx3"), 1);
  const auto alone = testing::readBytes(dir_ / "alone.lx3");

  // In one step: the intermediate file beside the package is gone afterwards,
  // and the LX3 inside is the one written alone, byte for byte.
  ASSERT_EQ(convert("CnvTmfToPkf", dir_ / "label.tmf", dir_ / "out.pkf"), 1);
  EXPECT_EQ(lastError(), 0);
  // The intermediate file is named after the package with the extension .LX3; it must be removed
  // once the package is written.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.LX3"));
  const auto pkf = testing::readBytes(dir_ / "out.pkf");
  const std::size_t at = 62;  // prologue, name, pad, store command
  // The package is 62 bytes of head, the LX3 bytes, 4 inserted bytes and one pad byte when the LX3
  // length is odd; an LX3 of 397 bytes, for example, gives 62 + 397 + 4 + 1 = 464.
  ASSERT_EQ(pkf.size(), at + alone.size() + 4 + alone.size() % 2);
  std::vector<std::uint8_t> inside(pkf.begin() + at, pkf.begin() + at + 128);
  // The 4 inserted bytes sit right after the LX3's 128-byte header, so the header and the rest are
  // joined again around them.
  inside.insert(inside.end(), pkf.begin() + at + 132, pkf.begin() + at + 132 + (alone.size() - 128));
  EXPECT_EQ(inside, alone);
  EXPECT_EQ(loadU32(pkf, at + 128), loadU32(alone, 16));

  // A package named like the intermediate file is still the package, and no
  // intermediate file is left beside it.
  for (const char* name : {"pack.LX3", "pack.lx3"}) {
    const auto folder = dir_ / "same-name";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(convert("CnvTmfToPkf", dir_ / "label.tmf", folder / name), 1) << name;
    EXPECT_EQ(testing::readBytes(folder / name), pkf) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << name;
    std::filesystem::remove_all(folder);
  }

  // From the LX3 file: the same package.
  ASSERT_EQ(convert("CnvLx3ToPkf", dir_ / "alone.lx3", dir_ / "again.pkf"), 1);
  EXPECT_EQ(testing::readBytes(dir_ / "again.pkf"), pkf);

  // A template for another printer: error 11, neither file.
  testing::writeText(dir_ / "other.tmf", "[Template]\nPrinterID=7000\nTextNum=1\n");
  EXPECT_EQ(convert("CnvTmfToPkf", dir_ / "other.tmf", dir_ / "other.pkf"), 0);
  EXPECT_EQ(lastError(), 11);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.pkf"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.LX3"));
}

// Documents come from regular files and go to regular files: a folder is
// not read as a file, a link or a device in the output's place is neither
// followed nor replaced, and an input is never its own output.
TEST_F(Exports, FoldersLinksAndDevicesAreRefused) {
  testing::writeText(dir_ / "label.tmf",
                     "[Template]\nPrinterID=9265\nPaperID=1\nUnit=203\nSize=400,0\nTextNum=1\n[Text1]\nRect=0,0,100,50\nText=AB\n");
  ASSERT_EQ(convert("CnvTmfToLx3", dir_ / "label.tmf", dir_ / "label.lx3"), 1);
  std::filesystem::create_directory(dir_ / "folder");
  testing::writeText(dir_ / "kept.txt", "kept");
  std::filesystem::create_symlink(dir_ / "kept.txt", dir_ / "link.pkf");
  // A named pipe in the output's place checks that a conversion refuses a device rather than
  // opening it.
  const auto pipe = platform::NamedPipe::create(dir_ / "pipe.lx3");
  ASSERT_TRUE(pipe);
  struct Case {
    const char* name;
    const char* function;
    std::filesystem::path in, out;
  } cases[] = {
      {"folder as input", "CnvLx3ToPkf", dir_ / "folder", dir_ / "out.pkf"},
      {"link as output", "CnvLx3ToPkf", dir_ / "label.lx3", dir_ / "link.pkf"},
      {"pipe as output", "CnvTmfToLx3", dir_ / "label.tmf", dir_ / "pipe.lx3"},
      {"folder as template", "CnvTmfToLx3", dir_ / "folder", dir_ / "out.lx3"},
      {"template as its own output", "CnvTmfToLx3", dir_ / "label.tmf", dir_ / "label.tmf"},
      {"LX3 file as its own package", "CnvLx3ToPkf", dir_ / "label.lx3", dir_ / "./label.lx3"},
  };
  const auto templateBytes = testing::readBytes(dir_ / "label.tmf");
  const auto lx3Bytes = testing::readBytes(dir_ / "label.lx3");
  for (const auto& c : cases) {
    EXPECT_EQ(convert(c.function, c.in, c.out), 0) << c.name;
    EXPECT_NE(lastError(), 0) << c.name;
  }
  // After all the refusals the link is still a link, its target keeps its 4 bytes, out.pkf was
  // never made and both inputs are unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.pkf"));
  EXPECT_EQ(testing::readBytes(dir_ / "kept.txt").size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.pkf"));
  EXPECT_EQ(testing::readBytes(dir_ / "label.tmf"), templateBytes);
  EXPECT_EQ(testing::readBytes(dir_ / "label.lx3"), lx3Bytes);
}

TEST_F(Exports, PackageMessagesReachTheHostHandler) {
  using Handler = void (*)(const char*, const char*, void*);
  auto setHandler = fn<void (*)(Handler, void*)>("TcSetMessageHandler");
  std::vector<std::string> shown;
  // A lambda that captures nothing converts to the plain function pointer the export expects; the
  // vector travels through the context pointer.
  setHandler([](const char* text, const char*, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }, &shown);
  // A missing LX3 still returns 1 and leaves a package of only its 62-byte head, with the message
  // sent to the handler once.
  EXPECT_EQ(convert("CnvLx3ToPkf", dir_ / "missing.lx3", dir_ / "m.pkf"), 1);
  // Clearing the handler stops the library from calling back with a context pointer to `shown`
  // after it is gone.
  setHandler(nullptr, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "ファイル " + (dir_ / "missing.lx3").string() + " が開けません");
  EXPECT_EQ(std::filesystem::file_size(dir_ / "m.pkf"), 62u);
}

TEST_F(Exports, DatabaseAndMessageConversions) {
  testing::writeText(dir_ / "db.csv", "Name,Price\r\nApple,100\r\n");
  EXPECT_EQ(convert("CnvCsvToLx3", dir_ / "db.csv", dir_ / "db.lx3"), 1);
  EXPECT_EQ(lastError(), 0);
  const auto db = testing::readBytes(dir_ / "db.lx3");
  EXPECT_EQ(loadU16(db, 6), kKindDatabase);
  EXPECT_EQ(loadU16(db, 130), 2);
  // Written in two parts (the front with its index, then the rows): the same
  // file as built in one piece, but for the time of conversion and hence
  // the checksum, which still sums the content.
  auto whole = convertDatabase(dir_ / "db.csv", 1252).bytes;
  auto written = db;
  ASSERT_EQ(written.size(), whole.size());
  std::uint32_t sum = 0;
  for (std::size_t i = 128; i < written.size(); ++i) sum += written[i];
  // The 16-bit value at offset 14 is the low half of the sum of every byte from offset 128 to the
  // end.
  EXPECT_EQ(loadU16(written, 14), static_cast<std::uint16_t>(sum));
  for (auto* file : {&whole, &written}) {
    // The checksum and the conversion time at 136 to 143 differ between the two builds, so both
    // are zeroed before the whole files are compared.
    std::fill(file->begin() + 14, file->begin() + 16, 0);
    std::fill(file->begin() + 136, file->begin() + 144, 0);
  }
  EXPECT_EQ(written, whole);

  testing::writeText(dir_ / "m.mgt", "[Message]\nPrinterID=9265\n");
  EXPECT_EQ(convert("CnvMgtToLx3", dir_ / "m.mgt", dir_ / "m.lx3"), 1);
  // A message file with just a PrinterID gives the 128-byte header plus a 1642-byte body.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "m.lx3"), 128u + 1642);
  testing::writeText(dir_ / "x.mgt", "[Message]\nPrinterID=1\n");
  EXPECT_EQ(convert("CnvMgtToLx3", dir_ / "x.mgt", dir_ / "x.lx3"), 0);
  EXPECT_EQ(lastError(), 11);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.lx3"));
}

}  // namespace
}  // namespace tessel::tmplconv
