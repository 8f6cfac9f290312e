// tessel-print: the print system for one job (see --help).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "port_decode.h"
#include "print_host.h"

using namespace tessel::printsystem;

namespace {

// Written to standard output for --help, and to standard error after every usage error.
constexpr const char* kUsage =
    "usage: tessel-print --root DIR --printer NAME [--devmode FILE] [--copies N] [--doc NAME]\n"
    "                    [--bands N] [--cancel-at-page N] PAGE...\n"
    "       tessel-print --decode PORTFILE [--png PREFIX]\n"
    "  Prints the page images (PNG or binary PGM, placed at the top left of the\n"
    "  page) as one job through the printer's graphics driver; the spooler then\n"
    "  delivers the job to the printer's port. --bands N makes the surface banded\n"
    "  (N bands); --cancel-at-page N cancels the job before page N is drawn.\n"
    "  --decode reads what a file port received (or a stream tessel-render wrote)\n"
    "  as the printer does and lists its labels with their header fields (as PNG\n"
    "  pictures PREFIX-0001.png ... with --png); language monitor job headers are\n"
    "  shown and read past.\n"
    "  Exit status: 0 printed, 1 the job failed or was cancelled, 2 usage.\n";

// Accepts only a whole base-10 number in [low, high]. "12x" stops at x and is refused, as is "0"
// for --copies, and an overflowing value comes back from strtol at the long limits and falls
// outside the range.
bool number(const std::string& text, int low, int high, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// Returns 2, the usage exit status, so callers can return its result directly.
int usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "tessel-print: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted run leaves no half-written file behind.
  tessel::platform::removeUnfinishedWritesOnStop();
  PrintJobRequest request;
  std::vector<std::string> pages;
  std::optional<std::string> decodeFile, pngPrefix;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i past it; returns false when the
    // option is the last argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    int n = 0;
    // Options are read in one pass, so a repeated option replaces the earlier value.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--decode") {
      if (!value(&v)) return usage("--decode needs a file");
      decodeFile = v;
    } else if (arg == "--png") {
      if (!value(&v)) return usage("--png needs a file name prefix");
      pngPrefix = v;
    } else if (arg == "--root") {
      if (!value(&v)) return usage("--root needs a folder");
      request.root = v;
    } else if (arg == "--printer") {
      if (!value(&request.printer)) return usage("--printer needs a name");
    } else if (arg == "--devmode") {
      if (!value(&v)) return usage("--devmode needs a file");
      std::string error;
      auto bytes = tessel::platform::readFile(v, &error);
      if (!bytes) return usage("cannot read the device mode: " + error);
      request.devMode = std::move(*bytes);
    } else if (arg == "--copies") {
      if (!value(&v) || !number(v, 1, 9999, &n)) return usage("--copies needs a number from 1 to 9999");
      request.copies = n;
    } else if (arg == "--doc") {
      if (!value(&request.document)) return usage("--doc needs a name");
    } else if (arg == "--bands") {
      if (!value(&v) || !number(v, 1, 16, &n)) return usage("--bands needs a number from 1 to 16");
      request.bands = n;
    } else if (arg == "--cancel-at-page") {
      if (!value(&v) || !number(v, 1, 1000000, &n)) return usage("--cancel-at-page needs a page number");
      request.cancelAtPage = n;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage("unknown option " + arg);
    } else {
      pages.push_back(arg);
    }
  }
  // Decode mode ignores any print options given and takes no page arguments.
  if (decodeFile) {
    if (!pages.empty()) return usage("--decode reads one port file; " + pages.front() + " is one argument too many");
    std::string error;
    if (describePortOutput(*decodeFile, pngPrefix, &error)) return 0;
    std::fprintf(stderr, "tessel-print: %s\n", error.c_str());
    return 1;
  }
  // Print mode needs all three, and --png has no effect here.
  if (request.root.empty() || request.printer.empty() || pages.empty())
    return usage("--root, --printer and at least one page are needed");
  // All pages are read before printing, so one unreadable file ends the run with status 1 and no
  // job is started.
  for (const auto& page : pages) {
    std::string error;
    auto image = loadPageImage(page, &error);
    if (!image) {
      std::fprintf(stderr, "tessel-print: %s\n", error.c_str());
      return 1;
    }
    request.pages.push_back(std::move(*image));
  }
  const PrintJobResult result = runPrintJob(request);
  // Success goes to standard output and failure to standard error, and the exit status follows
  // result.printed.
  std::fprintf(result.printed ? stdout : stderr, "tessel-print: %s\n", result.message.c_str());
  return result.printed ? 0 : 1;
}
