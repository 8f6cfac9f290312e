/*
 * Tests mergeDevMode, which lays an incoming device mode over the current one. MergeFixture holds
 * the current record, built from the standard table. It also holds the user papers, an optional
 * per-user default and the printer state. Each case builds an incoming record from the current
 * one, changes some fields, merges it and checks the result. A failed merge must leave the current
 * record unchanged.
 */
#include <gtest/gtest.h>

#include <functional>

#include "driver/settings/devmode_builder.h"
#include "fixtures.h"

namespace tessel::driver {
namespace {

struct MergeFixture {
  PaperTable table = testing::standardTable();
  UserPapers users;
  std::optional<DriverDevMode> userDefault;
  // Printer attributes say bidirectional, and no media is held by the printer. Tests replace this
  // to vary the printer.
  PrinterState printer{platform::kPrinterAttributeBidi, 0};
  DriverDevMode current;

  MergeFixture() {
    DefaultsContext context;
    context.printerName = u"Halvard Tessel-730";
    current = buildDefaultDevMode(context, table);
  }
  // Paper code 366 is the fall-back paper, the one an unknown code resolves to when there is no
  // per-user default.
  PaperChoices choices() const { return {table.entries, users, userDefault ? &*userDefault : nullptr, 366}; }
  bool merge(std::span<const std::uint8_t> in) { return mergeDevMode(current, in, printer, choices()); }
  bool merge(const DriverDevMode& in) { return merge(in.bytes()); }
  // An incoming record: the current one with the given public fields marked.
  DriverDevMode incoming(std::uint32_t fields) const {
    DriverDevMode in = current;
    in.setDmFields(fields);
    return in;
  }
};

// Each case uses a fresh fixture. It marks only the named public fields, so the value checks apply
// to marked fields alone.
TEST(DevModeMerge, PublicFieldsAreCheckedAndLengthsClamped) {
  struct Case {
    const char* what;
    std::uint32_t fields;
    std::function<void(DriverDevMode&)> set;
    std::function<int(const DriverDevMode&)> get;
    int expected;
  };
  // The value a case reads back after the merge, compared against its expected number.
  const auto copies = [](const DriverDevMode& d) { return int{d.dmCopies()}; };
  const auto orientation = [](const DriverDevMode& d) { return int{d.dmOrientation()}; };
  const auto length = [](const DriverDevMode& d) { return int{d.dmPaperLength()}; };
  // Sets a user-defined size of the given length on the 620-wide paper.
  const auto userSize = [](int l) {
    return [l](DriverDevMode& d) {
      d.setDmPaperSize(kPaperUserDefined);
      d.setDmPaperLength(static_cast<std::int16_t>(l));
      d.setDmPaperWidth(620);
    };
  };
  const std::uint32_t sizeFields = kFieldPaperSize | kFieldPaperLength | kFieldPaperWidth;
  const Case cases[] = {
      {"copies 0", kFieldCopies, [](DriverDevMode& d) { d.setDmCopies(0); }, copies, 1},
      {"copies 10000", kFieldCopies, [](DriverDevMode& d) { d.setDmCopies(10000); }, copies, 1},
      {"copies 9999", kFieldCopies, [](DriverDevMode& d) { d.setDmCopies(9999); }, copies, 9999},
      {"copies unmarked", 0, [](DriverDevMode& d) { d.setDmCopies(0); }, copies, 1},
      {"orientation 3", kFieldOrientation, [](DriverDevMode& d) { d.setDmOrientation(3); }, orientation, 2},
      {"orientation 1", kFieldOrientation, [](DriverDevMode& d) { d.setDmOrientation(1); }, orientation, 1},
      {"length 20 mm", sizeFields, userSize(200), length, 254},
      {"length 3100 mm", sizeFields, userSize(31000), length, 30000},
      {"negative length", sizeFields, userSize(-5), length, 30000},
      {"length 100 mm", sizeFields, userSize(1000), length, 1000},
      {"length without paper size", kFieldPaperLength, [](DriverDevMode& d) { d.setDmPaperLength(10); }, length, 254},
      {"die-cut length from the entry", kFieldPaperSize | kFieldPaperLength,
       [](DriverDevMode& d) {
         // Code 262 is a label entry whose own length of 900 replaces the requested 5000.
         d.setDmPaperSize(262);
         d.setDmPaperLength(5000);
       },
       length, 900},
      {"resolution forced", kFieldPrintQuality | kFieldYResolution,
       [](DriverDevMode& d) {
         // Both resolution values are forced to 203, read back as 203 × 1000 + 203.
         d.setDmPrintQuality(600);
         d.setDmYResolution(300);
       },
       [](const DriverDevMode& d) { return d.dmPrintQuality() * 1000 + d.dmYResolution(); }, 203203},
  };
  for (const Case& c : cases) {
    MergeFixture f;
    DriverDevMode in = f.incoming(c.fields);
    c.set(in);
    ASSERT_TRUE(f.merge(in)) << c.what;
    EXPECT_EQ(c.get(f.current), c.expected) << c.what;
    // Whatever case ran, the private length in tenths mirrors the public paper length.
    EXPECT_EQ(f.current.lengthTenths(), f.current.dmPaperLength()) << c.what;
  }
  MergeFixture f;
  DriverDevMode in = f.incoming(sizeFields);
  userSize(200)(in);
  ASSERT_TRUE(f.merge(in));
  EXPECT_EQ(f.current.dmPaperSize(), kPaperUserDefined);
  // The clamped 254 tenths of a millimetre give 254 × 203 / 254 = 203 dots.
  EXPECT_EQ(f.current.lengthDots(), 203);
  EXPECT_EQ(f.current.currentEntry(), 0);  // the 62 mm roll
}

// Each malformed record must make the merge fail and leave the current record exactly as before,
// even though the incoming one changes copies to 7.
TEST(DevModeMerge, MalformedRecordsFailAndLeaveTheCurrentOne) {
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>(const DriverDevMode&)> make;
  };
  const auto bytesOf = [](const DriverDevMode& d) { return std::vector<std::uint8_t>(d.bytes().begin(), d.bytes().end()); };
  const Case cases[] = {
      {"unknown size without dmSpecVersion",
       [&](const DriverDevMode& d) {
         auto b = bytesOf(d);
         // Offset 64 is cleared to give no dmSpecVersion. The public size at offset 68 is set to
         // 200, a size that is not accepted.
         storeU16(b, 64, 0);
         storeU16(b, 68, 200);
         return b;
       }},
      {"truncated private part", [&](const DriverDevMode& d) { auto b = bytesOf(d); b.resize(300); return b; }},
      {"too short for its header", [&](const DriverDevMode& d) { auto b = bytesOf(d); b.resize(70); return b; }},
      {"public part without fields",
       [&](const DriverDevMode& d) {
         auto b = bytesOf(d);
         // A public size of 40 leaves no room for the fields the record claims.
         storeU16(b, 68, 40);
         return b;
       }},
      {"nonzero entry base",
       [&](const DriverDevMode& d) {
         DriverDevMode x = d;
         x.setEntryBase(3);
         return bytesOf(x);
       }},
  };
  for (const Case& c : cases) {
    MergeFixture f;
    DriverDevMode in = f.incoming(kDefaultFields);
    in.setDmCopies(7);
    const DriverDevMode before = f.current;
    EXPECT_FALSE(f.merge(c.make(in))) << c.what;
    EXPECT_EQ(f.current, before) << c.what;
  }
  // Older known sizes, and any size with a dmSpecVersion, are accepted.
  for (std::uint16_t size : {std::uint16_t{188}, std::uint16_t{212}}) {
    MergeFixture f;
    DriverDevMode in = f.incoming(kFieldCopies);
    in.setDmCopies(7);
    // A dmSpecVersion of 0 forces the check on the size alone. Sizes 188 and 212 pass it.
    in.setDmSpecVersion(0);
    in.setDmSize(size);
    in.setDmDriverExtra(0);
    ASSERT_TRUE(f.merge(std::span(in.bytes()).first(size))) << size;
    EXPECT_EQ(f.current.dmCopies(), 7);
    // The merged record keeps its own 220/272 layout whatever size came in.
    EXPECT_EQ(f.current.dmSize(), 220);
    EXPECT_EQ(f.current.dmDriverExtra(), 272);
  }
}

// A record from another driver may bring public fields only. None of the current private settings
// may change.
TEST(DevModeMerge, DeviceModeOfAnotherDriverKeepsEveryPrivateSetting) {
  MergeFixture f;
  f.current.setMirror(1);
  f.current.setHalftone(1);
  f.current.setContrast(-5);
  f.current.setBrightness(7);
  f.current.setQualityMode(1);
  f.current.setCutRearBlank(1);
  f.current.setReverseOrder(1);
  f.current.setFeed(40);
  f.current.setUnitInitialised(1);  // as after the stored device mode
  const DriverDevMode before = f.current;

  // Another driver's record: the standard public part and 40 bytes of its own.
  std::vector<std::uint8_t> in(f.current.bytes().begin(), f.current.bytes().begin() + 220);
  // The record claims 40 private bytes, marks only copies, and puts copies 2 at offset 86.
  storeU16(in, 70, 40);
  storeU32(in, 72, kFieldCopies);
  storeU16(in, 86, 2);
  // The 40 private bytes are filled with 0x55, so any of them taken over would show.
  in.resize(260, 0x55);
  ASSERT_TRUE(f.merge(in));
  EXPECT_EQ(f.current.dmCopies(), 2);
  // Everything from 32 bytes past the start of the private part to the end must match the record
  // from before the merge.
  const std::size_t settings = DriverDevMode::kPrivate + 32;
  EXPECT_TRUE(std::equal(f.current.bytes().begin() + settings, f.current.bytes().end(), before.bytes().begin() + settings));
  // The block of another driver is not honoured afterwards.
  EXPECT_FALSE(f.current.hasRequestBlock());

  // A record that carries the block but not the private tag keeps the settings too.
  MergeFixture g;
  g.current.setHalftone(0);
  DriverDevMode blockOnly = g.incoming(0);
  // A foreign tag with a request block still keeps halftone and mirror at their current values.
  blockOnly.setPrivateTag("XXXX");
  blockOnly.setHalftone(2);
  blockOnly.setMirror(1);
  ASSERT_TRUE(g.merge(blockOnly));
  EXPECT_EQ(g.current.halftone(), 0);
  EXPECT_EQ(g.current.mirror(), 0);
  EXPECT_TRUE(g.current.hasPrivateTag());
}

// Without the private tag nothing is brought in line with the printer: the
// bidirectional flag, printer-held media and a die-cut label's small feed
// stay as they were, whether the private part is only the request block or
// a full part of someone else's.
TEST(DevModeMerge, UntaggedPrivatePartLeavesPrinterSettingsAlone) {
  struct Case {
    const char* what;
    std::function<std::vector<std::uint8_t>(const DriverDevMode&)> make;
  };
  const Case cases[] = {
      {"only the request block",
       [](const DriverDevMode& d) {
         std::vector<std::uint8_t> b(d.bytes().begin(), d.bytes().begin() + 220 + kMediaRequestSize);
         storeU16(b, 70, kMediaRequestSize);
         return b;
       }},
      {"a full part with another tag",
       [](const DriverDevMode& d) {
         DriverDevMode x = d;
         x.setPrivateTag("XXXX");
         x.setBidirectional(0);
         x.setPrinterHeldMedia(1);
         x.setFeed(60);
         return std::vector<std::uint8_t>(x.bytes().begin(), x.bytes().end());
       }},
  };
  for (const Case& c : cases) {
    MergeFixture f;
    // The printer reports not bidirectional and media held. The current feed of 12 is a die-cut
    // label's small feed.
    f.printer = {0, 1};  // not bidirectional, media held by the printer
    f.current.setFeed(12);
    const DriverDevMode in = f.incoming(kFieldCopies);
    ASSERT_TRUE(f.merge(c.make(in))) << c.what;
    // These stay at the fixture's values, although the printer state would change them for a
    // tagged record.
    EXPECT_EQ(f.current.bidirectional(), 1) << c.what;
    EXPECT_EQ(f.current.printerHeldMedia(), 0) << c.what;
    EXPECT_EQ(f.current.feed(), 12) << c.what;
  }
}

// With the current driver's tag, the private settings are taken over. Printer-dependent fields are
// then set from the printer state.
TEST(DevModeMerge, OwnPrivatePartIsTakenAndBroughtInLineWithThePrinter) {
  struct Case {
    std::uint16_t feed;
    std::int16_t yResolution;
    std::uint16_t expectedFeed;
  };
  // A feed of 10 at 203 is raised to 24, and 40 at 203 stays 40. At a y resolution of 300 the feed
  // becomes 24 even when 40 is requested.
  for (const Case c : {Case{10, 203, 24}, Case{40, 203, 40}, Case{40, 300, 24}}) {
    MergeFixture f;
    // Attributes unknown (nullopt), media held by the printer.
    f.printer = {std::nullopt, 1};
    DriverDevMode in = f.incoming(kFieldYResolution);
    in.setHalftone(1);
    in.setMirror(1);
    in.setUnit(1);
    in.setUnitInitialised(0);
    in.setFeed(c.feed);
    in.setBidirectional(0);
    in.setDmYResolution(c.yResolution);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.feed(), c.expectedFeed) << c.feed << "/" << c.yResolution;
    EXPECT_EQ(f.current.halftone(), 1);
    EXPECT_EQ(f.current.mirror(), 1);
    EXPECT_EQ(f.current.requestOptionBits() & kOptionMirror, kOptionMirror);
    EXPECT_EQ(f.current.unit(), 1);
    EXPECT_EQ(f.current.unitInitialised(), 1);
    // The incoming record asked for 0, but with unreadable attributes the merge keeps
    // bidirectional at 1.
    EXPECT_EQ(f.current.bidirectional(), 1);  // attributes unreadable
    EXPECT_EQ(f.current.printerHeldMedia(), 1);
  }
  MergeFixture f;
  // Readable attributes without the bidi bit turn bidirectional off.
  f.printer.attributes = 0;
  ASSERT_TRUE(f.merge(f.incoming(0)));
  EXPECT_EQ(f.current.bidirectional(), 0);
}

