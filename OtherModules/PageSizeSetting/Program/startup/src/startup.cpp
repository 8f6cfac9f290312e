#include "sizetool/startup.h"

#include "sizetool/command_line.h"

#include "platform/code_page.h"

namespace tessel::sizetool {
namespace {

using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;

void show(platform::MessageBoxes* boxes, std::string text, std::string caption, MessageIcon icon) {
  if (boxes) boxes->show(MessageBoxRequest{std::move(text), std::move(caption), icon, MessageButtons::Ok});
}

}  // namespace

StartupOutcome startUp(std::string_view commandLine, const StartupEnvironment& env, Startup& out) {
  // 1. The model prefix from the program's own file name.
  const ProgramName name = programNameOf(env.programPath);
  out.context.modelPrefix = name.prefix;
  out.paths.prefix = name.prefix;
  out.paths.suffix = name.suffix;
  out.paths.toolDirectory = directoryOf(env.programPath.string());

  // 2. Printer name and unit.
  out.tokens = tokenizeCommandLine(commandLine);
  if (out.tokens.empty()) {
    show(env.boxes, "Bad Arguments.", "Error", MessageIcon::Error);
    return StartupOutcome::BadArguments;
  }
  const platform::Locale locale = env.root ? env.root->locale() : platform::Locale{};
  out.context.printerName = selectPrinter(out.tokens, env.root ? env.root->printers() : std::vector<platform::PrinterInfo>{});
  out.context.inches = selectInches(out.tokens, locale);
  out.decimalSeparator = locale.decimalSeparator.empty() ? '.' : locale.decimalSeparator[0];
  out.ansiCodePage = locale.ansiCodePage;
  // Every paper name passes through the code page: one that cannot be
  // converted would show an empty list as if there were no papers.
  if (platform::iconvName(locale.ansiCodePage).empty()) {
    show(env.boxes, "The system's ANSI code page " + std::to_string(locale.ansiCodePage) + " is not supported.",
         "Paper Size Setting", MessageIcon::Error);
    return StartupOutcome::CodePageUnsupported;
  }
  if (env.root) out.paths.driverDirectory = env.root->driverSubdirectory();

  // 3. The resource library.
  out.resources = Resources::load(out.paths.resourceLibrary());
  if (!out.resources) {
    show(env.boxes, "Resource file not found.", "Paper Size Setting", MessageIcon::Error);
    return StartupOutcome::ResourcesMissing;
  }

  // 4. One instance per prefix. A lock that cannot be made at all does not
  // stop the tool, as with the original named mutex.
  const std::string title = out.resources->string(100);
  if (platform::InstanceLock::acquire("mutex_" + name.prefix, out.lock) == platform::InstanceLock::Status::HeldElsewhere) {
    if (env.activateWindow) env.activateWindow(title);
    return StartupOutcome::AlreadyRunning;
  }

  // 5. The values the main view starts from.
  out.displayName = title.empty() ? "Paper Size Setting" : title;
  return StartupOutcome::Ready;
}

AboutBox aboutBox(const Resources& resources) {
  AboutBox box;
  if (const auto* d = resources.dialog(100)) box.caption = d->caption;
  box.title = resources.string(100);
  box.versionLine = formatText(resources.string(102), {kToolVersion});
  box.notice = formatText(resources.string(103), {kCopyrightYears});
  return box;
}

bool checkCompanions(const Startup& startup, platform::MessageBoxes& boxes) {
  if (!firstMissingCompanion(startup.paths).empty()) {
    boxes.show(MessageBoxRequest{startup.resources->string(1101), startup.displayName, MessageIcon::Error,
                                 MessageButtons::Ok});
    return false;
  }
  return true;
}

}  // namespace tessel::sizetool
