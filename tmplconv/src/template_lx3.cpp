/*
 * Builds the bytes of a template LX3 file from a parsed template. convertTemplate rejects a
 * template with no objects, or one whose printer ID is not "9265". A TemplateWriter then reads
 * every object once and computes the geometry. It appends, in order, the header, a zeroed section
 * directory, the object stream, the object table, the title block, the image store, the paper
 * record and the file time, then patches in the section sizes. objectTable must run before
 * imageStore: it records where each image's data-offset field sits, and imageStore fills those
 * fields once the rasters are placed. Each error code written to result_.error replaces the one
 * before it.
 */
#include "template_lx3.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <new>
#include <optional>

#include "common/byte_writer.h"
#include "content_text.h"
#include "csv_table.h"
#include "lx3_file.h"
#include "mono_image.h"
#include "object_stream.h"
#include "platform/file_time.h"
#include "scan_numbers.h"
#include "template_geometry.h"

namespace tessel::tmplconv {
namespace {

// ASCII comparison that ignores case; strings of different lengths never match.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// What the object table needs of one object, whatever its kind.
struct ObjectSummary {
  ObjectKind kind = ObjectKind::Text;
  // Restarts at 0 for each kind, so the third image has number 2 whatever precedes it.
  std::size_t number = 0;  // index within its kind
  Box box;
  // Points into the strings held by TemplateObjects, so a summary is valid only while those
  // objects live unchanged; null for images, which have no name, field or content.
  const std::string* name = nullptr;
  const std::string* field = nullptr;
  const std::string* content = nullptr;
  // Texts get a code from textAnchor; for the other kinds the template's Anchor value is cast to 8
  // bits.
  std::uint8_t anchor = 0;
};

// The order here (texts, barcodes, 2D barcodes, images) fixes the record index k in objectTable,
// the position of each sort key and so each object's rank.
std::vector<ObjectSummary> summarise(const TemplateObjects& o) {
  std::vector<ObjectSummary> all;
  all.reserve(o.total());
  for (std::size_t i = 0; i < o.texts.size(); ++i) {
    const auto& t = o.texts[i];
    all.push_back({ObjectKind::Text, i, t.box, &t.objectName, &t.fieldName, &t.text,
                   textAnchor(t.alignment, t.verticalAlignment)});
  }
  for (std::size_t i = 0; i < o.barcodes.size(); ++i) {
    const auto& b = o.barcodes[i];
    all.push_back({ObjectKind::Barcode, i, b.box, &b.objectName, &b.fieldName, &b.data,
                   static_cast<std::uint8_t>(b.anchor)});
  }
  for (std::size_t i = 0; i < o.barcodes2D.size(); ++i) {
    const auto& b = o.barcodes2D[i];
    all.push_back({ObjectKind::Barcode2D, i, b.box, &b.objectName, &b.fieldName, &b.data,
                   static_cast<std::uint8_t>(b.anchor)});
  }
  for (std::size_t i = 0; i < o.images.size(); ++i)
    all.push_back({ObjectKind::Image, i, o.images[i].box, nullptr, nullptr, nullptr,
                   static_cast<std::uint8_t>(o.images[i].anchor)});
  return all;
}

class TemplateWriter {
 public:
  // Members are built in declaration order, so objects_ is read before computeGeometry uses it.
  // info_ refers into the reader, which must outlive the writer.
  TemplateWriter(const TemplateReader& reader, const LibraryState& state)
      : reader_(reader), state_(state), info_(reader.info()), objects_(TemplateObjects::read(reader)),
        geometry_(computeGeometry(info_, objects_, state.papers)),
        encoding_{state.mode, state.codePage} {}

  ConversionResult run();

 private:
  void objectTable(std::size_t written);
  void imageStore();
  std::uint16_t databaseColumn(const ObjectSummary& o);

