/*
 * Gathers a template's objects and derives the geometry used to convert them: template units to
 * dots through mulDiv by 203 over the template unit, the paper record and margin, and a clip box.
 * computeGeometry takes the right edge from the object boxes, limited by the label length less the
 * margin, and centres the printable band vertically on the template width. labelLengthDots then
 * measures the label length in dots from the same boxes and that geometry.
 */
#include "template_geometry.h"

#include <algorithm>
#include <climits>

#include "scan_numbers.h"

namespace tessel::tmplconv {

TemplateObjects TemplateObjects::read(const TemplateReader& reader) {
  TemplateObjects o;
  const auto& info = reader.info();
  // Reader indices start at 1.
  for (std::uint32_t i = 1; i <= info.texts(); ++i) o.texts.push_back(reader.text(i));
  for (std::uint32_t i = 1; i <= info.barcodes(); ++i) o.barcodes.push_back(reader.barcode(i));
  for (std::uint32_t i = 1; i <= info.barcodes2D(); ++i) o.barcodes2D.push_back(reader.barcode2D(i));
  for (std::uint32_t i = 1; i <= info.images(); ++i) o.images.push_back(reader.image(i));
  return o;
}

// With unit 100, 50 gives 101.5 rounded to 102; a unit of 0 gives -1.
std::int32_t Geometry::dots(std::int32_t v) const { return mulDiv(v, 203, unit); }

Box Geometry::clipped(const Box& box) const { return intersect(box, clip); }

Box intersect(const Box& a, const Box& b) {
  const Box r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  // A box with no overlap becomes the default Box.
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return {};
  return r;
}

namespace {
template <typename F>
void forEachNonImageBox(const TemplateObjects& o, F f) {
  for (const auto& t : o.texts) f(t.box);
  for (const auto& b : o.barcodes) f(b.box);
  for (const auto& b : o.barcodes2D) f(b.box);
}
}  // namespace

Geometry computeGeometry(const TemplateInfo& info, const TemplateObjects& o, const PaperTable& papers) {
  Geometry g;
  g.unit = info.unit;
  // The ID is cut to 16 bits; with no record found the margin is 24 and the band 0.
  g.paper = papers.find(static_cast<std::uint16_t>(info.paperId));
  g.margin = paperMargin(g.paper);
  const std::int64_t u = info.unit;
  const std::int64_t band = g.paper ? g.paper->printableBand() : 0;
  // Band and margin go back from dots to template units by multiplying by the unit and dividing by
  // 203.
  const auto d = static_cast<std::int32_t>(band * u / 203);
  const auto marginUnits = static_cast<std::int32_t>(g.margin * u / 203);

  std::int32_t right = 0;
  forEachNonImageBox(o, [&](const Box& b) { right = std::max(right, b.x1); });
  // Only text and barcode edges are held to the length less the margin; image edges added next are
  // limited only by kMaxClipRight.
  if (info.length != 0 && static_cast<std::int64_t>(right) >= static_cast<std::int64_t>(info.length) - marginUnits)
    right = static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(info.length) - marginUnits,
                                                               INT32_MIN, INT32_MAX));
  for (const auto& img : o.images) right = std::max(right, img.box.x1);
  g.clip.x0 = 0;
  g.clip.x1 = std::min(right, kMaxClipRight);
  // Width 240 and band 180 give a clip from 30 to 211.
  const std::int64_t top = (static_cast<std::int64_t>(info.width) - d) / 2;
  g.clip.y0 = static_cast<std::int32_t>(std::clamp<std::int64_t>(top, INT32_MIN, INT32_MAX));
  g.clip.y1 = static_cast<std::int32_t>(std::clamp<std::int64_t>(top + d + 1, INT32_MIN, INT32_MAX));
  return g;
}

std::uint16_t labelLengthDots(const TemplateInfo& info, const TemplateObjects& o, const Geometry& g) {
  std::int64_t x = 0;
  if (info.length == 0) {
    // With no fixed length, the left offset is the leftmost edge in dots, starting from 2048 and
    // never below the margin; only the first image counts.
    std::int32_t b = 2048;
    forEachNonImageBox(o, [&](const Box& box) { b = std::min(b, box.x0); });
    if (!o.images.empty()) b = std::min(b, o.images.front().box.x0);
    x = std::max<std::int64_t>(g.margin, g.dots(b));
    if (x < 0) x = 0;
  }
  std::int32_t c = 0;
  forEachNonImageBox(o, [&](const Box& box) { c = std::max(c, box.x1); });
  std::int64_t widest = 0;
  for (const auto& img : o.images) {
    c = std::max(c, img.box.x1);
    widest = std::max<std::int64_t>(widest, static_cast<std::int64_t>(img.box.x1) - img.box.x0 + 1);
  }
  // A fixed length gives its dots less two margins; otherwise the rightmost edge plus one in dots,
  // plus the left offset, less two margins.
  const std::int64_t f = info.length != 0
                             ? static_cast<std::int64_t>(g.dots(info.length)) - 2 * g.margin
                             : static_cast<std::int64_t>(g.dots(c == INT32_MAX ? c : c + 1)) + x - 2 * g.margin;
  // Never shorter than the widest image, then held to 0..kMaxLengthDots.
  std::int64_t length = std::max<std::int64_t>(
      f, g.dots(static_cast<std::int32_t>(std::min<std::int64_t>(widest, INT32_MAX))));
  length = std::clamp<std::int64_t>(length, 0, kMaxLengthDots);
  return static_cast<std::uint16_t>(length);
}

}  // namespace tessel::tmplconv
