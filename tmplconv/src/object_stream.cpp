/*
 * Serializes a template's text, barcode, 2D-barcode and image objects into the printer's object
 * stream of 16-bit units, appended to a ByteWriter. writeObjectStream drives one StreamWriter over
 * the four object lists in that fixed order, counts each object it starts in a StreamOutcome, and
 * puts a separator unit between objects. StreamWriter remembers where the stream began in the
 * writer, so every room check measures only the bytes of this stream. Each object is an object
 * header, a font block and then its own record; text and barcode data first pass through
 * displayText, whose numbering fields add begin and end records.
 */
#include "object_stream.h"

#include <algorithm>

#include "content_text.h"

namespace tessel::tmplconv {
namespace {

// Holds references to the writer, geometry and options, so all three must outlive it.
class StreamWriter {
 public:
  StreamWriter(ByteWriter& out, const Geometry& g, const StreamOptions& options)
      : out_(out), start_(out.size()), g_(g), opt_(options) {}

  // True while this stream has used fewer than limit bytes: with start_ 100 and a writer size of
  // 300, 200 bytes are used.
  bool room(std::size_t limit) const { return out_.size() - start_ < limit; }
  void unit(std::uint16_t v) { out_.u16(v); }
  void units(std::initializer_list<std::uint16_t> vs) {
    for (auto v : vs) out_.u16(v);
  }
  // Past kObjectRoom the unit is dropped without notice, so a text can be cut mid-string after its
  // header was already written.
  void unitIfRoom(std::uint16_t v) {
    if (room(kObjectRoom)) unit(v);
  }

  // Five units: begin, flags, a zero, line spacing, end.
  void objectHeader(std::uint16_t flags, std::uint16_t spacing) {
    units({marker::kObjectBegin, flags, 0, spacing, marker::kObjectEnd});
  }
  // Seven units; the 32-bit attributes go low half first, so 0x00012311 becomes 0x2311 then
  // 0x0001, and the size appears twice.
  void fontBlock(std::uint16_t size, std::uint16_t code, std::uint32_t attributes) {
    units({marker::kFontBegin, size, code, static_cast<std::uint16_t>(attributes),
           static_cast<std::uint16_t>(attributes >> 16), size, marker::kFontEnd});
  }
  // Size 0 and only the 0x11 bits that textAttributes also always sets.
  void plainFontBlock(std::uint16_t code) { fontBlock(0, code, 0x0011); }

  void text(const TextObject& t);
  void barcode(const BarcodeObject& b, StreamOutcome& outcome);
  void barcode2D(const Barcode2DObject& b, StreamOutcome& outcome);
  // An image is just header, plain font block and one marker unit; no pixel data goes into the
  // stream.
  void image() {
    objectHeader(1, 0);
    plainFontBlock(0);
    unit(marker::kImage);
  }

 private:
  // The encoded code of the digit '1' in the stream's encoding.
  std::uint16_t numberingCharacter() const { return textCodeOfByte('1', opt_.encoding); }
  // Six units, the fifth being the numbering character.
  void numberingStart(std::vector<std::uint16_t>& to) const {
    to.insert(to.end(), {marker::kNumberingBegin, 0x06F1, 0x1000, marker::kNumberingChar, numberingCharacter(),
                         marker::kNumberingValue});
  }
  // Numbering units before position i: a start record or an end unit.
  void numberingAt(const DisplayText& d, std::size_t i, std::vector<std::uint16_t>& to) const {
    // Fields are checked in order, start before end, and the first match returns, so at most one
    // record is emitted per position.
    for (const auto& f : d.fields) {
      if (f.start == i) {
        numberingStart(to);
        return;
      }
      if (f.end == i) {
        to.push_back(marker::kNumberingEnd);
        return;
      }
    }
  }
  std::vector<std::uint16_t> dataUnits(const std::string& data, bool commaAsEscape) const;

  ByteWriter& out_;
  std::size_t start_;
  const Geometry& g_;
  const StreamOptions& opt_;
};

// Maps template text control 2..5 to printer codes 3, 2, 4, 1; any other value gives 0.
std::uint16_t textControlCode(std::int32_t v) {
  switch (v) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 4;
    case 5: return 1;
    default: return 0;
  }
}

// Holds v within 0..max before narrowing: 300 with max 255 gives 255, -5 gives 0.
std::uint16_t clampUnit(std::int64_t v, std::int64_t max) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, max)); }

