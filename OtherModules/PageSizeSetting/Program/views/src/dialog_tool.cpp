/*
 * Runs the tool with Qt dialogs. It starts up from the joined arguments and maps each failed
 * start-up outcome to an exit code. It then checks the dialog templates, opens the paper session
 * and runs the main dialog modally, turning its result into the exit code.
 */
#include <QApplication>

#include <iostream>

#include "platform/system_root.h"
#include "qtui/qt_message_boxes.h"
#include "qtui/toolkit.h"
#include "sizetool/command_line.h"
#include "sizetool/exit_codes.h"
#include "sizetool/views/dialogs.h"

namespace tessel::sizetool::views {

bool displayAvailable() { return qtui::displayAvailable(); }

int runDialogTool(int argc, char** argv, const std::vector<std::string>& args) {
  // The application object must exist before any widget or message box is made.
  QApplication app(argc, argv);
  qtui::QtMessageBoxes boxes;

  StartupEnvironment env;
  env.programPath = platform::currentProgramPath();
  env.root = platform::SystemRoot::fromEnvironment();
  env.boxes = &boxes;
  // Another process's window cannot be raised from here; say which it is.
  env.activateWindow = [](const std::string& title) {
    std::cerr << "another instance of " << title << " is running for this model\n";
  };
  Startup startup;
  // The arguments are joined into one line so startUp tokenizes them as a raw command line. An
  // empty argument ends the token list there.
  switch (startUp(joinArguments(args), env, startup)) {
    case StartupOutcome::Ready: break;
    case StartupOutcome::BadArguments: return kExitUsage;
    case StartupOutcome::ResourcesMissing: return kExitNoResources;
    case StartupOutcome::AlreadyRunning: return kExitAlreadyRunning;
    case StartupOutcome::CodePageUnsupported: return kExitCodePage;
  }
  // Translations and the template check can only run after a Ready outcome, since only then are
  // the resources loaded.
  qtui::installToolkitTranslations(app, startup.resources->language());
  std::string missing;
  if (!templatesComplete(*startup.resources, &missing)) {
    std::cerr << "the resource library lacks " << missing << '\n';
    boxes.show({"Resource file not found.", startup.displayName, platform::MessageIcon::Error,
                platform::MessageButtons::Ok});
    return kExitNoResources;
  }

  PaperSession session(startup, boxes);
  // A session that fails to open exits with the same code the main dialog can end with.
  if (!session.open()) return kResultFilesMissing;
  CRadediroDlg dialog(startup, session);
  boxes.setParent(&dialog);
  dialog.exec();
  // Any other result of the main dialog counts as success.
  return dialog.result() == kResultFilesMissing ? kResultFilesMissing : kExitOk;
}

}  // namespace tessel::sizetool::views