TEST(DevModeMerge, MediaRequestBlock) {
  {  // Option bits set mirror and tail cut.
    MergeFixture f;
    DriverDevMode in = f.incoming(0);
    in.setRequestMask(kRequestOptionBits);
    // The low bit 1 is kept in the option bits alongside the mirror and tail cut bits.
    in.setRequestOptionBits(kOptionMirror | kOptionTailCut | 1);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.mirror(), 1);
    EXPECT_EQ(f.current.tailCut(), 1);
    EXPECT_EQ(f.current.requestOptionBits(), kOptionMirror | kOptionTailCut | 1);
  }
  {  // Two labels of a single-label code select the two-label paper.
    MergeFixture f;
    DriverDevMode in = f.incoming(kFieldPaperSize);
    in.setRequestMask(kRequestPaperCode | kRequestLabels);
    // Code 280 with two labels becomes code 281, entry 5 and a labelsMinusOne of 1. The request
    // block still reports 280 and 2.
    in.setRequestPaperCode(280);
    in.setRequestLabels(2);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.dmPaperSize(), 281);
    EXPECT_EQ(f.current.labelsMinusOne(), 1);
    EXPECT_EQ(f.current.currentEntry(), 5);
    EXPECT_EQ(f.current.requestPaperCode(), 280);  // reported as the single label
    EXPECT_EQ(f.current.requestLabels(), 2);
  }
  struct FeedCase {
    std::uint16_t mask;
    std::int16_t value;
    std::uint16_t feed;
    std::int16_t reported;
    std::uint16_t validFeedBit;
  };
  // 5 mm becomes 40 dots. 2 mm is raised to 3 mm, about 24 dots, and reported as 3. A negative dot
  // count falls back to 24. The valid mask keeps the unit that was requested.
  for (const FeedCase c : {FeedCase{kRequestFeedMm, 5, 40, 5, kRequestFeedMm},
                           FeedCase{kRequestFeedDots, 30, 30, 30, kRequestFeedDots},
                           FeedCase{kRequestFeedMm, 2, 24, 3, kRequestFeedMm},
                           FeedCase{kRequestFeedDots, -8, 24, 24, kRequestFeedDots}}) {
    MergeFixture f;
    DriverDevMode in = f.incoming(0);
    in.setRequestMask(c.mask);
    in.setRequestFeed(c.value);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.feed(), c.feed) << c.mask << " " << c.value;
    EXPECT_EQ(f.current.requestFeed(), c.reported) << c.mask << " " << c.value;
    EXPECT_EQ(f.current.validMask() & (kRequestFeedMm | kRequestFeedDots), c.validFeedBit);
  }
  {  // A requested length in dots sets a continuous paper's length.
    MergeFixture f;
    DriverDevMode in = f.incoming(kFieldPaperSize);
    in.setDmPaperSize(260);
    in.setRequestMask(kRequestLength);
    in.setRequestLengthDots(800);
    ASSERT_TRUE(f.merge(in));
    // The 800 requested dots give 800 × 254 / 203 ≈ 1000.98, which rounds to 1001 tenths of a
    // millimetre.
    EXPECT_EQ(f.current.dmPaperLength(), 1001);
    EXPECT_EQ(f.current.lengthDots(), 800);
    EXPECT_EQ(f.current.requestLengthDots(), 800);
  }
  {  // The option word request clears the media class.
    MergeFixture f;
    DriverDevMode in = f.incoming(0);
    // The media class is set on the incoming record so the check can see that the option word
    // request clears it.
    in.setMediaClass(1);
    in.setRequestMask(kRequestOptionWord);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.mediaClass(), 0);
  }
}