void StreamWriter::text(const TextObject& t) {
  // Font number 1 marks vertical text; it changes the rotation code here and sets style bit 2 in
  // textAttributes.
  const bool vertical = t.font.number(1) != 0;
  // Control code in the low three bits, rotation from bit 3: control 2 (code 3) at 90 degrees
  // horizontal (code 2) gives 3 | 2 << 3 = 19.
  const auto flags = static_cast<std::uint16_t>(textControlCode(t.textControl) | rotationCode(t.rotation, vertical) << 3);
  std::uint16_t spacing = 0;
  // Intervals above 100 leave spacing 0; otherwise interval times font size, divided by 100, in
  // dots, held to 0..255.
  if (t.lineInterval <= 100) {
    // Narrowing to 16 bits keeps only the low 16 bits of a product above 65535.
    const auto scaled = static_cast<std::uint16_t>(static_cast<std::uint32_t>(t.lineInterval) *
                                                   static_cast<std::uint32_t>(t.font.number(6)));
    // Interval 50 and size 40 give 2000 / 100 = 20 units; with unit 100, dots(20) rounds 40.6 to
    // 41.
    spacing = clampUnit(g_.dots(scaled / 100), 255);
  }
  objectHeader(flags, spacing);
  // Kept for the font block repeated after each line break.
  const auto size = static_cast<std::uint16_t>(g_.dots(t.font.number(6)));
  const std::uint16_t code = fontCode(t.font.face, opt_.fonts);
  const std::uint32_t attributes = textAttributes(t);
  fontBlock(size, code, attributes);

  const auto& enc = opt_.encoding;
  // Field positions in d.fields index d.text, not the template's raw text.
  const DisplayText d = displayText(t.text, enc.doubleByte());
  const std::string& s = d.text;
  std::vector<std::uint16_t> numbering;
  std::size_t i = 0;
  while (i < s.size()) {
    numbering.clear();
    numberingAt(d, i, numbering);
    for (auto u : numbering) unit(u);
    // A date or time field writes one space and ends the object: the rest of the text and any
    // closing numbering unit are not written.
    if (dateOrTimeFieldAt(s, i)) {
      unitIfRoom(textCodeOfByte(' ', enc));
      return;
    }
    // A backslash is an escape only when a character follows; a final lone backslash goes through
    // textCode.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      // "\," and "\\" write the second character itself.
      if (next == ',' || next == '\\') {
        unitIfRoom(textCodeOfByte(static_cast<std::uint8_t>(next), enc));
      } else if (next == 'n') {
        // "\n" inside a numbering field closes the field and ends the object at once.
        const bool inField = std::any_of(d.fields.begin(), d.fields.end(),
                                         [&](const NumberingField& f) { return f.start <= i && i < f.end; });
        if (inField) {
          unit(marker::kNumberingEnd);
          return;
        }
        // Outside fields a line break is followed by the same font block, each checked for room on
        // its own.
        if (room(kObjectRoom)) unit(marker::kLineBreak);
        if (room(kObjectRoom)) fontBlock(size, code, attributes);
      }
      // Any other escape, such as "\x", is dropped with its backslash.
      i += 2;
      continue;
    }
    std::size_t length = 1;
    // textCode sets length to the bytes it consumed, so i moves past every byte of a multibyte
    // character.
    const std::uint16_t c = textCode(s, i, enc, &length);
    unitIfRoom(c);
    i += length;
  }
  // A field ending at the last position gets its end unit here, since the loop never visits
  // position s.size().
  if (!d.fields.empty() && d.fields.back().end == s.size()) unit(marker::kNumberingEnd);
}

// 0 stays 0 and CR stays 0x0D; other control bytes and DEL become a space; every other byte, 0x80
// and up included, passes as it is.
std::uint16_t plainUnit(std::uint8_t b) {
  if (b == 0x00) return 0;
  if (b == 0x0D) return 0x0D;
  if (b < 0x20 || b == 0x7F) return 0x20;
  return b;
}

