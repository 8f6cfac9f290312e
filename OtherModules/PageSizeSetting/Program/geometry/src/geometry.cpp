/*
 * Turns the texts typed for a paper into the numbers of its record and checks them against the
 * model's limits. Every length is first parsed by parseThousandths into thousandths of the current
 * unit and clamped by fieldValue. computeGeometry derives from those values tenths of a
 * millimetre, 203-dpi dots, the offsets on the 832-dot head and the record's text fields.
 * validateGeometry parses the same fields, runs its checks in a fixed order and returns the first
 * failure, with a range text from rangeText that uses the same formatting as formatThousandths.
 */
#include "sizetool/geometry.h"

#include <algorithm>
#include <cstdio>

#include "platform/code_page.h"

namespace tessel::sizetool {
namespace {

// A name's limit in UTF-16 units, and the byte limit of the short ANSI name.
constexpr std::size_t kNameUnits = 31;
constexpr std::size_t kShortNameBytes = 15;

// 10 to the n; n ≤ 0 gives 1.
std::int64_t pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// x / d rounded half away from zero, for d > 0.
std::int64_t divRound(std::int64_t x, std::int64_t d) { return x >= 0 ? (2 * x + d) / (2 * d) : -((-2 * x + d) / (2 * d)); }

// dots: inches give x × 203 / 1000. Millimetres give x × 2030 / 254 with the division truncated,
// then rounded: 40000 (40 mm) → 319685 → 320 dots. micrometres: 1000 thousandths of an inch →
// 25400 µm.
struct Converter {
  bool inches;
  // Thousandths of the unit to dots.
  std::int64_t dots(std::int64_t x) const { return roundShift(inches ? x * 203 : x * 2030 / 254, 3); }
  // Thousandths of the unit to thousandths of a millimetre.
  std::int64_t micrometres(std::int64_t x) const { return inches ? x * 254 / 10 : x; }
};

template <typename T>
T narrow(std::int64_t v) {
  return static_cast<T>(v);
}

// Tenths of a millimetre as inches with two decimals and '"': "3.94\"".
std::string inchTextFromTenths(std::int64_t tenths) {
  // 400 tenths → 40000 / 254 = 157.48 → 157 → "1.57\"". The sign is written apart from the
  // magnitude, so −0.5 inch keeps its minus.
  const std::int64_t hundredths = divRound(tenths * 100, 254);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld\"", hundredths < 0 ? "-" : "",
                static_cast<long long>((hundredths < 0 ? -hundredths : hundredths) / 100),
                static_cast<long long>((hundredths < 0 ? -hundredths : hundredths) % 100));
  return buf;
}

std::string inchTextFromThousandths(std::int64_t thousandths) {
  // Thousandths of an inch to hundredths: 1575 → (3150 + 10) / 20 = 158 → "1.58\"".
  const std::int64_t h = divRound(thousandths, 10);
  const std::int64_t a = h < 0 ? -h : h;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld\"", h < 0 ? "-" : "", static_cast<long long>(a / 100),
                static_cast<long long>(a % 100));
  return buf;
}

// The name cut to 31 UTF-16 units without splitting a surrogate pair.
std::u16string cutName(std::u16string_view name) {
  std::size_t n = std::min(name.size(), kNameUnits);
  // If the cut ends on a high surrogate, that unit goes too, so a name may keep only 30 units.
  if (n < name.size() && n > 0 && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
  return std::u16string(name.substr(0, n));
}

// The first 15 bytes of the ANSI name, cut between characters (a double-byte
// character never loses its second byte).
std::string shortAnsiName(std::u16string_view name, unsigned codePage) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    // A surrogate pair is converted as one piece; a high surrogate at the very end goes alone.
    const std::size_t len = (name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size()) ? 2 : 1;
    const auto bytes = platform::toAnsi(name.substr(i, len), codePage);
    // Stops at the first character that cannot be converted or would pass 15 bytes, so nothing
    // after it is kept even if it would fit.
    if (!bytes || out.size() + bytes->size() > kShortNameBytes) break;
    out += *bytes;
    i += len;
  }
  return out;
}