TEST(DevModeMerge, PaperSizeRules) {
  const std::uint32_t fields = kFieldPaperSize | kFieldPaperLength | kFieldPaperWidth;
  {  // A user paper code prints on its base paper with its own length.
    MergeFixture f;
    f.users = {testing::userPaper(259, 3000, 300), testing::userPaper(260, 5000, 300)};
    DriverDevMode in = f.incoming(kFieldPaperSize);
    // Code 318 names user paper 2, whose base code 260 gives the width of 1016 and entry 2.
    in.setDmPaperSize(318);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.dmPaperSize(), 318);
    EXPECT_EQ(f.current.userPaperNumber(), 2);
    EXPECT_EQ(f.current.dmPaperWidth(), 1016);
    // The user paper's length gives 500 tenths of a millimetre, which is 500 × 203 / 254 ≈ 399.6,
    // so 400 dots.
    EXPECT_EQ(f.current.dmPaperLength(), 500);
    EXPECT_EQ(f.current.lengthDots(), 400);
    EXPECT_EQ(f.current.currentEntry(), 2);
  }
  {  // A user-defined size that fits a user paper selects it.
    MergeFixture f;
    f.users = {testing::userPaper(260, 5000, 300)};
    DriverDevMode in = f.incoming(fields);
    in.setDmPaperSize(kPaperUserDefined);
    // 503 × 1010 is close enough to user paper 1 (500 × 1016) to become code 317.
    in.setDmPaperLength(503);
    in.setDmPaperWidth(1010);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.dmPaperSize(), 317);
    EXPECT_EQ(f.current.userPaperNumber(), 1);
  }
  {  // A user-defined size that fits a label size selects the label.
    MergeFixture f;
    DriverDevMode in = f.incoming(fields);
    in.setDmPaperSize(kPaperUserDefined);
    // 905 × 295 fits the label at entry 3. The length is set to its 900 while the code stays
    // user-defined.
    in.setDmPaperLength(905);
    in.setDmPaperWidth(295);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.dmPaperSize(), kPaperUserDefined);
    EXPECT_EQ(f.current.currentEntry(), 3);
    EXPECT_EQ(f.current.dmPaperLength(), 900);
  }
  {  // An unknown code without a per-user default takes the looked-up paper.
    MergeFixture f;
    DriverDevMode in = f.incoming(kFieldPaperSize);
    in.setDmPaperSize(999);
    ASSERT_TRUE(f.merge(in));
    // Code 999 is unknown, so the fall-back paper 366 at entry 1 is used.
    EXPECT_EQ(f.current.dmPaperSize(), 366);
    EXPECT_EQ(f.current.currentEntry(), 1);
  }
  {  // With a per-user default, an unknown code takes its paper.
    MergeFixture f;
    DriverDevMode ud = f.current;
    ud.setDmPaperSize(259);
    ud.setDmPaperWidth(620);
    ud.setDmPaperLength(777);
    ud.setLengthTenths(777);
    ud.setLengthDots(621);
    ud.setCurrentEntry(0);
    // The per-user default carries code 259 at entry 0 with its own width and lengths. An unknown
    // code then takes all of these instead of paper 366.
    f.userDefault = ud;
    DriverDevMode in = f.incoming(kFieldPaperSize);
    in.setDmPaperSize(999);
    ASSERT_TRUE(f.merge(in));
    EXPECT_EQ(f.current.dmPaperSize(), 259);
    EXPECT_EQ(f.current.dmPaperWidth(), 620);
    EXPECT_EQ(f.current.dmPaperLength(), 777);
    EXPECT_EQ(f.current.currentEntry(), 0);
  }
}

}  // namespace
}  // namespace tessel::driver
