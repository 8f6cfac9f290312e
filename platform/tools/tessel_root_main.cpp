// tessel-root: creates and edits a system root (the folder that stands for
// the machine the software is installed on).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/system_root.h"

using tessel::platform::Locale;
using tessel::platform::PrinterInfo;
using tessel::platform::SystemRoot;
using tessel::platform::TypedValue;

namespace {

// Misuse prints this text to stderr through usage(); --help and -h print it to stdout and exit
// with 0.
constexpr const char* kUsage =
    "usage: tessel-root [--root DIR] COMMAND ...\n"
    "  The root is DIR, or the folder named by TESSEL_ROOT.\n"
    "commands:\n"
    "  init [--codepage N] [--measurement metric|us] [--decimal C]\n"
    "  add-printer NAME --port PORT [--driver NAME] [--data-file FILE] [--attributes N]\n"
    "  set-port PRINTER PORT              point a printer at another spooler port\n"
    "  printer-data PRINTER VALUE TYPED [--key KEY]\n"
    "  registry KEYPATH VALUE TYPED       KEYPATH begins with HKLM\\ or HKCU\\\n"
    "  port-device PORT DEVICE            map a spooler port to a device path\n"
    "  devmode PRINTER FILE [--user]      store a device mode from a file\n"
    "  show\n"
    "TYPED is dword:N, sz:TEXT or hex:BYTES.\n";

// Status 2 means the command line was wrong. report() uses 1 for an operation that ran and failed.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Takes "--name value" out of args; empty when absent.
std::string option(std::vector<std::string>& args, const std::string& name, bool* present = nullptr) {
  // The bound i + 1 < size means a trailing "--name" with no value is not taken. It stays in args,
  // so the later count checks reject it: {"P", "--port"} leaves two arguments, and add-printer
  // then shows usage.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      std::string v = args[i + 1];
      // The option and its value are both removed so the remaining positional arguments can be
      // counted. Only the first occurrence is taken; a repeated option stays behind and fails
      // those counts.
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      if (present) *present = true;
      return v;
    }
  }
  if (present) *present = false;
  return {};
}

// Removes only the first match, wherever it stands in args.
bool flag(std::vector<std::string>& args, const std::string& name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

// Gives 0 on success; otherwise prints the error with the program prefix and gives 1.
int report(bool ok, const std::string& error) {
  if (ok) return 0;
  std::fprintf(stderr, "tessel-root: %s\n", error.c_str());
  return 1;
}

// A whole number from `low` to `high` (decimal or 0x hex); a message on
// stderr otherwise.
std::optional<std::uint64_t> number(const std::string& what, const std::string& text, std::uint64_t low,
                                    std::uint64_t high) {
  char* end = nullptr;
  errno = 0;
  // A leading '-' is refused before strtoull is called, because strtoull would wrap "-1" to a huge
  // value. Base 0 accepts decimal, 0x hex and leading-zero octal: "0x10" gives 16.
  const unsigned long long v = text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &end, 0);
  // end stays null only when strtoull was not called. A non-null *end means trailing text ("12a"
  // is refused), and ERANGE means the number overflowed 64 bits.
  if (text.empty() || text[0] == '-' || !end || *end || errno == ERANGE || v < low || v > high) {
    std::fprintf(stderr, "tessel-root: %s must be a number from %llu to %llu, not \"%s\"\n", what.c_str(),
                 static_cast<unsigned long long>(low), static_cast<unsigned long long>(high), text.c_str());
    return std::nullopt;
  }
  return v;
}

std::optional<TypedValue> typed(const std::string& text) {
  auto v = TypedValue::parse(text);
  if (!v) std::fprintf(stderr, "tessel-root: not a typed value: %s (dword:N, sz:TEXT or hex:BYTES)\n", text.c_str());
  return v;
}