// Digits give 0..9 and 'A'..'V' give 0x0A..0x1F, so "\C" is 0x0C; a few letters have fixed units
// and anything else is the plain unit of the escaped character.
std::uint16_t escapeUnit(std::uint8_t x) {
  if (x == '\\') return 0x195C;
  if (x == ',') return 0x192C;
  if (x >= '0' && x <= '9') return static_cast<std::uint16_t>(x - '0');
  if (x >= 'A' && x <= 'V') return static_cast<std::uint16_t>(x - 'A' + 0x0A);
  switch (x) {
    case 'W': return 0x7F;
    case 'a': return 0x86;
    case 'b': return 0x81;
    case 'c': return 0x80;
    case 'd': return 0x84;
    default: return plainUnit(x);
  }
}

// Returns units instead of writing them so callers can count them; barcode2D needs the count
// before it writes.
std::vector<std::uint16_t> StreamWriter::dataUnits(const std::string& data, bool commaAsEscape) const {
  const bool doubleByte = opt_.encoding.doubleByte();
  const DisplayText d = displayText(data, doubleByte);
  const std::string& s = d.text;
  std::vector<std::uint16_t> units;
  std::size_t i = 0;
  while (i < s.size()) {
    // Unlike text(), numbering records go straight into the result.
    numberingAt(d, i, units);
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b == '\\' && i + 1 < s.size()) {
      units.push_back(escapeUnit(static_cast<std::uint8_t>(s[i + 1])));
      i += 2;
    } else if (b == ',' && commaAsEscape) {
      units.insert(units.end(), {plainUnit('\\'), plainUnit(',')});
      ++i;
    } else {
      // Each byte of a multibyte character becomes its own unit.
      const std::size_t n = characterLength(s, i, doubleByte);
      for (std::size_t k = 0; k < n; ++k) units.push_back(plainUnit(static_cast<std::uint8_t>(s[i + k])));
      i += n;
    }
  }
  if (!d.fields.empty() && d.fields.back().end == s.size()) units.push_back(marker::kNumberingEnd);
  return units;
}

void StreamWriter::barcode(const BarcodeObject& b, StreamOutcome& outcome) {
  // Flags 1 and the rotation code from bit 3; barcodes always use the horizontal table.
  objectHeader(static_cast<std::uint16_t>(1 | rotationCode(b.rotation, false) << 3), 0);
  plainFontBlock(7);
  const int type = printerBarcodeType(b);
  // An unsupported type keeps the header and font block already written, sets the warning and
  // writes no barcode record; the caller still counts it.
  if (type < 0) {
    outcome.warning = true;
    return;
  }
  // Type in the low bits, width code from bit 5, bits 9..15 left for the data length, then ratio,
  // human-readable flag, check digit, model, extra column and equal-bar flag from bit 16 up.
  std::uint32_t params = static_cast<std::uint32_t>(type);
  // Width 12 gives 3 << 5 = 0x60; any width other than 12 or 16 uses code 2.
  params |= (b.width == 12 ? 3u : b.width == 16 ? 4u : 2u) << 5;
  params |= static_cast<std::uint32_t>(b.ratio == 1 || b.ratio == 2 ? b.ratio : 0) << 16;
  params |= (b.underChar != 0 ? 1u : 0u) << 18;
  params |= (b.checkDigit != 0 ? 1u : 0u) << 19;
  params |= static_cast<std::uint32_t>(b.model >= 1 && b.model <= 6 ? b.model : 0) << 20;
  // An extra column outside 2..20 becomes 4.
  params |= static_cast<std::uint32_t>(b.expColumn >= 2 && b.expColumn <= 20 ? b.expColumn : 4) << 24;
  params |= (b.equalLengthBar != 0 ? 1u : 0u) << 31;

  const Box c = g_.clipped(b.box);
  // At 90 or 270 degrees the bar height lies along x, otherwise along y; each edge is turned into
  // dots before subtracting.
  const std::int32_t extent = (b.rotation == 90 || b.rotation == 270) ? g_.dots(c.x1) - g_.dots(c.x0)
                                                                       : g_.dots(c.y1) - g_.dots(c.y0);
  std::uint16_t height = static_cast<std::uint16_t>(extent);
  // Heights of 1165 dots or more become 1164.
  if (height >= 1165) height = 1164;

  unit(marker::kBarcodeBegin);
  // Offset of the parameter word, patched once the data are counted.
  const std::size_t paramsAt = out_.size();
  out_.u32(params);
  unit(height);
  unit(marker::kBarcodeData);
  const auto units = dataUnits(b.data, false);
  for (auto u : units) unit(u);

  // A check digit takes one place from the maximum for types 0, 1 and 6: type 0 allows 49 units,
  // other types 63.
  const bool checkShortens = b.checkDigit != 0 && (type == 0 || type == 1 || type == 6);
  const std::size_t maximum = (type == 0 ? 50 : 64) - (checkShortens ? 1 : 0);
  // Type 6 needs at least 3 units, the others 1.
  const std::size_t minimum = type == 6 ? 3 : 1;
  // Out of limits, the data stay written, error 17 and the warning are set, and the record ends
  // here with its length bits still zero and no end unit.
  if (units.size() > maximum || units.size() < minimum) {
    outcome.error = 17;
    outcome.warning = true;
    return;
  }
  // The unit count goes into bits 9..15, masked to 7 bits; 64 is the largest count that reaches
  // here.
  out_.patchU32(paramsAt, params | static_cast<std::uint32_t>(units.size() & 0x7F) << 9);
  unit(marker::kBarcodeEnd);
}