// An entered length, held far beyond every limit of the checks (a kilometre)
// so that no conversion below can overflow; a held value fails the same check
// as the typed one.
constexpr std::int64_t kFieldLimit = 1'000'000'000;

// Clamping to ±10^9 keeps products such as x × 2030 far inside int64, and a clamped value still
// fails every range check the typed value would.
std::int64_t fieldValue(std::string_view text, char sep) {
  return std::clamp(parseThousandths(text, sep), -kFieldLimit, kFieldLimit);
}

}  // namespace

std::int64_t roundShift(std::int64_t x, int n) { return divRound(x, pow10(n)); }

std::int64_t toDots(std::int64_t thousandths, bool inches) { return Converter{inches}.dots(thousandths); }

// Leading spaces and tabs are skipped, and only '-' is taken as a sign. "12,5" with ',' → 12 ×
// 1000 + 500 = 12500; "-,5" → −500; "abc" → 0.
std::int64_t parseThousandths(std::string_view text, char sep) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::int64_t whole = 0;
  // Digits past the twelfth are consumed but ignored, so the value keeps the first 12 digits.
  for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (++digits <= 12) whole = whole * 10 + (text[i] - '0');  // far beyond any field, and no overflow
  std::int64_t fraction = 0;
  int places = 0;
  // Only the given separator starts decimals; any other character ends the number.
  if (i < text.size() && text[i] == sep) {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if (places < 3) {
        fraction = fraction * 10 + (text[i] - '0');
        ++places;
      }
  }
  // Pads to three places: ",5" gives 500, not 5.
  while (places < 3) {
    fraction *= 10;
    ++places;
  }
  const std::int64_t v = whole * 1000 + fraction;
  return negative ? -v : v;
}