// Prints the root, the locale and each printer, with markers when a stored or user device mode
// exists, then each port-to-device mapping. measurementSystem 0 prints as metric and any other
// value as us.
int show(const SystemRoot& root) {
  const Locale l = root.locale();
  std::printf("root: %s\n", root.dir().c_str());
  std::printf("driver directory: %s\n", root.driverDirectory().c_str());
  std::printf("locale: measurement=%s decimal='%s' codepage=%u computer=%s user=%s\n",
              l.measurementSystem == 0 ? "metric" : "us", l.decimalSeparator.c_str(), l.ansiCodePage,
              l.computerName.c_str(), l.userName.c_str());
  for (const auto& p : root.printers()) {
    std::printf("printer \"%s\": port=%s driver=\"%s\" data-file=%s attributes=0x%x%s%s\n", p.name.c_str(),
                p.port.c_str(), p.driverName.c_str(), p.dataFile.c_str(), p.attributes,
                root.storedDevMode(p.name) ? " stored-devmode" : "", root.userDevMode(p.name) ? " user-devmode" : "");
  }
  for (const auto& [port, device] : root.ports()) std::printf("port %s -> %s\n", port.c_str(), device.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted run leaves no half-written file behind.
  tessel::platform::removeUnfinishedWritesOnStop();
  // argv[0], the program path, is left out.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  // Help is checked before any root is needed, so it works without --root or TESSEL_ROOT. The
  // comma expression prints the usage and then returns 0.
  if (flag(args, "--help") || flag(args, "-h")) return std::fputs(kUsage, stdout), 0;
  bool hasRoot = false;
  // --root is searched across every argument, so it may stand before or after the command. It
  // takes precedence over the environment.
  std::string rootDir = option(args, "--root", &hasRoot);
  std::optional<SystemRoot> root;
  if (hasRoot) root.emplace(rootDir);
  else root = SystemRoot::fromEnvironment();
  // Neither --root nor a usable environment root gives status 2, before the command is read.
  if (!root) {
    std::fputs("tessel-root: no system root: give --root DIR or set TESSEL_ROOT\n", stderr);
    return 2;
  }
  if (args.empty()) return usage();
  const std::string command = args[0];
  args.erase(args.begin());
  std::string error;

  if (command == "init") {
    // Starts from the root's current locale, so only the options given change it.
    Locale l = root->locale();
    bool has = false;
    std::string v = option(args, "--codepage", &has);
    if (has) {
      // Code pages are limited to 1 through 65535.
      auto cp = number("--codepage", v, 1, 65535);
      if (!cp) return 2;
      // A code page nothing can convert would silently break every later
      // text conversion of the root's programs.
      if (!tessel::platform::toAnsi(u"A", static_cast<unsigned>(*cp))) {
        std::fprintf(stderr, "tessel-root: code page %s is not known on this system\n", v.c_str());
        return 2;
      }
      l.ansiCodePage = static_cast<unsigned>(*cp);
    }
    v = option(args, "--measurement", &has);
    if (has && v != "us" && v != "metric") {
      std::fprintf(stderr, "tessel-root: --measurement is metric or us, not \"%s\"\n", v.c_str());
      return 2;
    }
    // "us" is stored as 1 and "metric" as 0, matching show().
    if (has) l.measurementSystem = v == "us" ? 1 : 0;
    v = option(args, "--decimal", &has);
    if (has) l.decimalSeparator = v;
    // Any argument still left after the options were removed is unknown, so usage is shown.
    if (!args.empty()) return usage();
    // The && stops after a failed initialise, so the locale is not written then. error holds the
    // message from whichever step failed.
    return report(root->initialise(&error) && root->setLocale(l, &error), error);
  }
  if (command == "add-printer") {
    PrinterInfo info;
    // --port is required: an empty port gives usage below. --driver and --data-file are optional.
    info.port = option(args, "--port");
    info.driverName = option(args, "--driver");
    info.dataFile = option(args, "--data-file");
    bool hasAttributes = false;
    const std::string attrs = option(args, "--attributes", &hasAttributes);
    if (hasAttributes) {
      // Attributes may be any 32-bit value, given in decimal or 0x hex.
      auto a = number("--attributes", attrs, 0, UINT32_MAX);
      if (!a) return 2;
      info.attributes = static_cast<std::uint32_t>(*a);
    }
    // Exactly the printer name must remain once the options are removed.
    if (args.size() != 1 || info.port.empty()) return usage();
    info.name = args[0];
    // Omitted driver and data file default to the Tessel-730 model and its paper table file.
    if (info.driverName.empty()) info.driverName = "Halvard Tessel-730";
    if (info.dataFile.empty()) info.dataFile = "QMV73ed.qld";
    return report(root->addPrinter(info, &error), error);
  }
  if (command == "set-port") {
    if (args.size() != 2) return usage();
    return report(root->setPrinterPort(args[0], args[1], &error), error);
  }
  if (command == "printer-data") {
    // A missing or empty --key stores the value under kDefaultPrinterDataKey.
    const std::string key = option(args, "--key");
    if (args.size() != 3) return usage();
    auto v = typed(args[2]);
    if (!v) return 2;
    return report(key.empty() ? root->setPrinterData(args[0], args[1], *v, tessel::platform::kDefaultPrinterDataKey, &error)
                              : root->setPrinterData(args[0], args[1], *v, key, &error),
                  error);
  }
  if (command == "registry") {
    if (args.size() != 3) return usage();
    auto v = typed(args[2]);
    if (!v) return 2;
    return report(root->setRegistryValue(args[0], args[1], *v, &error), error);
  }
  if (command == "port-device") {
    if (args.size() != 2) return usage();
    return report(root->setPortDevice(args[0], args[1], &error), error);
  }
  if (command == "devmode") {
    // --user selects the per-user device mode; without it, the stored device mode is written.
    const bool user = flag(args, "--user");
    if (args.size() != 2) return usage();
    // The whole file is read as raw bytes. A read failure exits with 1 and the read error.
    auto bytes = tessel::platform::readFile(args[1], &error);
    if (!bytes) return report(false, error);
    return report(user ? root->setUserDevMode(args[0], *bytes, &error) : root->setStoredDevMode(args[0], *bytes, &error),
                  error);
  }
  if (command == "show") return show(*root);
  // An unknown command shows usage.
  return usage();
}
