// Merging a device mode that an application or the spooler hands in into the
// current one. The merge works on a copy; the current record changes only
// when the whole merge succeeds.
#include <algorithm>
#include <cstring>

#include "common/byte_writer.h"
#include "driver/settings/devmode_builder.h"

namespace tessel::driver {
namespace {

constexpr std::size_t kSpecVersionOffset = 64;
constexpr std::size_t kSizeOffset = 68;
constexpr std::size_t kDriverExtraOffset = 70;
constexpr std::size_t kFieldsEnd = 76;  // a public part must reach past dmFields

constexpr int kMinLength = 254;    // tenths of a millimetre
constexpr int kMaxLength = 30000;
constexpr int kMaxFeedMm = 1270;
constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 9999;
constexpr int kResolution = 203;

// Public members and the dmFields bit that makes each one valid.
struct FieldSpan {
  std::uint32_t bit;
  std::size_t offset;
  std::size_t size;
};
constexpr FieldSpan kFieldSpans[] = {
    {kFieldOrientation, 76, 2}, {kFieldPaperSize, 78, 2},  {kFieldPaperLength, 80, 2}, {kFieldPaperWidth, 82, 2},
    {kFieldScale, 84, 2},       {kFieldCopies, 86, 2},     {kFieldPrintQuality, 90, 2}, {kFieldColor, 92, 2},
    {kFieldDuplex, 94, 2},      {kFieldYResolution, 96, 2}, {kFieldTTOption, 98, 2},   {kFieldCollate, 100, 2},
    {kFieldFormName, 102, 64},
};

std::int32_t tenthsToDots(std::int64_t y, std::int64_t tenths) { return static_cast<std::int32_t>((y * (tenths * 10000 / 254) + 5000) / 10000); }

// Requested length in dots to tenths of a millimetre, rounded as the printer
// driver always has.
std::int64_t dotsToTenths(std::int64_t dots) {
  const std::int64_t t = dots * 100000 / kResolution;
  const std::int64_t scaled = t * 254;
  return scaled / 100000 + (scaled % 100000 > 50001 ? 1 : 0);
}

int clampLength(std::int64_t length) {
  if (length < 0 || length > kMaxLength) return kMaxLength;
  if (length < 255) return kMinLength;
  return static_cast<int>(length);
}

int feedMmFromDots(std::int64_t feed) { return static_cast<int>((feed * 2540000 / kResolution + 50000) / 100000); }

void setOptionBit(DriverDevMode& dm, std::uint32_t bit, bool on) {
  dm.setRequestOptionBits(on ? (dm.requestOptionBits() | bit) : (dm.requestOptionBits() & ~bit));
}

// The code the media request block reports for an entry: a multi-label
// paper reports its single-label code.
int reportedCode(const PaperEntry& e) { return e.labelsMinusOne() != 0 ? e.singleLabelCode() : e.code(); }

const PaperEntry* entryAt(const PaperChoices& choices, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= choices.entries.size()) return nullptr;
  const PaperEntry& e = choices.entries[static_cast<std::size_t>(index)];
  return e.isEndMarker() ? nullptr : &e;
}

void selectEntry(DriverDevMode& dm, const PaperEntry& e) {
  dm.setCurrentEntry(e.number());
  if (e.mediaClass() == 0) dm.setLastPlainEntry(e.number());
  dm.setLabelsMinusOne(e.labelsMinusOne());
}

// The media request block's requests, before the public fields are checked.
void applyRequestBlock(DriverDevMode& w, const PaperChoices& choices) {
  const std::uint16_t request = w.requestMask();
  if (request & kRequestOptionBits) {
    w.setMirror((w.requestOptionBits() & kOptionMirror) ? 1 : 0);
    w.setTailCut((w.requestOptionBits() & kOptionTailCut) ? 1 : 0);
  } else {
    setOptionBit(w, kOptionMirror, w.mirror() != 0);
    setOptionBit(w, kOptionTailCut, w.tailCut() != 0);
  }
  if (request & kRequestLabels) {
    const int labels = w.requestLabels();
    w.setLabelsMinusOne(labels >= 2 && labels <= 4 ? static_cast<std::uint8_t>(labels - 1) : 0);
  } else {
    w.setRequestLabels(static_cast<std::int16_t>(w.labelsMinusOne() + 1));
  }
  if (request & kRequestPaperCode) {
    int code = w.requestPaperCode();
    if (w.labelsMinusOne() != 0) {
      for (const PaperEntry& e : choices.entries) {
        if (e.isEndMarker()) break;
        if (e.labelsMinusOne() == w.labelsMinusOne() && e.singleLabelCode() == code) {
          code = e.code();
          break;
        }
      }
    }
    w.setDmPaperSize(static_cast<std::int16_t>(code));
  } else if (const PaperEntry* e = entryAt(choices, lookUpPaper(w, choices).index)) {
    w.setRequestPaperCode(static_cast<std::int16_t>(reportedCode(*e)));
  }
  if (request & kRequestFeedMm) {
    const std::int64_t mm = std::clamp<std::int64_t>(w.requestFeed(), 0, kMaxFeedMm);
    w.setFeed(static_cast<std::uint16_t>((mm * 100000 / 254 * kResolution + 5000) / 10000));
    w.setFeedInDots(0);
  } else if (request & kRequestFeedDots) {
    w.setFeed(static_cast<std::uint16_t>(std::max<std::int16_t>(0, w.requestFeed())));
    w.setFeedInDots(1);
  }
}

// Reports the feed in the block in the unit it was last given in.
void reportFeed(DriverDevMode& w) {
  std::uint16_t valid = w.validMask() & ~(kRequestFeedMm | kRequestFeedDots);
  if (w.feedInDots() == 1) {
    w.setRequestFeed(static_cast<std::int16_t>(w.feed()));
    valid |= kRequestFeedDots;
  } else {
    w.setRequestFeed(static_cast<std::int16_t>(std::clamp(feedMmFromDots(w.feed()), 0, kMaxFeedMm)));
    valid |= kRequestFeedMm;
  }
  w.setValidMask(valid);
}

// The length of a continuous paper, clamped, in tenths of a millimetre and
// in dots.
void applyLength(DriverDevMode& w, std::int64_t length) {
  const int clamped = clampLength(length);
  w.setDmPaperLength(static_cast<std::int16_t>(clamped));
  w.setLengthTenths(clamped);
  w.setLengthDots(tenthsToDots(w.dmYResolution(), clamped));
}

void applyPaperSizeRules(DriverDevMode& w, std::uint32_t fields, const PaperChoices& choices) {
  const int mediaClass = lookupMediaClass(w);
  const int code = w.dmPaperSize();
  PaperSelection chosen{-1, -1};
  if (code == kPaperUserDefined) {
    chosen = matchUserDefinedSize((fields & kFieldPaperLength) ? std::optional<int>(w.dmPaperLength()) : std::nullopt,
                                  (fields & kFieldPaperWidth) ? std::optional<int>(w.dmPaperWidth()) : std::nullopt,
                                  mediaClass, choices, false);
  } else if (auto i = findEntry(choices.entries, code, mediaClass)) {
    chosen = {*i, -1};
  } else {
    const PaperSelection looked = lookUpPaper(w, choices);
    if (looked.userIndex >= 0) {
      chosen = looked;
    } else if (const DriverDevMode* ud = choices.userDefault) {
      // An unknown code takes the paper of the per-user default and ends here.
      w.setDmPaperSize(ud->dmPaperSize());
      w.setDmPaperWidth(ud->dmPaperWidth());
      w.setDmPaperLength(ud->dmPaperLength());
      w.setLengthTenths(ud->lengthTenths());
      w.setLengthDots(ud->lengthDots());
      w.setCurrentEntry(ud->currentEntry());
      w.setEntryBase(ud->entryBase());
      w.setMediaClass(ud->mediaClass());
      w.setLabelsMinusOne(ud->labelsMinusOne());
      w.setUserPaperNumber(0);
      return;
    } else {
      chosen = looked;
      if (const PaperEntry* e = entryAt(choices, looked.index)) w.setDmPaperSize(e->code());
    }
  }
  const PaperEntry* e = entryAt(choices, chosen.index);
  std::optional<std::int64_t> length;
  if (chosen.userIndex >= 0 && e) {
    const int n = chosen.userIndex + 1;
    const UserPaperRecord& paper = choices.userPapers[static_cast<std::size_t>(chosen.userIndex)];
    w.setUserPaperNumber(static_cast<std::uint8_t>(n));
    w.setDmPaperSize(static_cast<std::int16_t>(kPaperUserBase + n));
    w.setDmPaperWidth(e->width());
    if (e->isContinuous()) length = paper.lengthTenths();
  } else {
    w.setUserPaperNumber(0);
  }
  if (e) selectEntry(w, *e);
  if (e && !e->isContinuous()) {
    w.setDmPaperLength(e->length());
    w.setLengthTenths(e->length());
    w.setLengthDots(e->lengthDots());
    return;
  }
  if (!length) {
    if (w.hasRequestBlock() && (w.requestMask() & kRequestLength))
      length = dotsToTenths(w.requestLengthDots());
    else if (fields & kFieldPaperLength)
      length = w.dmPaperLength();
  }
  if (length) applyLength(w, *length);
}

// Rebuilds the media request block from the merged settings.
void rebuildRequestBlock(DriverDevMode& w, const PaperChoices& choices) {
  w.setRequestBlockSize(kMediaRequestSize);
  if (const PaperEntry* e = entryAt(choices, lookUpPaper(w, choices).index))
    w.setRequestPaperCode(static_cast<std::int16_t>(reportedCode(*e)));
  reportFeed(w);
  w.setRequestLabels(static_cast<std::int16_t>(w.labelsMinusOne() + 1));
  w.setRequestLengthDots(w.lengthDots());
  setOptionBit(w, kOptionMirror, w.mirror() != 0);
  setOptionBit(w, kOptionTailCut, w.tailCut() != 0);
  w.setRequestTag(kMediaRequestTag);
  if (w.requestMask() & kRequestOptionWord) w.setMediaClass(0);
}

}  // namespace