PaperGeometry computeGeometry(const ComputeInput& in) {
  const Converter cv{in.inches};
  const auto& f = in.fields;
  const char sep = in.decimalSeparator;
  const std::int64_t W = fieldValue(f.width, sep), L = fieldValue(f.length, sep), G = fieldValue(f.gap, sep),
                     MX = fieldValue(f.marginWidth, sep), MY = fieldValue(f.marginLength, sep),
                     KW = fieldValue(f.markWidth, sep), KD = fieldValue(f.markDistance, sep);
  // Exactly one of these is true for the three PaperType values.
  const bool continuous = in.type == PaperType::Continuous;
  const bool dieCut = in.type == PaperType::DieCut;
  const bool marked = in.type == PaperType::Marked;

  PaperGeometry g;
  g.name = cutName(f.name);
  // Inch texts come straight from thousandths of an inch; millimetre texts go through tenths of a
  // millimetre, e.g. 40000 → 400 → "1.57\"".
  if (in.inches) {
    g.widthText = inchTextFromThousandths(W);
    g.lengthText = inchTextFromThousandths(L);
  } else {
    g.widthText = inchTextFromTenths(roundShift(W, 2));
    g.lengthText = inchTextFromTenths(roundShift(L, 2));
  }
  g.wTmfMediaID = std::to_string(in.paperSize);
  // Only continuous paper sets these three values; other types leave them at 0.
  if (continuous) {
    g.nMaxFeed = 1500;
    g.nMaxLength = 30000;
    g.nMinLength = 254;
  }

  // Sizes across (width) and, for labels and marked media, along (length).
  struct Sizes {
    std::int64_t tenths, imageTenths, dots, imageDots;
  };
  // Inches: tenths = size × 254 / 1000 and dots = size × 203 / 1000, each rounded. Millimetres:
  // dots come from the rounded tenths. W 40000 with MX 1000 gives tenths 400 and image 380; dots
  // 400 × 2030 / 254 = 3196 → 320; image 380 × 2030 / 254 = 3037 → 304.
  auto sizes = [&](std::int64_t size, std::int64_t margin) {
    Sizes s;
    if (in.inches) {
      s.tenths = roundShift(size * 254, 3);
      s.imageTenths = roundShift((size - 2 * margin) * 254, 3);
      s.dots = roundShift(size * 203, 3);
      s.imageDots = roundShift((size - 2 * margin) * 203, 3);
    } else {
      s.tenths = roundShift(size, 2);
      s.imageTenths = roundShift(size - 2 * margin, 2);
      s.dots = roundShift(s.tenths * 2030 / 254, 1);
      s.imageDots = roundShift(s.imageTenths * 2030 / 254, 1);
    }
    return s;
  };
  const Sizes across = sizes(W, MX);
  g.nPaperWidth = narrow<std::int16_t>(across.tenths);
  g.nImageAreaWidth = narrow<std::int16_t>(across.imageTenths);
  g.nPaperWidthRes = narrow<std::int16_t>(across.dots);
  g.nImageAreaWidthRes = narrow<std::int16_t>(across.imageDots);
  // Continuous paper has no length, so its four length fields stay 0.
  if (!continuous) {
    const Sizes along = sizes(L, MY);
    g.nPaperLength = narrow<std::int16_t>(along.tenths);
    g.nImageAreaLength = narrow<std::int16_t>(along.imageTenths);
    g.nPaperLengthRes = narrow<std::int16_t>(along.dots);
    g.nImageAreaLengthRes = narrow<std::int16_t>(along.imageDots);
  }
  // Offsets go through Converter straight from thousandths: a 1 mm margin → 1000 × 2030 / 254 =
  // 7992 → 8 dots.
  g.nPhysicalOffsetX = narrow<std::int16_t>(cv.dots(MX));
  g.nPhysicalOffsetY = narrow<std::int16_t>(cv.dots(MY));

  // The printable width centred on the head.
  const std::int64_t printable = cv.dots(W - 2 * MX);
  // With W 40 mm and MX 1 mm, printable = 304 dots and left = (832 − 304) / 2 = 264. The right
  // offset is computed from nImageAreaWidthRes, so left + image + right always make 832, and an
  // odd remainder falls to the right.
  const std::int64_t left = (kHeadDots - printable) / 2;
  g.wPinOffsetLeft = narrow<std::uint16_t>(left);
  g.wPinOffsetRight = narrow<std::uint16_t>(kHeadDots - left - g.nImageAreaWidthRes);

  // Continuous paper sets bit 0 of the record's ability bits; every other type clears the low four
  // bits.
  g.dwPaperAbility01 = continuous ? (in.paperAbility01 | 1u) : (in.paperAbility01 & ~0xFu);
  const std::int64_t widthMicrometres = cv.micrometres(W);
  // Whole millimetres of width as text: 40000 µm → "40".
  g.byRollWidMm = std::to_string(divRound(widthMicrometres, 1000));

  if (dieCut) {
    const std::int64_t gapMicrometres = cv.micrometres(G);
    // 3 mm gap → 3000 × 2030 / 254 = 23976 → 24 dots. With a 25 mm length (200 dots) the pitch is
    // 224 and markNoChkValu is 8 + 175 = 183.
    const std::int64_t gapDots = gapMicrometres < 700001 ? roundShift(gapMicrometres * 2030 / 254, 3)
                                                         : roundShift(gapMicrometres * 203 / 254, 2);
    g.lblPitchDot = narrow<std::uint16_t>(gapDots + g.nPaperLengthRes);
    g.markNoChkValu = narrow<std::uint16_t>(g.nPhysicalOffsetX + 175);
  }
  // Widths above 66 mm choose "0x0a"; up to 66 mm, "0x06".
  g.byHeadDivide = widthMicrometres > 66000 ? "0x0a" : "0x06";
  g.szSizeMM = shortAnsiName(g.name, in.ansiCodePage);
  g.szSizeIN = " ";

  g.markDistanceDots = narrow<std::int16_t>(cv.dots(KD));
  g.markWidthDots = narrow<std::int16_t>(cv.dots(KW));
  // Bytes are taken through uint16, so a negative value splits as two's complement: −8 → 0xFFF8 →
  // 248 and 255.
  const auto lo = [](std::int64_t v) { return static_cast<int>(static_cast<std::uint16_t>(v) & 0xFF); };
  const auto hi = [](std::int64_t v) { return static_cast<int>(static_cast<std::uint16_t>(v) >> 8); };
  char buf[96];
  // Twelve values: the offset Y bytes, then either the mark distance and mark width bytes and 2,
  // or four zeros and 1 for die-cut (0 otherwise). For a die-cut paper with a 1 mm MY:
  // "8,0,0,0,0,0,1,0,0,0,0,0".
  if (marked)
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d,%d,%d,0,0,0,0,0", lo(g.nPhysicalOffsetY), hi(g.nPhysicalOffsetY),
                  lo(g.markDistanceDots), hi(g.markDistanceDots), lo(g.markWidthDots), hi(g.markWidthDots), 2);
  else
    std::snprintf(buf, sizeof buf, "%d,%d,0,0,0,0,%d,0,0,0,0,0", lo(g.nPhysicalOffsetY), hi(g.nPhysicalOffsetY),
                  dieCut ? 1 : 0);
  g.reserved12 = buf;

  g.markedMedia = marked;
  // Marked media are stored as die-cut; markedMedia keeps the real type, which validateGeometry
  // needs to pick its checks.
  g.nType = static_cast<std::int16_t>(marked ? PaperType::DieCut : in.type);
  return g;
}

