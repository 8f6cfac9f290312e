// tessel-devmode: builds a printer's device mode as device enable does (the
// default from the paper table and the defaults file, the stored device mode
// merged into it, then an incoming one) and prints every field the driver
// uses, the table's papers ("paper=CODE NAME"), the selected paper entry and
// the page geometry as name=value lines.
//
//   tessel-devmode [--root DIR] [--printer NAME] [--in FILE] [--out FILE]
//
// Without --root the system root is TESSEL_ROOT; without --printer the first
// printer of the root. --out writes the resulting 492 bytes.
// Exit status: 0 done, 1 failed, 2 usage, 3 the incoming device mode was
// rejected (the lines show the device mode without it).
#include <cstdio>
#include <string>
#include <vector>

#include "driver/settings/device_settings.h"
#include "platform/code_page.h"
#include "platform/files.h"

using namespace tessel;
using namespace tessel::driver;

namespace {

constexpr const char* kUsage = "usage: tessel-devmode [--root DIR] [--printer NAME] [--in FILE] [--out FILE]\n";

// Usage errors print the text to stderr and return status 2. --help prints the same text to stdout
// instead.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Numbers are printed as signed decimal. UTF-16 strings are converted to UTF-8 before printing.
void line(const char* name, long long value) { std::printf("%s=%lld\n", name, value); }
void line(const char* name, const std::u16string& value) {
  std::printf("%s=%s\n", name, platform::utf16ToUtf8(value).c_str());
}
// Writes upper-case hexadecimal with a 0x prefix; it is used for version numbers and bit masks.
void hexLine(const char* name, unsigned long value) { std::printf("%s=0x%lX\n", name, value); }

// Prints one name=value line per field in a fixed order: the public fields first, then the request
// block, then the driver's private fields.
void printDevMode(const DriverDevMode& dm) {
  line("dmDeviceName", dm.dmDeviceName());
  hexLine("dmSpecVersion", dm.dmSpecVersion());
  hexLine("dmDriverVersion", dm.dmDriverVersion());
  line("dmSize", dm.dmSize());
  line("dmDriverExtra", dm.dmDriverExtra());
  hexLine("dmFields", dm.dmFields());
  line("dmOrientation", dm.dmOrientation());
  line("dmPaperSize", dm.dmPaperSize());
  line("dmPaperLength", dm.dmPaperLength());
  line("dmPaperWidth", dm.dmPaperWidth());
  line("dmScale", dm.dmScale());
  line("dmCopies", dm.dmCopies());
  line("dmPrintQuality", dm.dmPrintQuality());
  line("dmColor", dm.dmColor());
  line("dmDuplex", dm.dmDuplex());
  line("dmYResolution", dm.dmYResolution());
  line("dmTTOption", dm.dmTTOption());
  line("dmCollate", dm.dmCollate());
  line("dmFormName", dm.dmFormName());
  line("request.size", dm.requestBlockSize());
  hexLine("request.mask", dm.requestMask());
  hexLine("request.valid", dm.validMask());
  line("request.paperCode", dm.requestPaperCode());
  hexLine("request.optionWord", dm.requestOptionWord());
  line("request.feed", dm.requestFeed());
  line("request.labels", dm.requestLabels());
  line("request.lengthDots", dm.requestLengthDots());
  hexLine("request.optionBits", dm.requestOptionBits());
  std::printf("request.tag=%s\n", dm.requestTag().c_str());
  std::printf("private.tag=%s\n", dm.privateTag().c_str());
  hexLine("CapabilityFlags", dm.capabilityFlags());
  line("CurrentEntry", dm.currentEntry());
  line("LastPlainEntry", dm.lastPlainEntry());
  line("UserPaper", dm.userPaperNumber());
  line("Mirror", dm.mirror());
  line("Collate", dm.collate());
  line("LabelsPerPage", dm.labelsPerPage());
  line("Halftone", dm.halftone());
  line("Contrast", dm.contrast());
  line("Brightness", dm.brightness());
  line("LengthDots", dm.lengthDots());
  line("LengthTenths", dm.lengthTenths());
  line("ReverseOrder", dm.reverseOrder());
  line("Unit", dm.unit());
  line("MediaClass", dm.mediaClass());
  line("UnitInitialised", dm.unitInitialised());
  line("TailCut", dm.tailCut());
  line("FeedInDots", dm.feedInDots());
  line("Feed", dm.feed());
  line("EntryBase", dm.entryBase());
  line("Bidirectional", dm.bidirectional());
  line("QualityMode", dm.qualityMode());
  line("StartPrinting", dm.startPrinting());
  line("CutRearBlank", dm.cutRearBlank());
  line("DistributedPrinting", dm.distributedPrinting());
  line("PrinterHeldMedia", dm.printerHeldMedia());
}

// index and userIndex come from the selection; every other value comes from the chosen entry.
// Sizes appear both as stored values and in dots.
void printEntry(const PaperEntry& e, const PaperSelection& s) {
  line("entry.index", s.index);
  line("entry.number", e.number());
  line("entry.code", e.code());
  line("entry.name", e.record().nameMm());
  line("entry.mediaClass", e.mediaClass());
  line("entry.width", e.width());
  line("entry.printableWidth", e.printableWidth());
  line("entry.widthDots", e.widthDots());
  line("entry.printableWidthDots", e.printableWidthDots());
  line("entry.length", e.length());
  line("entry.printableLength", e.printableLength());
  line("entry.lengthDots", e.lengthDots());
  line("entry.printableLengthDots", e.printableLengthDots());
  line("entry.acrossMargin", e.acrossMargin());
  line("entry.leftOffset", e.leftOffset());
  line("entry.labelsPerPage", e.labelsPerPage());
  line("entry.paperOrientation", e.paperOrientation());
  line("entry.acrossAdjustment", e.acrossAdjustment());
  line("entry.alongAdjustment", e.alongAdjustment());
  line("userPaper.index", s.userIndex);
}

}  // namespace

