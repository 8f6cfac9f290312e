// tessel-render: renders page images as the driver does and writes the
// command stream; or reads a command stream back as the printer does.
//
//   tessel-render [--root DIR] --printer NAME [--paper CODE] [--orientation 1|2]
//                 [--halftone 0-3] [--contrast N] [--brightness N] [--mirror]
//                 [--copies N] [--labels N] [--compress on|off|auto] [--monitor]
//                 -o OUT PAGE...
//   tessel-render --decode STREAM [--png PREFIX]
//
// Render: the device mode is built as device enable builds it (paper table,
// defaults file, the printer's stored device mode), and the options are then
// merged into it the way an application's device mode is. Each PAGE (PNG or
// PGM) is placed at the top left of the page surface, the rest is white. The
// stream is the spooler path's (ESC @, copies made by the driver, 1A at the
// end); --monitor writes the language monitor's input instead (each page
// behind its monitor job header). --compress auto follows the port of the
// printer.
//
// Decode: prints the page header fields of every label and, with --png,
// writes each label as PREFIX-0001.png ... as it comes out of the printer.
// Monitor job headers in the stream are shown and skipped.
//
// Exit status: 0 done, 1 failed, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/job/job_path.h"
#include "driver/render/monitor_job_header.h"
#include "page_image/page_image.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/process_memory.h"
#include "platform/system_root.h"
#include "printer_decoder/command_stream_decoder.h"

using namespace tessel;

namespace {

// The usage on standard error with status 2, or on --help on standard output
// with status 0.
int usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: tessel-render [--root DIR] --printer NAME [--paper CODE] [--orientation 1|2]\n"
               "                     [--halftone 0-3] [--contrast N] [--brightness N] [--mirror] [--copies N]\n"
               "                     [--labels N] [--compress on|off|auto] [--monitor] -o OUT PAGE...\n"
               "       tessel-render --decode STREAM [--png PREFIX]\n");
  return to == stderr ? 2 : 0;
}

bool parseInt(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end != '\0' || end == text || v < low || v > high) return false;
  out = v;
  return true;
}

struct Options {
  std::optional<std::string> root;
  std::string printer;
  std::optional<long> paper, orientation, halftone, contrast, brightness, copies, labels;
  bool mirror = false;
  std::string compress = "auto";
  bool monitor = false;
  std::string out;
  std::vector<std::string> pages;
  std::string decode;
  std::string pngPrefix;
};

// The options as an application's device mode: the current one with the
// requested fields changed.
driver::DriverDevMode requestedDevMode(const driver::DriverDevMode& current, const Options& o) {
  driver::DriverDevMode dm = current;
  std::uint32_t fields = dm.dmFields();
  if (o.paper) {
    dm.setDmPaperSize(static_cast<std::int16_t>(*o.paper));
    fields |= driver::kFieldPaperSize;
  }
  if (o.orientation) {
    dm.setDmOrientation(static_cast<std::int16_t>(*o.orientation));
    fields |= driver::kFieldOrientation;
  }
  if (o.copies) {
    dm.setDmCopies(static_cast<std::int16_t>(*o.copies));
    fields |= driver::kFieldCopies;
  }
  dm.setDmFields(fields);
  if (o.halftone) dm.setHalftone(static_cast<std::uint8_t>(*o.halftone));
  if (o.contrast) dm.setContrast(static_cast<std::int8_t>(*o.contrast));
  if (o.brightness) dm.setBrightness(static_cast<std::int8_t>(*o.brightness));
  if (o.mirror) {
    dm.setMirror(1);
    dm.setRequestOptionBits(dm.requestOptionBits() | driver::kOptionMirror);
  }
  if (o.labels) {
    // Labels per page are asked for through the media request block, with the
    // single-label paper's code.
    dm.setRequestBlockSize(driver::kMediaRequestSize);
    dm.setRequestMask(static_cast<std::uint16_t>(dm.requestMask() | driver::kRequestLabels | driver::kRequestPaperCode));
    dm.setRequestLabels(static_cast<std::int16_t>(*o.labels));
    dm.setRequestPaperCode(dm.dmPaperSize());
  }
  return dm;
}

