// The driver's default device mode: fixed defaults, then the paper table
// header and its default paper, then the defaults file.
#include <algorithm>

#include "driver/settings/devmode_builder.h"
#include "platform/ini_file.h"

namespace tessel::driver {
namespace {

// The ANSI-text capability bit is set only for these code pages.
bool ansiTextCodePage(unsigned cp) { return cp == 1252 || cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// Sets or clears one option bit and leaves the other bits as they are.
void setOptionBit(DriverDevMode& dm, std::uint32_t bit, bool on) {
  dm.setRequestOptionBits(on ? (dm.requestOptionBits() | bit) : (dm.requestOptionBits() & ~bit));
}

// The index of the first record with this code.
std::optional<std::size_t> findRecord(const std::vector<QldPaperRecord>& records, int code) {
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].code() == code) return i;
  return std::nullopt;
}

// Each key changes the device mode only when it is present in the defaults section. Values are cut
// down to 16 or 8 bits by the casts. The order matters: YResolution comes before Length, so the
// length conversion uses the file's resolution. Length and Feed come before PaperSize, so a paper
// record with a known length overrides both.
void applyDefaultsFile(DriverDevMode& dm, const DefaultsContext& context, const PaperTable& table) {
  const platform::IniDocument doc = platform::IniFile(context.defaultsFile).load();
  const auto key = [&](std::string_view name) -> std::optional<std::int64_t> {
    if (!doc.get(kDefaultsSection, name)) return std::nullopt;
    return doc.getInt(kDefaultsSection, name, 0);
  };
  const auto i16 = [](std::int64_t v) { return static_cast<std::int16_t>(v); };
  const auto u8 = [](std::int64_t v) { return static_cast<std::uint8_t>(v); };

  if (auto v = key("Resolution")) dm.setDmPrintQuality(i16(*v));
  if (auto v = key("YResolution")) dm.setDmYResolution(i16(*v));
  if (auto v = key("Length")) {
    const auto dots = static_cast<std::int32_t>(*v);
    dm.setLengthDots(dots);
    dm.setRequestLengthDots(dots);
    if (dm.dmYResolution() > 0) {
      // The first division gives hundredths of a millimetre; +50 and /100 round that to tenths.
      // For example, 1218 dots at 203 gives 152400, so (152400 + 50) / 100 = 1524 tenths. With no
      // positive y-resolution, only the dot lengths change.
      const std::int64_t tenths = (std::int64_t{dots} * 25400 / dm.dmYResolution() + 50) / 100;
      dm.setDmPaperLength(i16(tenths));
      dm.setLengthTenths(static_cast<std::int32_t>(tenths));
    }
  }
  if (auto v = key("Feed")) {
    dm.setFeed(static_cast<std::uint16_t>(*v));
    dm.setRequestFeed(i16(*v));
  }
  if (auto v = key("PaperSize")) {
    const int code = static_cast<std::int16_t>(*v);
    dm.setDmPaperSize(static_cast<std::int16_t>(code));
    int searchCode = code;
    bool user = false;
    // For an existing user paper, the record searched is its base code's and keepCode leaves the
    // user code in dmPaperSize. When no record matches, only dmPaperSize changes.
    if (code >= kPaperFirstUser && code <= kPaperLastUser) {
      const std::size_t n = static_cast<std::size_t>(code - kPaperUserBase);
      if (n <= context.userPapers.size()) {
        searchCode = context.userPapers[n - 1].baseCode();
        dm.setUserPaperNumber(static_cast<std::uint8_t>(n));
        user = true;
      }
    }
    if (auto r = findRecord(table.records, searchCode))
      applyPaperRecord(dm, table.records[*r], static_cast<int>(*r), table.header.kind(), user);
  }
  if (auto v = key("Orientation")) dm.setDmOrientation(i16(*v));
  if (auto v = key("Copies")) dm.setDmCopies(i16(*v));
  if (auto v = key("Collate")) {
    dm.setCollate(u8(*v));
    // The private collate byte keeps the raw value; the public field becomes 1 for any nonzero
    // value.
    dm.setDmCollate(*v != 0 ? 1 : 0);
  }
  if (auto v = key("ReverseOrder")) dm.setReverseOrder(u8(*v));
  if (auto v = key("QualityMode")) dm.setQualityMode(u8(*v));
  if (auto v = key("StartPrinting")) dm.setStartPrinting(u8(*v));
  if (auto v = key("Halftone")) dm.setHalftone(u8(*v));
  if (auto v = key("Contrast")) dm.setContrast(static_cast<std::int8_t>(*v));
  if (auto v = key("Brightness")) dm.setBrightness(static_cast<std::int8_t>(*v));
  if (auto v = key("TailCut")) {
    dm.setTailCut(u8(*v));
    // Tail cut and mirror are also reflected in the request option bits.
    setOptionBit(dm, kOptionTailCut, *v != 0);
  }
  if (auto v = key("Mirror")) {
    dm.setMirror(u8(*v));
    setOptionBit(dm, kOptionMirror, *v != 0);
  }
  if (auto v = key("Unit")) dm.setUnit(u8(*v));
  if (auto v = key("CutRearBlank")) dm.setCutRearBlank(u8(*v));
  if (auto v = key("DistributedPrinting")) dm.setDistributedPrinting(u8(*v));
}

}  // namespace

