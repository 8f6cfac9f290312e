#include "emulator/label_archive.h"

#include <cstdio>
#include <fstream>

#include "page_image/page_image.h"
#include "platform/files.h"
#include "printer_decoder/command_stream_decoder.h"

namespace fs = std::filesystem;

namespace tessel::emulator {
namespace {

std::string hexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (auto b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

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

  const printer::DecodedStream decoded = printer::decodeStream(label.stream);
  std::string problem;
  const printer::DecodedLabel* d = nullptr;
  if (!decoded.ok)
    problem = "cannot decode: " + decoded.error;
  else if (decoded.labels.size() != 1)
    problem = "decoded " + std::to_string(decoded.labels.size()) + " labels instead of one";
  else
    d = &decoded.labels.front();

  std::string imageFile;
  if (d && d->image.height > 0) {
    const printer::MonoImage view = mirrored_ ? printer::printedView(*d) : d->image;
    imageFile = imageName(label.number);
    if (!image::writeMonoPng(folder_ / imageFile, view.width, view.height, view.rowBytes, view.bits, error))
      return false;
  } else if (d) {
    problem = "no raster lines";
  }

  const auto& p = label.printInformation;
  std::string line;
  auto field = [&](const std::string& s) { line += (line.empty() ? "" : ",") + csvField(s); };
  field(std::to_string(label.number));
  field(std::to_string(label.job));
  field(std::to_string(label.indexInJob));
  field(imageFile);
  field(d ? std::to_string(d->image.width) : "");
  field(d ? std::to_string(d->image.height) : "");
  field(std::to_string(label.rasterLines));
  field(d ? std::to_string(d->blankLines) : "");
  field(d ? std::to_string(d->compression) : "");
  field(p ? std::to_string((*p)[1]) : "");
  field(p ? std::to_string((*p)[2]) : "");
  field(p ? std::to_string((*p)[3]) : "");
  field(p ? std::to_string((*p)[4] | ((*p)[5] << 8) | ((*p)[6] << 16) | (std::uint32_t{(*p)[7]} << 24)) : "");
  field(p ? std::to_string((*p)[8]) : "");
  field(p ? std::to_string((*p)[0]) : "");
  field(optionalNumber(label.modeSettings));
  field(optionalNumber(label.feedDots));
  field(label.printAndFeed ? "1A" : "0C");
  field(label.mediaDefinition ? std::to_string(mediaPaperCode(*label.mediaDefinition)) : "");
  field(label.mediaDefinition ? hexBytes(*label.mediaDefinition) : "");
  field(problem);
  line += "\n";

  const fs::path index = folder_ / kIndexName;
  const bool fresh = !platform::fileExists(index);
  std::ofstream out(index, std::ios::app | std::ios::binary);
  if (fresh) out << kIndexHeader;
  out << line;
  out.flush();
  if (!out) {
    if (error) *error = "cannot write the label index " + index.string();
    return false;
  }
  return true;
}

}  // namespace tessel::emulator
