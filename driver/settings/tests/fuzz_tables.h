// A small paper table for the fuzz targets: rolls, labels, a rotated label
// and a two-up roll, built in memory.
#pragma once

#include "common/units.h"
#include "driver/settings/paper_table.h"
#include "driver/settings/user_papers.h"

namespace tessel::driver::fuzzing {

// Unlike the fixture records, there is no head centring here. Printable dots are always dots minus
// 24, and left offset and shift room are not set.
inline QldPaperRecord record(int code, int width, int length, int labels = 1, int single = 0) {
  QldPaperRecord r;
  r.setCode(static_cast<std::int16_t>(code));
  r.setMediaKind(length ? kMediaKindDieCut : kMediaKindContinuous);
  const auto dots = static_cast<std::int16_t>(tenthsMmToDots(width));
  r.setWidth(static_cast<std::int16_t>(width));
  r.setPrintableWidth(static_cast<std::int16_t>(width - 30));
  r.setWidthDots(dots);
  r.setPrintableWidthDots(static_cast<std::int16_t>(dots - 24));
  if (length) {
    const auto ldots = static_cast<std::int16_t>(tenthsMmToDots(length));
    r.setLength(static_cast<std::int16_t>(length));
    r.setPrintableLength(static_cast<std::int16_t>(length - 30));
    r.setLengthDots(ldots);
    r.setPrintableLengthDots(static_cast<std::int16_t>(ldots - 24));
  }
  r.setLabelsMinusOne(static_cast<std::uint8_t>(labels - 1));
  r.setSingleLabelCode(static_cast<std::int16_t>(single));
  return r;
}

// Beyond the plain rolls and labels, this table has a two-up roll of 280 (281), a record flagged
// rotated (368), one of media kind 5 (370), and one with negative across and along adjustments
// (371). The fuzzers reach those paths through it.
inline PaperTable fuzzTable() {
  QldHeader h;
  h.setKind('0');
  h.setDefaultPaperCode(366);
  h.setDefaultLengthTenths(1524);
  h.setDefaultLengthDots(1218);
  h.setXResolution(203);
  h.setYResolution(203);
  QldPaperRecord rotated = record(368, 1524, 1016);
  rotated.setFlags(kPaperRotated);
  QldPaperRecord classOne = record(370, 500, 300);
  classOne.setMediaKind(5);
  QldPaperRecord shifted = record(371, 620, 0);
  shifted.setAcrossAdjustment(-400);
  shifted.setAlongAdjustment(-8);
  return makePaperTable(h, {record(259, 620, 0), record(366, 1016, 1524), record(260, 1016, 0), record(280, 500, 0),
                            record(281, 1000, 0, 2, 280), rotated, classOne, shifted});
}

// A user paper on the 260 roll (length 5000, feed margin 300 hundredths) and a copy of it on the
// 366 label with media class 1.
inline UserPapers fuzzUserPapers() {
  UserPaperRecord u;
  u.setBaseCode(260);
  u.setLength(5000);
  u.setFeedMargin(300);
  UserPaperRecord v = u;
  v.setBaseCode(366);
  v.setMediaClass(1);
  return {u, v};
}

}  // namespace tessel::driver::fuzzing
