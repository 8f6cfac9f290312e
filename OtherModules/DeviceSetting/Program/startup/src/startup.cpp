/*
 * Runs the utility's start-up in a fixed order: the locale from the system root, the resource
 * library, the title, the single-instance lock, then the printer name taken from the trimmed
 * command line and matched against the local printers. Each failure stops at once with its own
 * outcome and, when a message box sink is given, one fixed English error box. A second instance
 * asks the running one to come forward and shows nothing. The smaller steps are exported so other
 * modes and tests can reuse them.
 */
#include "utility/startup.h"

namespace tessel::utility {
namespace {

using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;

// Without a message box sink the text is dropped, and only the returned outcome reports the
// failure.
void fixedError(platform::MessageBoxes* boxes, const char* text) {
  if (boxes) boxes->show(MessageBoxRequest{text, "Error", MessageIcon::Error, MessageButtons::Ok});
}

// The same six characters as C whitespace, compared directly so no locale is consulted.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

// Only outer blanks go, and inner runs and quotes stay: "  \tName  " gives "Name", and an
// all-blank line gives an empty string.
std::string trimCommandLine(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return std::string(line);
}

// Byte-wise equality with no case folding or trimming, and an empty printer list never matches.
bool isLocalPrinter(std::string_view name, const std::vector<platform::PrinterInfo>& printers) {
  for (const auto& p : printers)
    if (p.name == name) return true;
  return false;
}

std::unique_ptr<Resources> loadResources(const UtilityPaths& paths, const platform::Locale& locale,
                                         std::string* error) {
  // Only the bits under 0x3FF are compared, so a locale that differs from kLanguageEnglish only in
  // higher bits still takes the English path.
  if ((locale.language & 0x3FF) == (kLanguageEnglish & 0x3FF)) {
    // A failed English load is not an error: its message is discarded and the library's own
    // language is tried, and only that failure reaches the caller's error.
    std::string ignored;
    if (auto english = Resources::load(paths.resourceLibrary(), kResourceCatalogueEnglishEntry, &ignored))
      return english;
  }
  return Resources::load(paths.resourceLibrary(), error);
}

std::string applicationTitle(const Resources& resources) {
  const std::string title = resources.string(200);
  // An absent or empty string 200 falls back to the fixed title.
  return title.empty() ? kFallbackTitle : title;
}

// Fields of out are filled as the steps pass, so on an early return the later fields are left as
// they were.
StartupOutcome startUp(std::string_view commandLine, const StartupEnvironment& env, Startup& out) {
  out.paths.program = env.programPath;
  out.locale = env.root ? env.root->locale() : platform::Locale{};

  // The resource library, then the title from it.
  out.resources = loadResources(out.paths, out.locale);
  // With no library there are no localized texts, so the message is fixed English.
  if (!out.resources) {
    fixedError(env.boxes, "Resource file not found.");
    return StartupOutcome::ResourcesMissing;
  }
  out.title = applicationTitle(*out.resources);

  // One instance. A lock that cannot be made at all does not stop the
  // program, as with the original named mutex.
  if (platform::InstanceLock::acquire(kInstanceName, out.lock) == platform::InstanceLock::Status::HeldElsewhere) {
    // The running instance is sent string 200, not out.title, so an empty string 200 sends empty
    // text rather than the fallback title.
    platform::requestActivation(kInstanceName, out.resources->string(200));
    out.resources.reset();
    return StartupOutcome::AlreadyRunning;
  }
  // Only an instance that holds a lock listens; when the lock could not be made at all, no
  // activation requests are served.
  if (out.lock) out.activation = platform::ActivationListener::listen(kInstanceName);

  // The printer: the whole trimmed command line, matched exactly.
  out.printerName = trimCommandLine(commandLine);
  // This is checked before the printers are fetched, so an empty line never lists them.
  if (out.printerName.empty()) {
    fixedError(env.boxes, "Bad Arguments.");
    return StartupOutcome::BadArguments;
  }
  // With no system root the list is empty and every name is reported as bad.
  const auto printers = env.root ? env.root->printers() : std::vector<platform::PrinterInfo>{};
  if (!isLocalPrinter(out.printerName, printers)) {
    fixedError(env.boxes, "Bad Printer Name.");
    return StartupOutcome::BadPrinterName;
  }
  return StartupOutcome::Ready;
}

// A missing dialog 100 leaves the caption empty; the version and the notice each get one argument
// through formatText.
AboutBox aboutBox(const Resources& resources) {
  AboutBox box;
  if (const auto* d = resources.dialog(100)) box.caption = d->caption;
  box.version = sizetool::formatText(resources.string(2000), {kUtilityVersion});
  box.notice = sizetool::formatText(resources.string(2001), {kCopyrightYears});
  return box;
}

// Whether string 101 is absent or blank, it means no about item.
std::optional<std::string> aboutMenuText(const Resources& resources) {
  std::string text = resources.string(101);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace tessel::utility
