#include <gtest/gtest.h>

#include "driver/settings/device_settings.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

using testing::TestRoot;

// Dereferences both results unchecked, so the printer and its data file must exist. Failure cases
// break only files that are read after this step.
PaperTableSource sourceOf(const TestRoot& t) {
  return *paperTableSource(t.root(), *t.root().printer(testing::kPrinter));
}

TEST(PaperTableLoad, ReadsHeaderRecordsAndMediaBlobsThroughTheLibrary) {
  TestRoot t;
  // The 127-byte blob is written and must come back byte for byte.
  std::vector<std::uint8_t> blob(127, 0);
  blob[0] = 1;
  blob[21] = 0x6E;
  blob[22] = 0x01;
  t.writeTable(testing::tableHeader(), testing::standardRecords(), {blob});
  std::string error;
  auto table = loadPaperTable(sourceOf(t), &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->header.deviceName(), u"Halvard Tessel-730");
  EXPECT_EQ(table->records.size(), 6u);
  // Six records give seven entries, with the end marker last.
  EXPECT_EQ(table->entries.size(), 7u);
  EXPECT_EQ(table->entries[1].code(), 366);
  auto blobs = loadMediaBlobs(sourceOf(t), &error);
  ASSERT_TRUE(blobs) << error;
  ASSERT_EQ(blobs->size(), 1u);
  EXPECT_EQ((*blobs)[0], blob);
}

TEST(PaperTableLoad, DataFileNameIsFoundWithoutRegardToCaseAndStaysInTheDriverFolder) {
  TestRoot t;
  platform::PrinterInfo info = *t.root().printer(testing::kPrinter);
  // A name with parent-folder steps and different case still resolves to the real file inside the
  // driver folder.
  info.dataFile = "../../qmv73ED.QLD";
  auto source = paperTableSource(t.root(), info);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->table, t.sub("QMV73ed.qld"));
  info.dataFile = "";
  std::string error;
  EXPECT_FALSE(paperTableSource(t.root(), info, &error));
  EXPECT_NE(error.find("names no paper table"), std::string::npos);
}

TEST(PaperTableLoad, FailuresAreClearErrors) {
  struct Case {
    const char* what;
    std::function<void(const TestRoot&)> breakIt;
    const char* message;
  };
  // The damaged table has the right magic but is cut short, so the reader fails in open. In the
  // size case, the 5 extra bytes from kFailWrongSize show in the reported byte count.
  const Case cases[] = {
      {"missing library", [](const TestRoot& t) { std::filesystem::remove(t.sub("QMV73i6.so")); },
       "paper table library not loaded"},
      {"library without entry",
       [](const TestRoot& t) {
         platform::copyFile(testing::binDir() / "TestPlug.so", t.sub("QMV73i6.so"));
       },
       "has no entry QLD_InitializeW"},
      {"missing table", [](const TestRoot& t) { std::filesystem::remove(t.sub("QMV73ed.qld")); }, "cannot be opened"},
      {"damaged table", [](const TestRoot& t) { t.writeFile("QMV73ed.qld", "FAKEQLD\0garbage"); }, "cannot be opened"},
      {"header read fails",
       [](const TestRoot& t) {
         t.writeTable(testing::tableHeader(), testing::standardRecords(), {}, testing::kFailHeader);
       },
       "the header cannot be read"},
      {"table marked unusable",
       [](const TestRoot& t) { t.writeTable(testing::tableHeader(static_cast<char>(0xFF)), testing::standardRecords()); },
       "marked unusable"},
      {"record read fails",
       [](const TestRoot& t) {
         t.writeTable(testing::tableHeader(), testing::standardRecords(), {}, testing::kFailRecords);
       },
       "records of kind 5: cannot be read"},
      {"sizes do not match the count",
       [](const TestRoot& t) {
         t.writeTable(testing::tableHeader(), testing::standardRecords(), {}, testing::kFailWrongSize);
       },
       "reports 6 records in 1637 bytes"},
  };
  for (const Case& c : cases) {
    TestRoot t;
    c.breakIt(t);
    std::string error;
    EXPECT_FALSE(loadPaperTable(sourceOf(t), &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Every load failure must also make enableDeviceSettings fail.
    EXPECT_FALSE(enableDeviceSettings(t.root(), testing::kPrinter, std::nullopt)) << c.what;
  }
}

TEST(PaperTableLoad, EmptyTableLoadsWithOnlyTheEndMarker) {
  TestRoot t;
  t.writeTable(testing::tableHeader(), {});
  // An empty record list must load successfully, not fail.
  auto table = loadPaperTable(sourceOf(t));
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->records.empty());
  ASSERT_EQ(table->entries.size(), 1u);
  EXPECT_TRUE(table->entries[0].isEndMarker());
}

}  // namespace
}  // namespace tessel::driver
