// Position adjustments of the paper records and the entries derived from them.
#include <algorithm>
#include <cstdint>

#include "common/units.h"
#include "driver/settings/driver_devmode.h"
#include "driver/settings/paper_table.h"

namespace tessel::driver {
namespace {

// Saturates at the int16 limits rather than wrapping.
std::int16_t narrow(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

// A positive across adjustment widens the paper by 2a dots and scales the width in proportion.
// With dots 400, width 500 and a 10, the width becomes (420 * 500 * 10 / 400 + 5) / 10 = 525.
void applyPositionAdjustments(QldPaperRecord& r) {
  const std::int64_t a = r.acrossAdjustment();
  if (a > 0) {
    const std::int64_t dots = r.widthDots();
    // A record without a width in dots cannot be scaled; only its dots grow.
    if (dots != 0) r.setWidth(narrow(((dots + 2 * a) * r.width() * 10 / dots + 5) / 10));
    r.setWidthDots(narrow(dots + 2 * a));
  } else if (a < 0) {
    // A negative adjustment is taken from the shift room first. With leftOffset 20, a -5 and room
    // 8, c is 3, so leftOffset becomes 25, the room becomes 3 and the adjustment becomes 0.
    const std::int64_t c = a + r.shiftRoom();
    if (c < 0) {
      // More than the room: the printable area moves to the far end of the
      // head and the rest is applied as an image shift when rendering.
      r.setAcrossAdjustment(narrow(c));
      r.setShiftRoom(0);
      r.setLeftOffset(static_cast<std::uint16_t>(std::clamp<std::int64_t>(kHeadDots - r.printableWidthDots(), 0, kHeadDots)));
    } else {
      r.setLeftOffset(static_cast<std::uint16_t>(std::clamp<std::int64_t>(r.leftOffset() - a, 0, UINT16_MAX)));
      r.setShiftRoom(narrow(c));
      r.setAcrossAdjustment(0);
    }
  }
  const std::int64_t b = r.alongAdjustment();
  // Skipped when lengthDots is zero, because the new length is divided by it.
  if (b > 0 && r.lengthDots() != 0) {
    const std::int64_t oldDots = r.lengthDots();
    const std::int64_t newDots = oldDots + 2 * b;
    r.setLengthDots(narrow(newDots));
    r.setLength(narrow((newDots * r.length() * 10 / oldDots + 5) / 10));
  }
}

// One entry per record, numbered by its position, followed by the end marker that the lookups stop
// at.
PaperEntries derivePaperEntries(const QldHeader& header, const std::vector<QldPaperRecord>& records) {
  PaperEntries entries;
  entries.reserve(records.size() + 1);
  // Kinds 2 and 5 get media class 1 only in header kinds '0' and '3'. The subclass is set in every
  // table.
  const bool classTable = header.kind() == '0' || header.kind() == '3';
  for (std::size_t i = 0; i < records.size(); ++i) {
    const QldPaperRecord& r = records[i];
    PaperEntry e;
    e.setNumber(static_cast<std::int16_t>(i));
    const std::uint16_t kind = r.mediaKind() & kMediaKindMask;
    e.setMediaClass(classTable && (kind == 2 || kind == 5) ? 1 : 0);
    e.setMediaSubclass(kind == 2 ? 1 : kind == 5 ? 2 : 0);
    e.setCode(r.code());
    const std::int16_t across[4] = {r.width(), r.printableWidth(), r.widthDots(), r.printableWidthDots()};
    const std::int16_t along[4] = {r.length(), r.printableLength(), r.lengthDots(), r.printableLengthDots()};
    // A rotated record swaps its across and along groups. Size slots 0 to 3 hold across values and
    // slots 4 to 7 hold along values.
    const bool rotated = (r.flags() & kPaperRotated) != 0;
    for (int k = 0; k < 4; ++k) {
      e.setSizeValue(k, rotated ? along[k] : across[k]);
      e.setSizeValue(4 + k, rotated ? across[k] : along[k]);
    }
    // Computed after the swap, so a rotated record's margin comes from its along values.
    e.setAcrossMargin(e.widthDots() - e.printableWidthDots());
    e.setLeftOffset(r.leftOffset());
    e.setLabelsMinusOne(r.labelsMinusOne());
    e.setPaperOrientation(rotated ? kOrientationLandscape : kOrientationPortrait);
    e.setRecord(r);
    entries.push_back(e);
  }
  entries.push_back(PaperEntry::endMarker());
  return entries;
}

PaperTable makePaperTable(const QldHeader& header, std::vector<QldPaperRecord> records) {
  // Adjustments must run first, because the entries copy the adjusted sizes and the table keeps
  // the adjusted records.
  for (auto& r : records) applyPositionAdjustments(r);
  PaperTable table;
  table.header = header;
  table.entries = derivePaperEntries(header, records);
  table.records = std::move(records);
  return table;
}

}  // namespace tessel::driver
