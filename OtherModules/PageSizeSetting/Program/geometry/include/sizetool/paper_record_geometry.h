// Geometry on paper records: the texts the edit view starts from, and the
// computed values written into the working record.
#pragma once

#include "sizetool/geometry.h"
#include "sizetool/paper_model.h"

namespace tessel::sizetool {

// The type the edit view shows: media with marks when reserved_12_ item 6
// is 2, else the record's nType (anything unknown as a die-cut label).
PaperType editTypeOf(const PaperRecord& record);

// The edit view's texts for a record: sizes in the current unit (one
// decimal for millimetres, two for inches, negative values as 0 except the
// mark distance), the name for the current unit.
PaperFields fieldsFromRecord(const PaperRecord& record, bool inches, char decimalSeparator);

// Dots as a length in the current unit: one decimal for millimetres, two for
// inches, rounded half away from zero; negative values as 0 unless keepSign.
std::string dotsText(std::int64_t dots, bool inches, char decimalSeparator, bool keepSign);

// Writes every computed value into the record; the other fields stay.
void applyGeometry(const PaperGeometry& geometry, PaperRecord& record);

// The details line of a paper in the main view: width, length ("--" unless
// a label or marked media) and energy rank.
struct PaperDetails {
  std::string width, length, energy;
};
PaperDetails paperDetails(const PaperRecord& record, bool inches, char decimalSeparator);

}  // namespace tessel::sizetool