DriverDevMode baseDefaultDevMode(const std::u16string& printerName, const platform::Locale& locale) {
  // Measurement system 1 selects the inch form name and unit 1.
  const bool us = locale.measurementSystem == 1;
  DriverDevMode dm;
  dm.setDmDeviceName(printerName);
  dm.setDmSpecVersion(0x0401);
  dm.setDmDriverVersion(0x0500);
  dm.setDmSize(kDevModePublicSize);
  dm.setDmDriverExtra(kDevModePrivateSize);
  dm.setDmFields(kDefaultFields);
  dm.setDmOrientation(kOrientationLandscape);
  dm.setDmPaperSize(kPaperDefault);
  dm.setDmPaperLength(1528);
  dm.setDmPaperWidth(1016);
  dm.setDmScale(100);
  dm.setDmCopies(1);
  dm.setDmPrintQuality(203);
  dm.setDmColor(1);
  dm.setDmDuplex(1);
  dm.setDmYResolution(203);
  dm.setDmTTOption(3);
  dm.setDmCollate(0);
  dm.setDmFormName(us ? u"4\" x 6\"" : u"102mm x 152mm");

  dm.setRequestBlockSize(kMediaRequestSize);
  dm.setRequestMask(0);
  dm.setValidMask(0x6F);
  dm.setRequestPaperCode(kPaperDefault);
  dm.setRequestOptionWord(0);
  dm.setRequestLabels(1);
  dm.setRequestLengthDots(1218);
  dm.setRequestOptionBits(1);
  dm.setRequestTag(kMediaRequestTag);

  dm.setPrivateTag(kPrivateTag);
  dm.setCapabilityFlags(kCapabilityDefault | (ansiTextCodePage(locale.ansiCodePage) ? std::uint32_t{kCapabilityAnsiText} : 0u));
  // The colour adjustment record: size, flags, illuminant, three gammas,
  // reference black and white, contrast, brightness, colourfulness, tint.
  const std::uint16_t colour[12] = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  // Writes the twelve 16-bit words one after another from the colour adjustment offset.
  for (std::size_t i = 0; i < 12; ++i) dm.setU16At(DriverDevMode::kColorAdjustmentOffset + 2 * i, colour[i]);
  dm.setHalftone(3);
  dm.setLengthDots(1218);
  dm.setLengthTenths(1524);
  dm.setUnit(us ? 1 : 0);
  dm.setFeedInDots(1);
  // 3 mm in dots at the y-resolution.
  const auto feed = static_cast<std::uint16_t>((dm.dmYResolution() * 11811 + 50000) / 100000);
  // At resolution 203: (203 × 11811 + 50000) / 100000 = 24 dots, stored as both the feed and the
  // requested feed.
  dm.setFeed(feed);
  dm.setRequestFeed(static_cast<std::int16_t>(feed));
  dm.setBidirectional(1);
  return dm;
}

