// Where a template's objects land on the label: the paper's margin, the clip
// rectangle, the clipped box of each object and the label length, all from
// the template's boxes (in template units) and the paper record.
#pragma once

#include <cstdint>
#include <vector>

#include "paper_table.h"
#include "template_reader.h"

namespace tessel::tmplconv {

inline constexpr std::int32_t kMaxClipRight = 28346;     // template units limit of the clip rectangle
inline constexpr std::int32_t kMaxLengthDots = 7992;     // 1000 mm at 203 dpi
inline constexpr std::int32_t kMaxHeadDots = 832;

// Every object of a template, read once.
struct TemplateObjects {
  std::vector<TextObject> texts;
  std::vector<BarcodeObject> barcodes;
  std::vector<Barcode2DObject> barcodes2D;
  std::vector<ImageObject> images;

  static TemplateObjects read(const TemplateReader& reader);
  std::size_t total() const { return texts.size() + barcodes.size() + barcodes2D.size() + images.size(); }
};

struct Geometry {
  std::int32_t unit = 0;
  const PaperRecord* paper = nullptr;  // nothing: the paper ID is not in the table
  std::int32_t margin = kDefaultMargin;
  Box clip;

  std::int32_t dots(std::int32_t v) const;
  Box clipped(const Box& box) const;
};

Geometry computeGeometry(const TemplateInfo& info, const TemplateObjects& objects, const PaperTable& papers);
// Label length in dots for the object table header.
std::uint16_t labelLengthDots(const TemplateInfo& info, const TemplateObjects& objects, const Geometry& g);
// The intersection of two boxes; (0, 0, 0, 0) when they do not overlap.
Box intersect(const Box& a, const Box& b);

}  // namespace tessel::tmplconv
