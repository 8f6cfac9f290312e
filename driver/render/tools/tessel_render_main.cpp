// tessel-render: renders page images as the driver does and writes the
// command stream (`tessel-print --decode` reads it back as the printer does).
//
//   tessel-render [--root DIR] --printer NAME [--paper CODE] [--orientation 1|2]
//                 [--halftone 0-3] [--contrast N] [--brightness N] [--mirror]
//                 [--copies N] [--labels N] [--compress on|off|auto] [--monitor]
//                 -o OUT PAGE...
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
// Exit status: 0 done, 1 failed, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/job/job_path.h"
#include "page_image/page_image.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/process_memory.h"
#include "platform/system_root.h"

using namespace tessel;

namespace {

// The usage on standard error with status 2, or on --help on standard output
// with status 0.
int usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: tessel-render [--root DIR] --printer NAME [--paper CODE] [--orientation 1|2]\n"
               "                     [--halftone 0-3] [--contrast N] [--brightness N] [--mirror] [--copies N]\n"
               "                     [--labels N] [--compress on|off|auto] [--monitor] -o OUT PAGE...\n"
               "  (tessel-print --decode OUT reads the stream back as the printer does)\n");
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

}  // namespace

int main(int argc, char** argv) {
  // An interrupted run leaves no half-written file behind.
  platform::removeUnfinishedWritesOnStop();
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
  if (o.printer.empty() || o.out.empty() || o.pages.empty()) return usage();
  for (const auto& page : o.pages) {
    if (platform::sameFile(page, o.out)) {
      std::fprintf(stderr, "tessel-render: %s is both a page and the output; nothing was written\n", o.out.c_str());
      return 2;
    }
  }
  return renderPages(o);
}