bool mergeDevMode(DriverDevMode& current, std::span<const std::uint8_t> in, const PrinterState& printer,
                  const PaperChoices& choices) {
  // 1. Sizes: a known public size or a dmSpecVersion, and every declared byte present.
  if (in.size() < kFieldsEnd) return false;
  const std::uint16_t specVersion = loadU16(in, kSpecVersionOffset);
  const std::size_t publicSize = loadU16(in, kSizeOffset);
  const std::size_t privateSize = loadU16(in, kDriverExtraOffset);
  const bool knownSize = publicSize == kPublicSize188 || publicSize == kPublicSize212 || publicSize == kDevModePublicSize;
  if (!knownSize && specVersion == 0) return false;
  if (publicSize < kFieldsEnd || in.size() < publicSize + privateSize) return false;

  DriverDevMode w = current;
  const std::size_t publicCopy = std::min(publicSize, kDevModePublicSize);
  const std::size_t privateCopy = std::min(privateSize, kDevModePrivateSize);
  std::copy_n(in.begin(), publicCopy, w.bytes().begin());
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(publicSize), privateCopy,
              w.bytes().begin() + DriverDevMode::kPrivate);
  const std::uint32_t fields = w.dmFields();
  const std::int16_t incomingYResolution = w.dmYResolution();
  // Members that the incoming record does not mark as set keep their values.
  for (const FieldSpan& f : kFieldSpans) {
    if (f.offset + f.size > publicCopy || !(fields & f.bit))
      std::copy_n(current.bytes().begin() + static_cast<std::ptrdiff_t>(f.offset), f.size,
                  w.bytes().begin() + static_cast<std::ptrdiff_t>(f.offset));
  }
  w.setDmFields(current.dmFields() | (fields & kDefaultFields));

  // 2. A private part without the media request block is not ours: the
  // current one stays (with the incoming size word, which disables the
  // block). Private settings are taken only with their tag.
  if (privateCopy < 2 || w.requestBlockSize() != kMediaRequestSize) {
    const std::uint16_t sizeWord = privateCopy >= 2 ? w.requestBlockSize() : current.requestBlockSize();
    std::copy_n(current.bytes().begin() + DriverDevMode::kPrivate, kDevModePrivateSize,
                w.bytes().begin() + DriverDevMode::kPrivate);
    w.setRequestBlockSize(sizeWord);
  }
  if (w.entryBase() != 0) return false;
  // The tag is judged on the incoming bytes: a shorter private part leaves
  // the current tag in the working copy, which is not a promise of the caller.
  constexpr std::size_t kTagOffset = 32;
  const bool tagged = privateSize >= kTagOffset + kPrivateTag.size() &&
                      std::equal(kPrivateTag.begin(), kPrivateTag.end(),
                                 in.begin() + static_cast<std::ptrdiff_t>(publicSize + kTagOffset));
  if (!tagged) {
    constexpr std::size_t kSettings = DriverDevMode::kPrivate + 32;
    std::copy(current.bytes().begin() + kSettings, current.bytes().end(), w.bytes().begin() + kSettings);
  }

  // 3. The media request block.
  if (w.hasRequestBlock()) applyRequestBlock(w, choices);

  // 4. Public fields.
  if (fields & kFieldOrientation) {
    const auto o = w.dmOrientation();
    w.setDmOrientation(o == kOrientationPortrait || o == kOrientationLandscape ? o : kOrientationLandscape);
  }
  if ((fields & kFieldScale) && w.dmScale() <= 0) w.setDmScale(100);
  if (fields & kFieldPaperSize)
    applyPaperSizeRules(w, fields, choices);
  else if (fields & kFieldPaperLength)
    applyLength(w, w.dmPaperLength());  // a length alone is held to the same limits
  if ((fields & kFieldCopies) && (w.dmCopies() < kMinCopies || w.dmCopies() > kMaxCopies)) w.setDmCopies(1);
  w.setDmPrintQuality(kResolution);
  w.setDmYResolution(kResolution);

  // 5. A private part of ours is brought in line with the public part and
  // the printer; one without the tag (another driver's) changes none of them.
  if (tagged) {
    w.setLengthTenths(w.dmPaperLength());
    w.setLengthDots(tenthsToDots(kResolution, w.dmPaperLength()));
    const std::int64_t y = w.dmYResolution();
    const auto threeMm = static_cast<std::uint16_t>((y * 11811 + 50000) / 100000);
    if (incomingYResolution == kResolution) {
      const std::int64_t feed = std::max<std::int64_t>(24 * y / kResolution, std::int64_t{w.feed()} * y / kResolution);
      w.setFeed(static_cast<std::uint16_t>(std::min<std::int64_t>(feed, UINT16_MAX)));
    } else {
      w.setFeed(threeMm);
    }
    w.setBidirectional(!printer.attributes || (*printer.attributes & platform::kPrinterAttributeBidi) ? 1 : 0);
    w.setPrinterHeldMedia(static_cast<std::uint8_t>(printer.setMedia));
  }

  // 6. The unit is taken as it comes; the record is marked as initialised.
  if (w.unitInitialised() == 0) w.setUnitInitialised(1);

  // 7. The media request block reports the result.
  if (w.hasRequestBlock()) rebuildRequestBlock(w, choices);

  if (fields & kFieldCollate) w.setCollate(w.dmCollate() != 0 ? 1 : 0);
  w.setDmCollate(w.collate() != 0 ? 1 : 0);
  w.setDmSpecVersion(current.dmSpecVersion());
  w.setDmDriverVersion(current.dmDriverVersion());
  w.setDmSize(kDevModePublicSize);
  w.setDmDriverExtra(kDevModePrivateSize);
  current = w;
  return true;
}

}  // namespace tessel::driver