void StreamWriter::barcode2D(const Barcode2DObject& b, StreamOutcome& outcome) {
  objectHeader(static_cast<std::uint16_t>(1 | rotationCode(b.rotation, false) << 3), 0);
  plainFontBlock(7);
  const auto u16 = [](std::int32_t v) { return static_cast<std::uint16_t>(v); };
  // Size 16, 20 or 24 gives 4, 5 or 6, any other size 3; used by protocols 11 and 12.
  const std::uint16_t cellSize11 = b.size == 16 ? 4 : b.size == 20 ? 5 : b.size == 24 ? 6 : 3;
  std::uint16_t begin = 0, end = 0;
  std::vector<std::uint16_t> params;
  switch (b.protocol) {
    case 10: {
      begin = 0xF11C, end = 0xF11D;
      // ECC levels 1..9 are shifted down by one; other values pass as they are.
      const std::int32_t ecc = (b.ecc >= 1 && b.ecc <= 9) ? b.ecc - 1 : b.ecc;
      // Ten parameter units; a negative model turns into a large 16-bit value and so is capped at
      // 2.
      params = {static_cast<std::uint16_t>(b.size == 16 ? 4 : 3), std::min<std::uint16_t>(u16(b.model), 2), 0, 0,
                u16(ecc), 0, u16(b.column), u16(b.row), 50, 0};
      break;
    }
    case 11: {
      begin = 0xF11A, end = 0xF11B;
      // "value + 1" in 64 bits: a template may hold any 32-bit number here.
      const std::int64_t model = std::int64_t{b.model} + 1;
      const std::int64_t ecc = std::int64_t{b.ecc} + 1;
      // Model + 1 must be 0..3, else 3; ECC + 1 must be 1..4, else 2: model 1 gives 2, ECC 5 gives
      // 6 and so 2.
      params = {cellSize11, static_cast<std::uint16_t>(model >= 0 && model <= 3 ? model : 3), 0, 0, 0, 0,
                static_cast<std::uint16_t>(ecc >= 1 && ecc <= 4 ? ecc : 2), 0};
      break;
    }
    case 12:
      begin = 0xF11E, end = 0xF11F;
      // Model capped at 1 after the 16-bit cast.
      params = {cellSize11, std::min<std::uint16_t>(u16(b.model), 1), 0, 0, 0, 0, 0, 0, 0};
      break;
    case 15:
      begin = 0xF122, end = 0xF123;
      // Model 2 gives 0, 3 gives 1, anything else 2.
      params = {static_cast<std::uint16_t>(b.model == 2 ? 0 : b.model == 3 ? 1 : 2), 0, 0x005C};
      break;
    // An unknown protocol keeps header and font block, sets the warning and writes no record.
    default:
      outcome.warning = true;
      return;
  }
  // Only protocol 15 turns bare commas into escaped pairs.
  const auto data = dataUnits(b.data, b.protocol == 15);
  // Length counts parameter and data units, with one more for protocol 11: protocol 12 with 5 data
  // units gives 9 + 5 = 14, protocol 11 gives 8 + 5 + 1 = 14.
  const std::size_t length = params.size() + data.size() + (b.protocol == 11 ? 1 : 0);
  unit(begin);
  unit(static_cast<std::uint16_t>(length));
  for (auto p : params) unit(p);
  for (auto u : data) unit(u);
  unit(end);
}

}  // namespace

