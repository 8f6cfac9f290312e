// Fixtures for the settings tests: paper records and headers built field by
// field, a table file for the stand-in library, and a system root with one
// printer whose driver folder holds the stand-in library.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/byte_writer.h"
#include "common/units.h"
#include "driver/settings/paper_table.h"
#include "driver/settings/user_papers.h"
#include "fake_table.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/system_root.h"
#include "testsupport/temp_dir.h"

namespace tessel::testing {

using driver::QldHeader;
using driver::QldPaperRecord;

// Folder holding the built test libraries (FakeQld.so, TestPlug.so). It comes from TESSEL_BIN_DIR,
// falling back to the current directory.
inline std::filesystem::path binDir() {
  const char* dir = std::getenv("TESSEL_BIN_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path(".");
}

// A paper of `width` x `length` tenths of a millimetre (length 0: continuous)
// with 1.5 mm blank on each side across the head and along the feed,
// centred on the head.
inline QldPaperRecord paperRecord(int code, int width, int length, std::uint16_t kind = 0) {
  QldPaperRecord r;
  r.setNameMm(u"paper " + platform::utf8ToUtf16(std::to_string(code)));
  r.setNameInch(u"inch " + platform::utf8ToUtf16(std::to_string(code)));
  r.setMediaKind(kind ? kind : (length ? driver::kMediaKindDieCut : driver::kMediaKindContinuous));
  r.setCode(static_cast<std::int16_t>(code));
  const int widthDots = static_cast<int>(tenthsMmToDots(width));
  // The 24 dots cover the blank on both sides. The printable width is capped at the head width.
  // For example, 620 tenths gives 496 dots, 472 printable, a left offset of 180 and a room of 180,
  // which are the figures the entry tests rely on.
  const int printableDots = std::min(widthDots - 24, kHeadDots);
  r.setWidth(static_cast<std::int16_t>(width));
  r.setPrintableWidth(static_cast<std::int16_t>(width - 30));
  r.setWidthDots(static_cast<std::int16_t>(widthDots));
  r.setPrintableWidthDots(static_cast<std::int16_t>(printableDots));
  // With length 0 the length fields keep their defaults, which is how a continuous record is
  // marked.
  if (length) {
    const int lengthDots = static_cast<int>(tenthsMmToDots(length));
    r.setLength(static_cast<std::int16_t>(length));
    r.setPrintableLength(static_cast<std::int16_t>(length - 30));
    r.setLengthDots(static_cast<std::int16_t>(lengthDots));
    r.setPrintableLengthDots(static_cast<std::int16_t>(lengthDots - 24));
  }
  const int left = (kHeadDots - printableDots) / 2;
  r.setLeftOffset(static_cast<std::uint16_t>(left));
  // Shift room is the count of head dots past the printable area on the far side. It bounds how
  // far a negative across adjustment can move the area.
  r.setShiftRoom(static_cast<std::int16_t>(kHeadDots - left - printableDots));
  return r;
}

// Builds a continuous record `labels` times the single width. Printable dots become `labels` times
// one label's printable dots. The left offset and shift room are still the ones paperRecord worked
// out for the whole width.
inline QldPaperRecord multiLabelRecord(int code, int singleCode, int labels, int singleWidth) {
  QldPaperRecord r = paperRecord(code, singleWidth * labels, 0);
  const int singleDots = static_cast<int>(tenthsMmToDots(singleWidth)) - 24;
  r.setPrintableWidthDots(static_cast<std::int16_t>(singleDots * labels));
  r.setLabelsMinusOne(static_cast<std::uint8_t>(labels - 1));
  r.setSingleLabelCode(static_cast<std::int16_t>(singleCode));
  return r;
}

// Default paper code 366 is the 102 x 152 mm label of standardRecords. Its 1524 tenths give 1218
// dots at 203 dpi.
inline QldHeader tableHeader(char kind = '1', int defaultCode = 366) {
  QldHeader h;
  h.setKind(static_cast<std::uint8_t>(kind));
  h.setDeviceName(u"Halvard Tessel-730");
  h.setDefaultPaperCode(static_cast<std::int16_t>(defaultCode));
  h.setDefaultLengthTenths(1524);
  h.setDefaultLengthDots(1218);
  h.setXResolution(203);
  h.setYResolution(203);
  return h;
}

// 62 mm and 102 mm continuous, 102 x 152 mm labels (the default), 29 x 90 mm
// labels, and two 50 mm labels side by side (single-label code 280).
inline std::vector<QldPaperRecord> standardRecords() {
  // The tests index into this order: entry 1 is 366, entry 2 is the 260 roll, entry 5 is the 281
  // two-up. makePaperTable then appends an end marker.
  return {paperRecord(259, 620, 0), paperRecord(366, 1016, 1524), paperRecord(260, 1016, 0),
          paperRecord(262, 290, 900), paperRecord(280, 500, 0), multiLabelRecord(281, 280, 2, 500)};
}

inline driver::PaperTable standardTable() { return driver::makePaperTable(tableHeader(), standardRecords()); }

inline std::vector<std::uint8_t> fakeTableBytes(const QldHeader& header, const std::vector<QldPaperRecord>& records,
                                                const std::vector<std::vector<std::uint8_t>>& blobs = {},
                                                std::uint32_t failures = 0) {
  ByteWriter w;
  // Eight bytes, so the magic's terminating NUL is written too.
  for (std::size_t i = 0; i < 8; ++i) w.u8(static_cast<std::uint8_t>(kFakeTableMagic[i]));
  w.u32(failures);
  w.bytes(header.bytes());
  w.u32(static_cast<std::uint32_t>(records.size()));
  for (const auto& r : records) w.bytes(r.bytes());
  w.u32(static_cast<std::uint32_t>(blobs.size()));
  for (const auto& b : blobs) w.bytes(b);
  return w.take();
}

// Length and feed margin are in hundredths of a millimetre. The name is stored one ASCII byte per
// position from offset 0.
inline driver::UserPaperRecord userPaper(int baseCode, int lengthHundredths, int feedHundredths, int mediaClass = 0) {
  driver::UserPaperRecord u;
  const std::string name = "user " + std::to_string(baseCode);
  for (std::size_t i = 0; i < name.size(); ++i) u.setU8At(i, static_cast<std::uint8_t>(name[i]));
  u.setMediaClass(static_cast<std::uint8_t>(mediaClass));
  u.setBaseCode(static_cast<std::int16_t>(baseCode));
  u.setLength(lengthHundredths);
  u.setFeedMargin(feedHundredths);
  return u;
}

// Layout: 4 zero bytes, a 16-bit count, 4 zero bytes, then the records. A non-negative
// `declaredCount` is written in place of the real count, so a test can declare more or fewer
// records than it supplies.
inline std::vector<std::uint8_t> userPaperFileBytes(const std::vector<driver::UserPaperRecord>& papers,
                                                    int declaredCount = -1) {
  ByteWriter w;
  w.zeros(4);
  w.u16(static_cast<std::uint16_t>(declaredCount < 0 ? papers.size() : declaredCount));
  w.zeros(4);
  for (const auto& p : papers) w.bytes(p.bytes());
  return w.take();
}

inline constexpr char kPrinter[] = "Halvard Tessel-730";

// A system root with the default printer, the stand-in library installed as
// the paper table library and the standard table as its data file.
class TestRoot {
 public:
  TestRoot() : root_(dir_.path()) {
    root_.initialise();
    root_.addPrinter({kPrinter, "USB001", kPrinter, "QMV73ed.qld", platform::kPrinterAttributeBidi});
    platform::copyFile(binDir() / "FakeQld.so", root_.driverSubdirectory() / "QMV73i6.so");
    writeTable(tableHeader(), standardRecords());
  }
  const platform::SystemRoot& root() const { return root_; }
  std::filesystem::path sub(const std::string& name) const { return root_.driverSubdirectory() / name; }
  void writeTable(const QldHeader& h, const std::vector<QldPaperRecord>& records,
                  const std::vector<std::vector<std::uint8_t>>& blobs = {}, std::uint32_t failures = 0) const {
    // Tests call this after construction to replace the standard table with broken or special
    // contents.
    platform::writeFileAtomic(sub("QMV73ed.qld"), fakeTableBytes(h, records, blobs, failures));
  }
  void writeFile(const std::string& name, std::string_view text) const { platform::writeFileAtomic(sub(name), text); }

 private:
  // dir_ is declared before root_ so that it is constructed first: root_ is built from
  // dir_.path().
  TempDir dir_;
  platform::SystemRoot root_;
};

}  // namespace tessel::testing