namespace {

// A value already scaled to the shown decimals, with the separator.
std::string formatScaled(std::int64_t scaled, bool inches, char sep) {
  // The sign is written apart from the magnitude: −5 tenths gives "-0.5", not "0.5".
  const int places = inches ? 2 : 1;
  const std::int64_t a = scaled < 0 ? -scaled : scaled;
  const std::int64_t unit = inches ? 100 : 10;
  std::string out = (scaled < 0 ? "-" : "") + std::to_string(a / unit) + sep;
  std::string frac = std::to_string(a % unit);
  while (static_cast<int>(frac.size()) < places) frac.insert(frac.begin(), '0');
  return out + frac;
}

// Floor and ceiling for either sign: floorDiv(−5, 100) = −1, ceilDiv(5, 100) = 1.
std::int64_t floorDiv(std::int64_t x, std::int64_t d) { return x / d - ((x % d != 0 && x < 0) ? 1 : 0); }
std::int64_t ceilDiv(std::int64_t x, std::int64_t d) { return x / d + ((x % d != 0 && x > 0) ? 1 : 0); }

}  // namespace

// Millimetres drop two digits to tenths and inches one to hundredths: 12345 → 123 → "12.3".
std::string formatThousandths(std::int64_t value, bool inches, char sep) {
  return formatScaled(roundShift(value, inches ? 1 : 2), inches, sep);
}

// A limit that falls between two shown decimals is shown on the side that
// passes the check itself: the minimum raised, the maximum cut down. Rounding
// to nearest would offer a maximum of 10.0 mm when 9.95 mm is the limit.
std::string rangeText(std::int64_t minimum, std::int64_t maximum, bool inches, char sep) {
  // For a 40 mm width the margin maximum is 19900 → 199 → "19.9mm"; the inch width minimum 470 →
  // 47 → "0.47\"".
  const std::int64_t step = inches ? 10 : 100;  // thousandths per shown decimal
  const std::string lo = formatScaled(ceilDiv(minimum, step), inches, sep);
  const std::string hi = formatScaled(floorDiv(maximum, step), inches, sep);
  if (inches) return "\n( " + lo + "\" - " + hi + "\" )";
  return "\n( " + lo + "mm - " + hi + "mm )";
}