  const TemplateReader& reader_;
  const LibraryState& state_;
  const TemplateInfo& info_;
  TemplateObjects objects_;
  Geometry geometry_;
  TextEncoding encoding_;
  ByteWriter out_;
  ConversionResult result_;
  // Filled by objectTable and read by imageStore; only images with a table record and a number
  // below kMaxObjects get an entry.
  std::map<std::size_t, std::size_t> imagePositionFields_;  // image number -> file offset of its field
  // An empty outer value means the CSV has not been read yet; an empty inner value means the read
  // failed, so a bad file is tried only once.
  std::optional<std::optional<CsvTable>> database_;        // read on first use
};

ConversionResult TemplateWriter::run() {
  // Set before any step runs, so it stays true even when an error is recorded later.
  result_.created = true;
  out_.bytes(lx3HeaderImage());
  // The four 32-bit section sizes are patched at kLx3HeaderSize + 0, 4, 8 and 12 below; the
  // remaining 4 bytes stay zero.
  out_.zeros(16 + 4);  // section directory, filled in at the end
  const std::size_t p1 = out_.size();

  const StreamOptions options{encoding_, &state_.fonts};
  const StreamOutcome stream = writeObjectStream(out_, objects_, geometry_, options);
  // Only a nonzero stream error replaces the result's error.
  if (stream.error) result_.error = stream.error;
  result_.warning = stream.warning;
  const std::size_t p2 = out_.size();

  // Taken modulo 65536 like the template's counts, e.g. 70000 objects give 4464.
  const std::size_t total = static_cast<std::uint16_t>(objects_.total());
  const std::size_t written = stream.texts + stream.barcodes + stream.barcodes2D + stream.images;
  std::size_t records = total;
  // When the stream skipped any object, images are left out of the count, e.g. 3 texts and 1 image
  // with the image unwritten: written 3 differs from 4, so records = min(4, 3) = 3. Records are
  // cut from the end of summary order, which puts images last.
  if (written != objects_.total()) records = std::min(total, stream.texts + stream.barcodes + stream.barcodes2D);
  objectTable(records);
  const std::size_t p3 = out_.size();

  for (const auto code : titleDisplayCodes(info_.title, encoding_)) out_.u16(code);
  const std::size_t p4 = out_.size();

  imageStore();
  const std::size_t p5 = out_.size();

  // An unknown paper ID falls back to the table's first record.
  const PaperRecord paper = geometry_.paper ? *geometry_.paper : state_.papers.first();
  out_.bytes(paper.bytes);
  const auto written_at = platform::fileLastWriteTime(reader_.path()).value_or(0);
  // Zero stands for "no time" whenever the template file's write time cannot be read.
  out_.u64(written_at ? platform::utcToLocalFileTime(written_at) : 0);

  out_.patchU32(kLx3HeaderSize + 0, static_cast<std::uint32_t>(p2 - p1));
  out_.patchU32(kLx3HeaderSize + 4, static_cast<std::uint32_t>(p3 - p2));
  // The directory holds stream, table, image store and then title sizes, although the title block
  // precedes the image store in the file.
  out_.patchU32(kLx3HeaderSize + 8, static_cast<std::uint32_t>(p5 - p4));
  out_.patchU32(kLx3HeaderSize + 12, static_cast<std::uint32_t>(p4 - p3));
  // Pads the file to an even length.
  if (out_.size() % 2) out_.u8(0);
  result_.bytes = out_.take();
  finishLx3(result_.bytes, 0x0100, reader_.path());
  return std::move(result_);
}

std::uint16_t TemplateWriter::databaseColumn(const ObjectSummary& o) {
  // 0xFFFF marks "no column": no field name, or no database named by the template.
  if (!o.field || o.field->empty() || info_.databaseFile.empty()) return 0xFFFF;
  if (!database_) database_ = readCsv(reader_.resolve(info_.databaseFile));
  // Every object with a field name that asks after a failed read sets error 1 again and gets
  // 0xFFFF.
  if (!*database_) {
    result_.error = 1;
    return 0xFFFF;
  }
  const auto column = (*database_)->columnIndex(*o.field);
  // A field that names no CSV column also gives 0xFFFF.
  return column ? static_cast<std::uint16_t>(*column) : 0xFFFF;
}

void TemplateWriter::objectTable(std::size_t records) {
  const auto all = summarise(objects_);
  // Ranks cover at most the first kMaxObjects summaries; a nameless object gets key 0xFFFF and
  // ranks after the others.
  const std::size_t ranked = std::min(all.size(), kMaxObjects);
  std::vector<std::uint16_t> keys;
  for (std::size_t j = 0; j < ranked; ++j) keys.push_back(all[j].name ? sortKey(*all[j].name) : 0xFFFF);
  const auto ranks = objectRanks(keys);

  // The 12-byte header: paper ID, label length in dots, a zero, the record count and two zeros.
  out_.u16(static_cast<std::uint16_t>(info_.paperId));
  out_.u16(labelLengthDots(info_, objects_, geometry_));
  out_.u16(0);
  out_.u16(static_cast<std::uint16_t>(records));
  out_.u16(0);
  out_.u16(0);
  const Geometry& g = geometry_;
  // Each pass writes one kObjectRecordSize record: 8 bytes of position, 40 of name, then column,
  // anchor, image offset, rank, numbering flag and 12 zero bytes (72 in all).
  for (std::size_t k = 0; k < records && k < all.size(); ++k) {
    const auto& o = all[k];
    const Box c = g.clipped(o.box);
    const std::int32_t left = g.dots(c.x0);
    // The left edge is measured from the margin and floored at 0, e.g. margin 12 with left 40
    // gives 28, while left 10 gives 0.
    out_.u16(static_cast<std::uint16_t>(left > g.margin ? left - g.margin : 0));
    out_.u16(static_cast<std::uint16_t>(g.dots(c.y1) - g.dots(c.y0)));
    // Distance in dots from the object's clipped bottom to the clip rectangle's bottom.
    out_.u16(static_cast<std::uint16_t>(g.dots(g.clip.y1) - g.dots(c.y1)));
    out_.u16(static_cast<std::uint16_t>(g.dots(c.x1) - left));
    // Object name: 20 units of the name's bytes, blanks after; an empty name
    // starts with a zero unit.
    const std::string name = o.name ? *o.name : std::string();
    // Each byte becomes one zero-extended 16-bit unit and bytes past 20 are dropped, e.g. "AB"
    // gives 0x41, 0x42, then 18 units of 0x20.
    for (std::size_t u = 0; u < 20; ++u) {
      if (u < name.size()) out_.u16(static_cast<std::uint8_t>(name[u]));
      else out_.u16(u == 0 ? 0x0000 : 0x0020);
    }
    out_.u16(databaseColumn(o));
    // The anchor code goes in the high byte and the low byte stays zero.
    out_.u16(static_cast<std::uint16_t>(o.anchor << 8));
    // Remembers where the 4-byte field written next lies, so imageStore can put the image data's
    // file offset there.
    if (o.kind == ObjectKind::Image && o.number < kMaxObjects) imagePositionFields_[o.number] = out_.size();
    out_.u32(0);
    // Records beyond the ranked objects get rank 0.
    out_.u16(k < ranks.size() ? ranks[k] : 0);
    // The flag is 1 only when the object's content yields display-text fields; images have no
    // content and always get 0.
    const bool numbering = o.content && !displayText(*o.content, encoding_.doubleByte()).fields.empty();
    out_.u16(numbering ? 1 : 0);
    out_.zeros(12);
  }
  // All records are still written; the error only reports that more than kMaxObjects were present.
  if (records > kMaxObjects) result_.error = 8;
}

void TemplateWriter::imageStore() {
  const Geometry& g = geometry_;
  for (std::size_t m = 0; m < objects_.images.size(); ++m) {
    const ImageObject& img = objects_.images[m];
    // These two zero units are written before the image is loaded, so they stay even when this
    // image is then skipped.
    out_.u16(0);
    out_.u16(0);
    auto loaded = img.imageFile.empty() ? std::nullopt : loadMonoImage(reader_.resolve(img.imageFile));
    // A missing file name or a failed load stops the whole store, so later images are not written.
    if (!loaded) {
      result_.error = 2;
      return;
    }
    MonoImage image = info_.landscape() ? turnForLandscape(*loaded) : std::move(*loaded);

    // The box widened to the image's own width, then clipped.
    Box area = img.box;
    // Converts the image's width from 203-dpi dots to template units, e.g. 406 dots at unit 254
    // give 508 units; the box is then widened so it spans at least that width from x0.
    const std::int32_t widthUnits = mulDiv(static_cast<std::int32_t>(image.width), info_.unit, 203);
    const std::int64_t widened = static_cast<std::int64_t>(area.x0) + widthUnits;
    // The sum is done in 64 bits and clamped so a huge x0 cannot overflow 32 bits.
    area.x1 = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::max<std::int64_t>(area.x1, widened), INT32_MIN, INT32_MAX));
    if (info_.landscape()) {
      if (area.y0 > area.y1) std::swap(area.y0, area.y1);
      // In landscape the top and bottom are put in order and held inside the clip rectangle's
      // vertical range.
      area.y0 = std::clamp(area.y0, std::min(g.clip.y0, g.clip.y1), std::max(g.clip.y0, g.clip.y1));
      area.y1 = std::clamp(area.y1, std::min(g.clip.y0, g.clip.y1), std::max(g.clip.y0, g.clip.y1));
    }
    const Box c = intersect(area, g.clip);
    // Height across the head is held to 0..kMaxHeadDots and length along the feed to
    // 0..kMaxLengthDots before the raster is sized.
    const auto dots = static_cast<std::size_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(g.dots(c.y1)) - g.dots(c.y0), 0, kMaxHeadDots));
    const auto lines = static_cast<std::size_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(g.dots(c.x1)) - g.dots(c.x0), 0, kMaxLengthDots));
    std::vector<std::uint8_t> compressed;
    try {
      compressed = compressRaster(imageStoreRaster(image, lines, dots));
    } catch (const std::bad_alloc&) {
      // Out of memory skips only this image, with error 4, and moves on to the next.
      result_.error = 4;
      continue;
    }
    const std::size_t t = out_.size();
    // Images without a table record have no field to patch; their data is still appended.
    if (const auto field = imagePositionFields_.find(m); field != imagePositionFields_.end())
      out_.patchU32(field->second, static_cast<std::uint32_t>(t));
    out_.bytes(compressed);
  }
}

}  // namespace