int renderPages(const Options& o) {
  std::optional<platform::SystemRoot> root;
  if (o.root) root.emplace(*o.root);
  else root = platform::SystemRoot::fromEnvironment();
  if (!root) {
    std::fprintf(stderr, "tessel-render: no system root (give --root or set TESSEL_ROOT)\n");
    return 1;
  }
  std::string error;
  auto job = job::JobPath::open(*root, o.printer, std::nullopt, &error);
  if (!job) {
    std::fprintf(stderr, "tessel-render: %s\n", error.c_str());
    return 1;
  }
  if (!job->reset(requestedDevMode(job->devMode(), o).bytes())) {
    std::fprintf(stderr, "tessel-render: the requested settings were refused\n");
    return 1;
  }
  if (o.compress == "on") {
    job->setCompression(true);
  } else if (o.compress == "off") {
    job->setCompression(false);
  } else {
    // The port rule again: the requested settings may carry StartPrinting.
    const auto info = root->printer(o.printer);
    std::optional<std::u16string> port;
    if (info && !info->port.empty()) port = platform::utf8ToUtf16(info->port);
    job->setPort(port ? std::optional<std::u16string_view>(*port) : std::nullopt);
  }

  const render::PageSetup setup = job->pageSetup();
  const auto surface = job->surfaceSize();
  if (surface.width <= 0 || surface.height <= 0) {
    std::fprintf(stderr, "tessel-render: paper %d gives an empty page (%d x %d)\n", setup.paper.code, surface.width,
                 surface.height);
    return 1;
  }
  std::printf("printer=%s paper=%d surface=%dx%d labels/page=%d compression=%s path=%s copies=%d\n",
              job->settings().printerName.c_str(), setup.paper.code, surface.width, surface.height,
              setup.paper.labelsPerPage, job->compression() ? "on" : "off", o.monitor ? "monitor" : "spooler",
              setup.job.copies);

  job->prepareSurface(surface.width, surface.height);
  std::vector<std::uint8_t> stream;
  const job::ByteSink write = [&](std::span<const std::uint8_t> b) {
    stream.insert(stream.end(), b.begin(), b.end());
    return true;
  };
  job::PageImage page(surface.width, surface.height);
  job::PageOptions options;
  options.monitorPath = o.monitor;
  int pageNumber = 0;
  for (const auto& path : o.pages) {
    // The page image goes straight into the surface's rows, the rest white.
    if (!image::readGreyImageInto(path, {page.line(0).data(), page.width(), page.height(), page.width()}, &error)) {
      std::fprintf(stderr, "tessel-render: %s\n", error.c_str());
      return 1;
    }
    ++pageNumber;
    job->sendPageStart(pageNumber, o.monitor, write);
    std::uint64_t built = 0;
    if (job->renderPage(page.view(), pageNumber, write, options, &built) != job::PageResult::Ok) {
      std::fprintf(stderr, "tessel-render: %s: %s\n", path.c_str(), job->error().c_str());
      return 1;
    }
    std::printf("page %d: %s, %d labels, %llu bytes\n", pageNumber, path.c_str(), setup.paper.labelsPerPage,
                static_cast<unsigned long long>(built));
    // Room for the other pages at once, from the size of the first.
    if (pageNumber == 1) {
      stream.reserve(stream.size() * o.pages.size() + 4096);
      platform::preferLargePages(stream.data(), stream.capacity());
    }
  }
  job->sendDocumentEnd(o.monitor, write);
  if (!platform::writeFileAtomic(o.out, std::span<const std::uint8_t>(stream), &error)) {
    std::fprintf(stderr, "tessel-render: %s: %s\n", o.out.c_str(), error.c_str());
    return 1;
  }
  std::printf("wrote %zu bytes to %s\n", stream.size(), o.out.c_str());
  return 0;
}

std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

