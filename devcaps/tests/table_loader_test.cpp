/*
 * Tests the paper table loader and the QMV74F shared object that uses it. FakeLibrary stands in
 * for the paper table library: readPaperGroups reaches its static functions through a
 * qld::QldTable, and each step can be made to fail by a static switch. Because that state outlives
 * any one case, reset must run before each case. Qmv74fTest builds a fresh system root in a
 * temporary directory for each test and copies the built QMV74F into its driver subfolder. It can
 * add the paper table library and a preset table file, then points TESSEL_ROOT at the root before
 * loading the object and calling its exported capability function.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "testsupport/temp_dir.h"
#include "devcaps/capabilities.h"
#include "devcaps/qmv74f.h"
#include "devcaps/table_loader.h"
#include "platform/environment.h"
#include "platform/shared_library.h"
#include "platform/system_root.h"
#include "record_fixture.h"

namespace fs = std::filesystem;

namespace tessel::devcaps {
namespace {

using testing::RecordFields;

// An in-process paper table library whose every step can be made to fail.
struct FakeLibrary {
  static inline std::vector<std::uint8_t> header, records;
  static inline bool openOk = true, headerOk = true, readOk = true;
  static inline int reportedExtra = 0;  // bytes added to the size the query reports
  // Counts of successful opens and of closes, compared so that each handle opened in a case is
  // closed again.
  static inline int opened = 0, closed = 0;

  static void reset() {
    header = testing::header();
    RecordFields a, b;
    // The first record keeps the default kind 11 and goes to group B; kind 138 puts the second
    // record in group A.
    b.kind = 138;
    records = testing::records({a, b});
    openOk = headerOk = readOk = true;
    reportedExtra = opened = closed = 0;
  }
  // The handle only needs to be non-null; it points at the header vector and is not read through.
  static int open(void** h, const void*) {
    if (!openOk) return 0;
    ++opened;
    *h = &header;
    return 1;
  }
  static void close(void*) { ++closed; }
  // Copies the whole header and reports 118 bytes written whatever buffer size is passed.
  static int readHeader(void*, int, void* buffer, std::uint32_t, std::uint32_t* written) {
    if (!headerOk) return 0;
    std::memcpy(buffer, header.data(), header.size());
    *written = 118;
    return 1;
  }
  // Only kind 1 is answered. The needed size and record count are set before the buffer is
  // checked, so a call with no buffer or too small a buffer returns 0 but still reports how much
  // to allocate.
  static int readRecords(void*, int kind, void* buffer, std::uint32_t size, std::uint32_t* needed,
                         std::uint32_t* count) {
    if (kind != 1) return 0;
    *needed = static_cast<std::uint32_t>(records.size() + reportedExtra);
    *count = static_cast<std::uint32_t>(records.size() / 252);
    if (!buffer || size < records.size() || !readOk) return 0;
    std::memcpy(buffer, records.data(), records.size());
    return 1;
  }
  // The first member holds the size of the table itself, followed by the four entry points.
  static qld::QldTable table() {
    return {sizeof(qld::QldTable), &FakeLibrary::open, &FakeLibrary::close, &FakeLibrary::readHeader,
            &FakeLibrary::readRecords};
  }
};

TEST(TableLoaderTest, EveryFailingStepFailsTheLoadAndClosesWhatWasOpened) {
  struct Case {
    const char* name;
    void (*arrange)();
    bool loads;
    const char* errorPart;
  };
  const Case cases[] = {
      {"all well", [] {}, true, ""},
      {"open", [] { FakeLibrary::openOk = false; }, false, "cannot be opened"},
      {"header", [] { FakeLibrary::headerOk = false; }, false, "header"},
      {"size", [] { FakeLibrary::reportedExtra = 7; }, false, "reports"},
      {"records", [] { FakeLibrary::readOk = false; }, false, "records of kind 1: cannot be read"},
  };
  for (const auto& c : cases) {
    FakeLibrary::reset();
    c.arrange();
    std::string error;
    const auto groups = readPaperGroups(FakeLibrary::table(), "/x/QMV74ad.qld", 1252, &error);
    EXPECT_EQ(groups.has_value(), c.loads) << c.name;
    // In the passing case the expected part is empty, which find locates at position 0 in any
    // string.
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    // This also holds when the open fails, because both counts then stay at zero.
    EXPECT_EQ(FakeLibrary::closed, FakeLibrary::opened) << c.name;
    if (groups) {
      EXPECT_EQ(groups->table.kind1, '1');
      // One paper in group A and one in group B, from the two records that reset sets up.
      EXPECT_EQ(groups->a.papers.size(), 1u);
      EXPECT_EQ(groups->b.papers.size(), 1u);
    }
  }
}

// QMV74F itself: the load happens while the shared object is loaded. Each
// case loads its own copy from its own system root, so that every load runs
// the attach afresh.
class Qmv74fTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TESSEL_BIN_DIR must name the build output that holds QMV74F.so, the fixture folder and the
    // folder named 3.
    bin_ = fs::path(std::getenv("TESSEL_BIN_DIR"));
    root_.emplace(dir_.path());
    ASSERT_TRUE(root_->initialise());
    fs::create_directories(root_->driverSubdirectory());
    fs::copy_file(bin_ / "QMV74F.so", root_->driverSubdirectory() / "QMV74F.so");
  }
  void installLibrary() {
    // The fixture library is copied under a lower-case name.
    fs::copy_file(bin_ / "devcaps-fixture" / "QMV74i3.so", root_->driverSubdirectory() / "qmv74i3.so");
  }
  void installTable(const std::vector<RecordFields>& fieldSets) {
    std::ofstream out(root_->driverSubdirectory() / "QMV74AD.QLD", std::ios::binary);
    // The preset table file is the header, with kind characters '0' and '2' and a default length
    // of 1218 dots and 1524 tenths, followed directly by the records.
    auto bytes = testing::header('0', '2', 1218, 1524);
    const auto recs = testing::records(fieldSets);
    bytes.insert(bytes.end(), recs.begin(), recs.end());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::unique_ptr<platform::SharedLibrary> load() {
    // TESSEL_ROOT is set before the load because the object reads its table while it loads.
    EXPECT_TRUE(platform::setEnvironmentVariable("TESSEL_ROOT", dir_.path().string()));
    return platform::SharedLibrary::load(root_->driverSubdirectory() / kLibraryName);
  }

  fs::path bin_;
  tessel::testing::TempDir dir_;
  std::optional<platform::SystemRoot> root_;
};

TEST_F(Qmv74fTest, AnswersFromThePresetTableReadAtLoad) {
  installLibrary();
  RecordFields tape, label;
  tape.kind = 10;
  tape.length = {0, 0, 0, 0};
  label.kind = 139;
  installTable({tape, label});
  const auto lib = load();
  ASSERT_TRUE(lib);
  const auto query = lib->function<MyDeviceCapabilitiesFn>(kExportName);
  ASSERT_TRUE(query);
  // The table kind answer packs the header's second kind character in the high byte and the first
  // in the low byte.
  EXPECT_EQ(query(nullptr, nullptr, kCapTableKind, nullptr, nullptr), '2' * 256u + '0');
  std::vector<std::uint8_t> dm(156, 0);
  storeU16(dm, kDevModeSizeOffset, 156);
  storeU16(dm, kDevModePrintQualityOffset, 203);
  storeU16(dm, kDevModeYResolutionOffset, 203);
  // Without an output buffer the call only returns the paper count.
  ASSERT_EQ(query(nullptr, "Tessel-740", kCapPapers, nullptr, dm.data()), 2u);
  std::vector<std::uint8_t> out(2 * kPaperRecordBytes);
  ASSERT_EQ(query(nullptr, "Tessel-740", kCapPapers, out.data(), dm.data()), 2u);
  // Offset 124 holds the flags, and 0x50 belongs to kind 139, so the group A label comes first
  // even though the tape was installed first.
  EXPECT_EQ(loadU32(out, 124), 0x50u);                       // the group A label first
  // The tape's zero length took the table default of 1218 dots.
  EXPECT_EQ(loadU16(out, kPaperRecordBytes + 2), 1218u);      // then the tape, default length
}

// The real paper table library and the compiled preset table of the build.
TEST_F(Qmv74fTest, AnswersFromTheBuildsPresetTable) {
  const auto built = bin_ / "3";
  for (const char* name : {"QMV74i3.so", "QMV74ad.qld"})
    fs::copy_file(built / name, root_->driverSubdirectory() / name);
  const auto lib = load();
  ASSERT_TRUE(lib);
  const auto query = lib->function<MyDeviceCapabilitiesFn>(kExportName);
  ASSERT_TRUE(query);
  EXPECT_EQ(query(nullptr, nullptr, kCapTableKind, nullptr, nullptr), '2' * 256u + '1');

  std::vector<std::uint8_t> dm(156, 0);
  storeU16(dm, kDevModeSizeOffset, 156);
  storeU16(dm, kDevModePrintQualityOffset, 406);
  storeU16(dm, kDevModeYResolutionOffset, 406);
  const std::uint32_t count = query(nullptr, nullptr, kCapPapers, nullptr, dm.data());
  ASSERT_EQ(count, 17u);  // the papers of QMV74ad.txt
  std::vector<std::uint8_t> out(count * kPaperRecordBytes);
  ASSERT_EQ(query(nullptr, nullptr, kCapPapers, out.data(), dm.data()), count);
  auto paper = [&](int code) -> std::span<const std::uint8_t> {
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto r = std::span<const std::uint8_t>(out).subspan(i * kPaperRecordBytes, kPaperRecordBytes);
      if (loadU16(r, 0) == code) return r;
    }
    return {};
  };
  const auto tape = paper(350);  // 12 mm continuous: the table's default length
  ASSERT_FALSE(tape.empty());
  // At 406 dpi, dot values come out as twice the 203-dpi figures: 2 * 1218 along and 2 * 96
  // across. Sizes in tenths of a millimetre stay at 1524 and 120.
  EXPECT_EQ(loadU16(tape, 2), 2 * 1218);
  EXPECT_EQ(loadU16(tape, 4), 1524);
  EXPECT_EQ(loadU16(tape, 112), 2 * 96);
  EXPECT_EQ(loadU16(tape, 114), 120);
  // The first name sits as narrow zero-terminated text at offset 12.
  EXPECT_STREQ(reinterpret_cast<const char*>(tape.data() + 12), "12mm");
  const auto label = paper(366);  // the default 102 x 152 mm label
  ASSERT_FALSE(label.empty());
  EXPECT_EQ(loadU16(label, 2), 2 * 1218);
  EXPECT_EQ(loadU16(label, 4), 1524);
  EXPECT_EQ(loadU32(label, 124), 0x10u);  // media kind 75
}

// Without its paper table library or its preset table the library still
// loads (a shared object cannot refuse its load here), but answers nothing,
// not even the capabilities that need no table.
void expectUnusable(platform::SharedLibrary* lib) {
  // Both queries fail, including the identification query.
  ASSERT_TRUE(lib);
  const auto query = lib->function<MyDeviceCapabilitiesFn>(kExportName);
  ASSERT_TRUE(query);
  EXPECT_EQ(query(nullptr, nullptr, kCapTableKind, nullptr, nullptr), kCapabilityError);
  EXPECT_EQ(query(nullptr, nullptr, kCapIdentification, nullptr, nullptr), kCapabilityError);
}

TEST_F(Qmv74fTest, WithoutThePaperTableLibraryTheLibraryIsUnusable) {
  // Only the preset table is installed, without the paper table library.
  installTable({RecordFields{}});
  expectUnusable(load().get());
}

TEST_F(Qmv74fTest, WithoutThePresetTableTheLibraryIsUnusable) {
  installLibrary();
  expectUnusable(load().get());
}

}  // namespace
}  // namespace tessel::devcaps