// The row comes from horizontal alignment (1, 2, anything else) and the column from vertical
// alignment (0, 1, anything else), e.g. alignment 1 with vertical 1 gives kTable[0][1] = 9, and
// alignment 0 with vertical 0 gives kTable[2][0] = 1.
std::uint8_t textAnchor(std::int32_t a, std::int32_t v) {
  const int column = v == 0 ? 0 : v == 1 ? 1 : 2;
  static constexpr std::uint8_t kTable[3][3] = {{2, 9, 7}, {3, 5, 8}, {1, 4, 6}};
  const int row = a == 1 ? 0 : a == 2 ? 1 : 2;
  return kTable[row][column];
}

std::vector<std::uint16_t> objectRanks(const std::vector<std::uint16_t>& keys) {
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort keeps equal keys in object order, e.g. keys {5, 0xFFFF, 2, 5} sort to indices 2,
  // 0, 3, 1 and give ranks {2, 4, 1, 3}.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::uint16_t> ranks(keys.size());
  for (std::size_t r = 0; r < order.size(); ++r) ranks[order[r]] = static_cast<std::uint16_t>(r + 1);
  return ranks;
}

std::vector<std::uint16_t> titleDisplayCodes(const std::string& title, const TextEncoding& enc) {
  std::vector<std::uint16_t> units;
  std::size_t i = 0;
  while (i < title.size() && units.size() < kTitleUnits) {
    std::size_t length = 1;
    const DisplayCodes codes = displayCodes(title, i, enc, &length);
    units.push_back(codes.first);
    // A second code is kept only when it is not a blank and there is room, so a two-code character
    // starting at unit 15 keeps just its first code.
    if (codes.second != 0x0020 && units.size() < kTitleUnits) units.push_back(codes.second);
    i += length;
  }
  return units;
}

ConversionResult convertTemplate(const TemplateReader& reader, const LibraryState& state) {
  ConversionResult result;
  const TemplateInfo& info = reader.info();
  // Counts of -1 (not a number) are not zero, so such a template passes this check.
  if (info.textCount == 0 && info.barcodeCount == 0 && info.barcode2DCount == 0 && info.imageCount == 0) {
    result.error = 6;
    return result;
  }
  if (!equalNoCase(info.printerId, "9265")) {
    result.error = 11;
    return result;
  }
  // Out of memory anywhere in the writer yields error 4 with no bytes and created left false.
  try {
    return TemplateWriter(reader, state).run();
  } catch (const std::bad_alloc&) {
    result.error = 4;
    return result;
  }
}

}  // namespace tessel::tmplconv