int main(int argc, char** argv) {
  std::string rootDir, printer, inFile, outFile;
  // Each option consumes the argument after it, so i skips over the option's value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // --help or -h prints the usage to stdout and exits 0 wherever it appears, even in last place,
    // because it is checked before the missing-value test.
    if (arg == "--help" || arg == "-h") return std::fputs(kUsage, stdout), 0;
    // Every other option needs a following value. An option in last place, or an unknown option,
    // exits with usage status 2.
    if (i + 1 >= argc) return usage();
    if (arg == "--root") rootDir = argv[++i];
    else if (arg == "--printer") printer = argv[++i];
    else if (arg == "--in") inFile = argv[++i];
    else if (arg == "--out") outFile = argv[++i];
    else return usage();
  }
  // An explicit --root wins; otherwise fromEnvironment supplies the root. No root at all is a
  // usage error (status 2), not a failure.
  std::optional<platform::SystemRoot> root;
  if (!rootDir.empty()) root.emplace(rootDir);
  else root = platform::SystemRoot::fromEnvironment();
  if (!root) {
    std::fprintf(stderr, "tessel-devmode: no system root (give --root or set TESSEL_ROOT)\n");
    return 2;
  }
  // Without --printer the first printer the root lists is used. A root with no printers is a
  // failure (status 1).
  if (printer.empty()) {
    const auto printers = root->printers();
    if (printers.empty()) {
      std::fprintf(stderr, "tessel-devmode: the system root %s has no printer\n", root->dir().c_str());
      return 1;
    }
    printer = printers.front().name;
  }
  // incoming stays empty without --in, so no incoming device mode is passed on. A read error exits
  // 1 before any settings are built.
  std::optional<std::vector<std::uint8_t>> incoming;
  if (!inFile.empty()) {
    std::string error;
    incoming = platform::readFile(inFile, &error);
    if (!incoming) {
      std::fprintf(stderr, "tessel-devmode: cannot read %s: %s\n", inFile.c_str(), error.c_str());
      return 1;
    }
  }

  std::string error;
  bool rejected = false;
  // The span views the bytes held in incoming, which outlives the enable call below.
  std::optional<std::span<const std::uint8_t>> in;
  if (incoming) in = std::span<const std::uint8_t>(*incoming);
  // If the incoming device mode is rejected, enable still succeeds. It sets rejected and leaves
  // the device mode without the incoming data. That case is reported only after all lines are
  // printed.
  const auto settings = enableDeviceSettings(*root, printer, in, &error, &rejected);
  if (!settings) {
    std::fprintf(stderr, "tessel-devmode: %s\n", error.c_str());
    return 1;
  }
  // A table without papers counts as a failure, reported before any line goes to stdout.
  if (settings->table.records.empty()) {
    std::fprintf(stderr, "tessel-devmode: the paper table %s has no papers\n", settings->source.table.c_str());
    return 1;
  }
  std::printf("printer=%s\n", settings->printerName.c_str());
  std::printf("paperTable=%s\n", settings->source.table.c_str());
  line("paperTable.records", static_cast<long long>(settings->table.records.size()));
  line("userPapers", static_cast<long long>(settings->userPapers.size()));
  // Prints one line per table record: its code in decimal, then its millimetre name.
  for (const auto& r : settings->table.records)
    std::printf("paper=%d %s\n", static_cast<int>(r.code()), platform::utf16ToUtf8(r.nameMm()).c_str());
  printDevMode(settings->devMode);

  // One selection supplies the entry and user paper for the page length, the geometry and the
  // surface, so all three describe the same paper.
  const PaperSelection s = settings->selection();
  const PaperEntry& e = settings->entry(s);
  const UserPaperRecord* user = settings->userPaper(s);
  printEntry(e, s);
  const PageLength p = pageLength(settings->devMode, e, user);
  line("page.marginMm", p.margin.mm);
  line("page.marginDots", p.margin.dots);
  line("page.lengthTenths", p.lengthTenths);
  line("page.printableLengthTenths", p.printableLengthTenths);
  line("page.printableLengthDots", p.printableLengthDots);
  const DeviceGeometry g = deviceGeometry(settings->devMode, e, user);
  line("geometry.horizontalSize", g.horizontalSize);
  line("geometry.verticalSize", g.verticalSize);
  line("geometry.horizontalResolution", g.horizontalResolution);
  line("geometry.verticalResolution", g.verticalResolution);
  line("geometry.offsetX", g.offsetX);
  line("geometry.offsetY", g.offsetY);
  line("geometry.physicalWidth", g.physicalWidth);
  line("geometry.physicalHeight", g.physicalHeight);
  line("geometry.logicalResolution", logicalResolution(settings->devMode));
  const SurfaceSize surface = surfaceSize(settings->devMode, e, user);
  line("surface.width", surface.width);
  line("surface.height", surface.height);
  line("PrintTimeOut", settings->printTimeout);

  // The file is written even when the incoming device mode was rejected. It then holds the device
  // mode without that data, and the tool still exits 3 below.
  if (!outFile.empty()) {
    if (!platform::writeFileAtomic(outFile, settings->devMode.bytes(), &error)) {
      std::fprintf(stderr, "tessel-devmode: cannot write %s: %s\n", outFile.c_str(), error.c_str());
      return 1;
    }
  }
  // Checked last, so the printed lines and the --out file are complete before status 3 is
  // returned.
  if (rejected) {
    std::fprintf(stderr, "tessel-devmode: the device mode in %s is not usable; it was not merged\n", inFile.c_str());
    return 3;
  }
  return 0;
}