// Horizontal 0, 90, 180, 270 give 0, 2, 3, 1; vertical text gives 2, 3, 1, 0.
std::uint16_t rotationCode(std::int32_t rotation, bool vertical) {
  switch (rotation) {
    case 90: return vertical ? 3 : 2;
    case 180: return vertical ? 1 : 3;
    case 270: return vertical ? 0 : 1;
    default: return vertical ? 2 : 0;  // 0, and rotations the printer does not know
  }
}

// Two faces have fixed codes; otherwise the first installed font with that face name decides,
// pitch and family 0x30 giving 3, else 7; no list or no match gives 7.
std::uint16_t fontCode(const std::string& face, const std::vector<InstalledFont>* fonts) {
  if (face == "Helsinki") return 7;
  if (face == "Letter Gothic") return 3;
  if (fonts)
    for (const auto& f : *fonts)
      if (f.faceName == face) return f.pitchAndFamily == 0x30 ? 3 : 7;
  return 7;
}

std::uint32_t textAttributes(const TextObject& t) {
  const auto& f = t.font;
  std::uint32_t width = 0;
  // Font number 7 values 1, 2, 4 give widths 3, 4, 2; otherwise font number 2 equal to 1 gives 1,
  // else 0.
  switch (f.number(7)) {
    case 1: width = 3; break;
    case 2: width = 4; break;
    case 4: width = 2; break;
    default: width = f.number(2) == 1 ? 1 : 0;
  }
  const std::uint32_t style = (f.number(3) != 0 ? 1u : 0u) + (f.number(1) != 0 ? 2u : 0u);
  const std::uint32_t alignment = (t.alignment == 1 || t.alignment == 2) ? static_cast<std::uint32_t>(t.alignment) : 0;
  // Width from bit 8, style from bit 13, alignment from bit 15: width 3, style 1, alignment 2 give
  // 0x11 | 0x300 | 0x2000 | 0x10000 = 0x12311.
  return 0x11u | width << 8 | style << 13 | alignment << 15;
}

int printerBarcodeType(const BarcodeObject& b) {
  switch (b.protocol) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 4;
    case 3: return 5;
    case 4: return 2;
    case 5: return 3;
    case 6: return 6;
    case 7: return 8;
    // Protocol 8 gives type 9 when parentheses are removed, else 7.
    case 8: return b.removeParentheses != 0 ? 9 : 7;
    case 0x12: return 10;
    default: return -1;
  }
}

StreamOutcome writeObjectStream(ByteWriter& out, const TemplateObjects& o, const Geometry& g,
                                const StreamOptions& options) {
  StreamWriter w(out, g, options);
  StreamOutcome outcome;
  const std::size_t nt = o.texts.size(), nb = o.barcodes.size(), n2 = o.barcodes2D.size(), ni = o.images.size();
  for (std::size_t i = 0; i < nt; ++i) {
    // Room only shrinks, so once a text no longer fits, later texts are skipped too; barcodes and
    // images may still follow under kObjectRoom, 26 bytes larger.
    if (!w.room(kTextRoom)) continue;
    w.text(o.texts[i]);
    ++outcome.texts;
    // A separator follows when any object remains in this or a later list and there is room for
    // it.
    if ((i + 1 < nt || nb || n2 || ni) && w.room(kTextRoom)) w.unit(marker::kSeparator);
  }
  for (std::size_t j = 0; j < nb; ++j) {
    if (!w.room(kObjectRoom)) continue;
    w.barcode(o.barcodes[j], outcome);
    ++outcome.barcodes;
    // Later lists here are images and 2D barcodes.
    if ((j + 1 < nb || ni || n2) && w.room(kObjectRoom)) w.unit(marker::kSeparator);
  }
  for (std::size_t k = 0; k < n2; ++k) {
    if (!w.room(kObjectRoom)) continue;
    w.barcode2D(o.barcodes2D[k], outcome);
    ++outcome.barcodes2D;
    if ((k + 1 < n2 || ni) && w.room(kObjectRoom)) w.unit(marker::kSeparator);
  }
  for (std::size_t m = 0; m < ni; ++m) {
    if (!w.room(kObjectRoom)) continue;
    w.image();
    ++outcome.images;
    if (m + 1 < ni && w.room(kObjectRoom)) w.unit(marker::kSeparator);
  }
  return outcome;
}

}  // namespace tessel::tmplconv