int decode(const Options& o) {
  std::string error;
  auto bytes = platform::readFile(o.decode, &error);
  if (!bytes) {
    std::fprintf(stderr, "tessel-render: %s: %s\n", o.decode.c_str(), error.c_str());
    return 1;
  }
  // Monitor job headers (language monitor input) are shown and skipped.
  struct Reader : printer::CommandListener {
    std::vector<printer::DecodedLabel> labels;
    void label(printer::DecodedLabel&& l) override { labels.push_back(std::move(l)); }
    std::ptrdiff_t foreign(std::span<const std::uint8_t> b) override {
      if (b.size() < 4) return b[0] == render::MonitorJobHeader::kSize ? 0 : -1;
      if (b[0] != render::MonitorJobHeader::kSize || b[1] != 0 || b[2] != 0 || b[3] != 0) return -1;
      if (b.size() < render::MonitorJobHeader::kSize) return 0;
      const auto h = render::MonitorJobHeader::parse(b);
      if (!h) return -1;
      std::printf("monitor header: paper=%u copies=%u collate=%u reverse=%u width=%umm type=%s length=%umm\n",
                  h->paperCode, h->copies, h->collate, h->reverseOrder, h->mediaWidthMm, hex2(h->mediaType).c_str(),
                  h->labelLengthMm);
      return static_cast<std::ptrdiff_t>(render::MonitorJobHeader::kSize);
    }
  } reader;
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
    if (const auto& m = label.header.mediaDefinition) std::printf(" media=%u", (*m)[21] | ((*m)[22] << 8));
    std::printf(" compression=%u blank=%d print=%s\n", label.compression, label.blankLines,
                hex2(label.printCommand).c_str());
    if (!o.pngPrefix.empty() && label.image.height > 0) {
      char name[32];
      std::snprintf(name, sizeof name, "-%04d.png", n);
      const auto shown = printer::printedView(label);
      const std::string path = o.pngPrefix + name;
      if (!image::writeMonoPng(path, shown.width, shown.height, shown.rowBytes, shown.bits, &error)) {
        std::fprintf(stderr, "tessel-render: %s\n", error.c_str());
        return 1;
      }
      std::printf("  image %s\n", path.c_str());
    }
  }
  if (!ok) {
    std::fprintf(stderr, "tessel-render: %s: at byte %zu: %s\n", o.decode.c_str(), decoder.errorOffset(),
                 decoder.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    auto number = [&](std::optional<long>& slot, long low, long high) {
      const char* v = value();
      long n = 0;
      if (!v || !parseInt(v, low, high, n)) return false;
      slot = n;
      return true;
    };
    bool good = true;
    const char* why = "a missing or wrong value";
    if (a == "--help" || a == "-h") return usage(stdout);
    if (a == "--root") {
      const char* v = value();
      good = v != nullptr;
      if (v) o.root = v;
    } else if (a == "--printer") {
      const char* v = value();
      good = v != nullptr;
      if (v) o.printer = v;
    } else if (a == "--paper") {
      good = number(o.paper, 1, 32767);
    } else if (a == "--orientation") {
      good = number(o.orientation, 1, 2);
    } else if (a == "--halftone") {
      good = number(o.halftone, 0, 3);
    } else if (a == "--contrast") {
      good = number(o.contrast, -128, 127);
    } else if (a == "--brightness") {
      good = number(o.brightness, -128, 127);
    } else if (a == "--copies") {
      good = number(o.copies, 1, 9999);
    } else if (a == "--labels") {
      good = number(o.labels, 1, 4);
    } else if (a == "--mirror") {
      o.mirror = true;
    } else if (a == "--monitor") {
      o.monitor = true;
    } else if (a == "--compress") {
      const char* v = value();
      good = v && (std::string(v) == "on" || std::string(v) == "off" || std::string(v) == "auto");
      if (good) o.compress = v;
    } else if (a == "-o") {
      const char* v = value();
      good = v != nullptr;
      if (v) o.out = v;
    } else if (a == "--decode") {
      const char* v = value();
      good = v != nullptr;
      if (v) o.decode = v;
    } else if (a == "--png") {
      const char* v = value();
      good = v != nullptr;
      if (v) o.pngPrefix = v;
    } else if (!a.empty() && a[0] == '-') {
      good = false;
      why = "an unknown option";
    } else {
      o.pages.push_back(a);
    }
    if (!good) {
      std::fprintf(stderr, "tessel-render: %s: %s\n", a.c_str(), why);
      return usage();
    }
  }
  if (!o.decode.empty()) return o.pages.empty() ? decode(o) : usage();
  if (o.printer.empty() || o.out.empty() || o.pages.empty()) return usage();
  for (const auto& page : o.pages) {
    if (platform::sameFile(page, o.out)) {
      std::fprintf(stderr, "tessel-render: %s is both a page and the output; nothing was written\n", o.out.c_str());
      return 2;
    }
  }
  return renderPages(o);
}
