/*
 * Keeps each printed label in a folder: a PNG of its raster and one CSV row in an index file
 * holding header fields, media data and problems. LabelArchive::add creates the folder when needed
 * and writes the image with image::writeMonoPng. It then appends the row, writing the column
 * header first when the index file did not exist. The row's fields are built in the same order as
 * kIndexHeader, so the two must change together. The helpers turn bytes into hex, quote CSV fields
 * and print absent optional numbers as empty.
 */
#include "emulator/label_archive.h"

#include <cstdio>
#include <fstream>

#include "page_image/page_image.h"
#include "platform/files.h"
#include "printer_decoder/command_stream_decoder.h"

namespace fs = std::filesystem;

namespace tessel::emulator {
namespace {

// Two upper-case hex digits per byte with no separator, so {0x0A, 0xFF} gives "0AFF".
std::string hexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (auto b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

// Quotes only fields holding a comma, quote or newline. Quotes are doubled and newlines become
// spaces, so a"b,c becomes "a""b,c" and each label stays on one index line.
std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c == '\n' ? ' ' : c);
  }
  return out + "\"";
}

template <typename T>
std::string optionalNumber(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string();
}

constexpr const char* kIndexHeader =
    "label,job,label_in_job,image,width,height,raster_lines,blank_lines,compression,media_type,width_mm,length_mm,"
    "announced_lines,continuation,validity,mode_settings,feed_dots,print_command,paper_code,media_definition,problem\n";

}  // namespace

// Zero-padded to six digits, so 42 gives label-000042.png; larger numbers simply grow longer.
std::string LabelArchive::imageName(std::uint32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "label-%06u.png", number);
  return name;
}

bool LabelArchive::add(const PrintedLabel& label, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    if (error) *error = "cannot create the label folder " + folder_.string() + ": " + ec.message();
    return false;
  }

  const printer::DecodedLabel& d = label.label;
  std::string problem;
  for (const auto& p : d.problems) {
    if (!problem.empty()) problem += "; ";
    problem += p;
  }

  std::string imageFile;
  // A label with no raster rows gets no image and an empty image column.
  if (d.image.height > 0) {
    const printer::MonoImage view = headOrder_ ? d.image : printer::printedView(d);
    imageFile = imageName(label.number);
    // On failure writeMonoPng fills error, and no index row is written for this label.
    if (!image::writeMonoPng(folder_ / imageFile, view.width, view.height, view.rowBytes, view.bits, error))
      return false;
  } else if (problem.empty()) {
    problem = "no raster lines";
  }

  const auto& p = d.header.printInformation;
  const auto& media = d.header.mediaDefinition;
  std::string line;
  auto field = [&](const std::string& s) {
    if (!line.empty()) line += ',';
    line += csvField(s);
  };
  field(std::to_string(label.number));
  field(std::to_string(label.job));
  field(std::to_string(label.indexInJob));
  field(imageFile);
  field(std::to_string(d.image.width));
  field(std::to_string(d.image.height));
  field(std::to_string(d.image.height));
  field(std::to_string(d.blankLines));
  field(std::to_string(d.compression));
  field(p ? std::to_string(p->mediaType) : "");
  field(p ? std::to_string(p->widthMm) : "");
  field(p ? std::to_string(p->lengthMm) : "");
  field(p ? std::to_string(p->rasterLines) : "");
  field(p ? std::to_string(p->continuation) : "");
  field(p ? std::to_string(p->validity) : "");
  field(optionalNumber(d.header.modeSettings));
  field(optionalNumber(d.header.feedDots));
  // Any print command other than 0x1A is recorded as 0C.
  field(d.printCommand == 0x1A ? "1A" : "0C");
  field(media ? std::to_string(mediaPaperCode(*media)) : "");
  field(media ? hexBytes(*media) : "");
  field(problem);
  line += "\n";

  const fs::path index = folder_ / kIndexName;
  // Checked before opening, because opening in append mode creates the file. A fresh file gets the
  // header line first.
  const bool fresh = !platform::fileExists(index);
  std::ofstream out(index, std::ios::app | std::ios::binary);
  if (fresh) out << kIndexHeader;
  out << line;
  out.flush();
  // The stream state after the flush also reflects an open that failed.
  if (!out) {
    if (error) *error = "cannot write the label index " + index.string();
    return false;
  }
  return true;
}

}  // namespace tessel::emulator
