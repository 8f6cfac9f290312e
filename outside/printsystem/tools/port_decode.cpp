/*
 * Decodes a port file the way the printer reads it and prints one line per label with its header
 * fields. The bytes are read whole and fed to a CommandStreamDecoder. The Reader listener collects
 * each decoded label, and it accepts language-monitor job headers, printing their fields as they
 * pass. Labels are listed, and optionally written as PNG pictures, even when decoding stops with
 * an error; that error and its byte offset go into `error` after the listing.
 */
#include "port_decode.h"

#include <cstdio>

#include "driver/render/monitor_job_header.h"
#include "page_image/page_image.h"
#include "platform/files.h"
#include "printer_decoder/command_stream_decoder.h"

namespace tessel::printsystem {
namespace {

std::string hex2(unsigned v) {
  char b[8];
  // Keeps only the low byte, so 0x1AB prints as 0xAB; the 8-byte buffer fits "0xFF" and its
  // terminator.
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

// The labels, and the language monitor's job headers (its input, as
// `tessel-render --monitor` writes it) shown and read past.
struct Reader : printer::CommandListener {
  std::vector<printer::DecodedLabel> labels;
  void label(printer::DecodedLabel&& l) override { labels.push_back(std::move(l)); }
  // Returns 0 while the bytes seen so far could still begin a header, -1 when they cannot, and the
  // header size once a whole header parses. A header's first four bytes must be its size followed
  // by three zeros.
  std::ptrdiff_t foreign(std::span<const std::uint8_t> b) override {
    using render::MonitorJobHeader;
    if (b.size() < 4) return b[0] == MonitorJobHeader::kSize ? 0 : -1;
    if (b[0] != MonitorJobHeader::kSize || b[1] != 0 || b[2] != 0 || b[3] != 0) return -1;
    if (b.size() < MonitorJobHeader::kSize) return 0;
    // Even bytes that pass the size check are rejected when the header does not parse.
    const auto h = MonitorJobHeader::parse(b);
    if (!h) return -1;
    std::printf("monitor header: paper=%u copies=%u collate=%u reverse=%u width=%umm type=%s length=%umm\n",
                h->paperCode, h->copies, h->collate, h->reverseOrder, h->mediaWidthMm, hex2(h->mediaType).c_str(),
                h->labelLengthMm);
    return static_cast<std::ptrdiff_t>(MonitorJobHeader::kSize);
  }
};

}  // namespace

bool describePortOutput(const std::filesystem::path& file, const std::optional<std::string>& pngPrefix,
                        std::string* error) {
  auto bytes = platform::readFile(file, error);
  if (!bytes) return false;
  Reader reader;
  printer::CommandStreamDecoder decoder(&reader);
  decoder.feed(*bytes);
  const bool ok = decoder.finish();
  int n = 0;
  for (const auto& label : reader.labels) {
    ++n;
    std::printf("label %d: lines=%d", n, label.image.height);
    if (const auto& info = label.header.printInformation) {
      std::printf(" P1=%s P2=%s width=%umm length=%umm announced=%u P9=%u", hex2(info->validity).c_str(),
                  hex2(info->mediaType).c_str(), info->widthMm, info->lengthMm, info->rasterLines, info->continuation);
    }
    if (label.header.modeSettings) std::printf(" mode=%s", hex2(*label.header.modeSettings).c_str());
    if (label.header.feedDots) std::printf(" feed=%u", *label.header.feedDots);
    // The media number is the little-endian 16-bit value of bytes 21 and 22: 0x3E and 0x01 give
    // 318.
    if (const auto& m = label.header.mediaDefinition) std::printf(" media=%u", (*m)[21] | ((*m)[22] << 8));
    std::printf(" compression=%u blank=%d print=%s\n", label.compression, label.blankLines,
                hex2(label.printCommand).c_str());
    if (pngPrefix && label.image.height > 0) {
      char name[32];
      // n counts from 1, so the third label goes to PREFIX-0003.png.
      std::snprintf(name, sizeof name, "-%04d.png", n);
      const auto shown = printer::printedView(label);
      const std::string path = *pngPrefix + name;
      std::string why;
      // A picture that cannot be written stops the listing at once and returns false, even when
      // decoding succeeded.
      if (!image::writeMonoPng(path, shown.width, shown.height, shown.rowBytes, shown.bits, &why)) {
        if (error) *error = "cannot write the label pictures: " + why;
        return false;
      }
      std::printf("  image %s\n", path.c_str());
    }
  }
  if (!ok && error)
    *error = file.string() + ": at byte " + std::to_string(decoder.errorOffset()) + ": " + decoder.error();
  return ok;
}

}  // namespace tessel::printsystem