// Order: the name, duplicate names, width, length, gap, label pitch, mark width, mark distance,
// then both margins; the first failing check is returned.
std::optional<ValidationFailure> validateGeometry(const ValidateInput& in) {
  const auto& f = in.fields;
  const char sep = in.decimalSeparator;
  const bool inch = in.inches;
  const std::int64_t W = fieldValue(f.width, sep), L = fieldValue(f.length, sep), G = fieldValue(f.gap, sep),
                     MX = fieldValue(f.marginWidth, sep), MY = fieldValue(f.marginLength, sep),
                     KW = fieldValue(f.markWidth, sep), KD = fieldValue(f.markDistance, sep);
  const bool marked = in.markedMedia;
  // Marked media count as neither die-cut nor continuous here, even though they are stored as
  // die-cut.
  const bool dieCut = !marked && in.storedType == PaperType::DieCut;
  const bool continuous = !marked && in.storedType == PaperType::Continuous;
  auto fail = [&](int label, std::int64_t lo, std::int64_t hi) {
    return ValidationFailure{1108, label, rangeText(lo, hi, inch, sep)};
  };
  auto outside = [](std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo || v > hi; };

  // 1, 2: the name.
  if (in.name.empty() || in.name.front() == u' ') return ValidationFailure{1108, 1209, {}};
  // In edit mode the paper's own entry is skipped, so it may keep its name; a match on either
  // unit's name is a duplicate.
  for (const auto& p : in.list) {
    if (in.editMode && p.paperSize == in.paperSize) continue;
    if (p.nameMm == in.name || p.nameInch == in.name) return ValidationFailure{1106, 0, {}};
  }
  // 3 to 8: sizes.
  if (outside(W, inch ? 470 : 12000, inch ? 4090 : 104000)) return fail(1201, inch ? 470 : 12000, inch ? 4090 : 104000);
  // The largest length, gap and range end: 1000 mm or 39.37 inches in thousandths.
  const std::int64_t lengthMax = inch ? 39370 : 1000000;
  if (dieCut || marked) {
    const std::int64_t lengthMin = marked ? (inch ? 1000 : 25400) : (inch ? 240 : 6000);
    if (outside(L, lengthMin, lengthMax)) return fail(1202, lengthMin, lengthMax);
  }
  if (dieCut) {
    const std::int64_t gapMin = inch ? 80 : 2000;
    if (outside(G, gapMin, lengthMax)) return fail(1204, gapMin, lengthMax);
    const std::int64_t pitchMin = inch ? 1000 : 25400;
    // The pitch check reports the length range as starting at pitchMin − G: L 6000 with G 3000
    // gives 9000 < 25400, shown as "( 22.4mm - 1000.0mm )".
    if (L + G < pitchMin) return fail(1202, pitchMin - G, lengthMax);
  }
  if (marked) {
    const std::int64_t markMin = inch ? 80 : 2000;
    // A mark may be as wide as the paper length, and its distance may run from −L to L.
    if (outside(KW, markMin, L)) return fail(1210, markMin, L);
    if (outside(KD, -L, L)) return fail(1211, -L, L);
  }
  // 9, 10: margins.
  const auto halfLess = [&](std::int64_t size) { return inch ? (size - 20) / 2 : (size - 200) / 2; };
  // A margin may be at most half the size less 0.2 mm (or 0.02 inch): W 40000 allows up to 19900.
  if (outside(MX, 0, halfLess(W))) return fail(1205, 0, halfLess(W));
  // Continuous paper has no length, so its length margin has a fixed limit of 127 mm or 5 inches.
  const std::int64_t marginMax = continuous ? (inch ? 5000 : 127000) : halfLess(L);
  if (outside(MY, 0, marginMax)) return fail(1206, 0, marginMax);
  return std::nullopt;
}

}  // namespace tessel::sizetool