// The width is always copied. The length fields change only for header kind '1' or '2' or masked
// media kind 5, 8 or 11, and only when the record's length is positive; otherwise they keep their
// earlier values.
void applyPaperRecord(DriverDevMode& dm, const QldPaperRecord& r, int entryNumber, std::uint8_t headerKind,
                      bool keepCode) {
  if (!keepCode) dm.setDmPaperSize(r.code());
  dm.setDmPaperWidth(r.width());
  const std::uint16_t kind = r.mediaKind() & kMediaKindMask;
  const bool lengthKnown = headerKind == '1' || headerKind == '2' || kind == 5 || kind == 8 || kind == 11;
  if (lengthKnown && r.length() > 0) {
    dm.setDmPaperLength(r.length());
    dm.setLengthTenths(r.length());
    dm.setLengthDots(r.lengthDots());
    dm.setRequestLengthDots(r.lengthDots());
    const std::int64_t y = dm.dmYResolution();
    // Half the unprintable length, rounded up in tenths, is converted to dots with rounding. For
    // length 1524, printable 1500 and resolution 203: (24 + 1) / 2 = 12 tenths, and (203 × 12 +
    // 127) / 254 = 10 dots. The clamp keeps a printable length above the length from wrapping.
    const auto feed = (y * ((r.length() - r.printableLength() + 1) / 2) + 127) / 254;
    dm.setFeed(static_cast<std::uint16_t>(std::clamp<std::int64_t>(feed, 0, UINT16_MAX)));
    dm.setRequestFeed(static_cast<std::int16_t>(dm.feed()));
  }
  // The record index is used as the entry number, since one entry is derived per record in the
  // same order.
  dm.setCurrentEntry(static_cast<std::int16_t>(entryNumber));
  dm.setLastPlainEntry(static_cast<std::int16_t>(entryNumber));
  dm.setRequestPaperCode(r.code());
  dm.setLabelsMinusOne(r.labelsMinusOne());
  dm.setRequestLabels(static_cast<std::int16_t>(r.labelsMinusOne() + 1));
}

// Defaults from the locale come first, then the table header, then the header's default paper
// record, and last the defaults file, whose values win.
DriverDevMode buildDefaultDevMode(const DefaultsContext& context, const PaperTable& table) {
  DriverDevMode dm = baseDefaultDevMode(context.printerName, context.locale);
  const QldHeader& h = table.header;
  if (!h.deviceName().empty()) dm.setDmDeviceName(h.deviceName());
  // Zero or negative header values would make later divisions fail; they
  // leave the built default in place.
  if (h.defaultLengthTenths() > 0) {
    dm.setDmPaperLength(h.defaultLengthTenths());
    dm.setLengthTenths(h.defaultLengthTenths());
  }
  if (h.defaultLengthDots() > 0) {
    dm.setLengthDots(h.defaultLengthDots());
    dm.setRequestLengthDots(h.defaultLengthDots());
  }
  if (h.xResolution() > 0) dm.setDmPrintQuality(h.xResolution());
  if (h.yResolution() > 0) dm.setDmYResolution(h.yResolution());
  // A default paper code with no matching record leaves the paper from the base defaults in place.
  if (auto r = findRecord(table.records, h.defaultPaperCode()))
    applyPaperRecord(dm, table.records[*r], static_cast<int>(*r), h.kind(), false);
  applyDefaultsFile(dm, context, table);
  return dm;
}

}  // namespace tessel::driver
