// Template LX3 files (data kind 0x0100): section directory, object stream,
// object table, title block, image store, paper record and time stamp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "library_state.h"
#include "template_reader.h"
#include "text_codes.h"

namespace tessel::tmplconv {

inline constexpr std::size_t kObjectRecordSize = 72;
inline constexpr std::size_t kObjectTableHeaderSize = 12;
inline constexpr std::size_t kMaxObjects = 1000;
inline constexpr std::size_t kTitleUnits = 15;

struct ConversionResult {
  int error = 0;          // last-error code
  bool warning = false;   // an object could not be converted
  bool created = false;   // an output file is to be written
  std::vector<std::uint8_t> bytes;
};

// Converts a template into the bytes of its LX3 file (finished header
// included); nothing is written to disk here.
ConversionResult convertTemplate(const TemplateReader& reader, const LibraryState& state);

// The title block: display codes of the title, at most 15 units.
std::vector<std::uint16_t> titleDisplayCodes(const std::string& title, const TextEncoding& enc);

// Rank (1-based) of each object by its sort key, ties in object order.
std::vector<std::uint16_t> objectRanks(const std::vector<std::uint16_t>& keys);

// Anchor code of a text from its horizontal and vertical alignment.
std::uint8_t textAnchor(std::int32_t alignment, std::int32_t verticalAlignment);

}  // namespace tessel::tmplconv
