/*
 * The utility's program flow from launch to exit. templatesComplete checks that the resource
 * templates hold the controls the dialogs look up. runUtilityDialogs creates the Qt application,
 * runs startUp and maps its outcomes to exit codes, checks the templates, and builds the
 * ViewContext the dialogs share. It then wires a second launch's activation requests to raising
 * the window, opens the main dialog's configuration and runs it modally.
 */
#include "utility/views/run_dialogs.h"

#include <QApplication>
#include <QSocketNotifier>

#include <iostream>

#include "platform/child_process.h"
#include "platform/system_root.h"
#include "qtui/qt_message_boxes.h"
#include "qtui/resource_dialogs.h"
#include "qtui/toolkit.h"
#include "terminal_mode.h"
#include "utility/startup.h"
#include "utility/views/main_dialog.h"

namespace tessel::utility::views {

bool templatesComplete(const sizetool::Resources& resources, std::string* missing) {
  // The main dialog's fixed buttons and name list, followed by every row's check box and list from
  // rowControls.
  std::vector<int> main = {1000, 1001, 1002, 1003, 1004, 1006, 1007, 1008, 1009, 1095, 1111};
  for (std::size_t r = 0; r < kRowCount; ++r) {
    main.push_back(rowControls(r).check);
    main.push_back(rowControls(r).list);
  }
  // Template 100 needs ids 1075, 1076 and 1, template 102 needs the list above, and template 130
  // needs the maintenance buttons.
  const qtui::NeededControls needed[] = {{100, {1075, 1076, 1}}, {102, main}, {130, {1010, 1012, 1130, 1089}}};
  const auto lacking = qtui::firstMissingControl(resources, needed);
  // missing is written only when a control is lacking and a pointer was given.
  if (lacking && missing) *missing = *lacking;
  return !lacking;
}

int runUtilityDialogs(int argc, char** argv, const std::vector<std::string>& args) {
  QApplication app(argc, argv);
  qtui::QtMessageBoxes boxes;

  StartupEnvironment env;
  env.programPath = platform::currentProgramPath();
  env.root = platform::SystemRoot::fromEnvironment();
  env.boxes = &boxes;
  std::string commandLine;
  // Joined with single spaces: {"-p", "X"} gives "-p X".
  for (const auto& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;

  Startup startup;
  // Every outcome except Ready ends the program with its own exit code. The two argument failures
  // share one.
  switch (startUp(commandLine, env, startup)) {
    case StartupOutcome::Ready: break;
    case StartupOutcome::ResourcesMissing: return kExitNoResources;
    case StartupOutcome::AlreadyRunning: return kExitAlreadyRunning;
    case StartupOutcome::BadArguments:
    case StartupOutcome::BadPrinterName: return kExitBadArguments;
  }
  // Translations are installed after startup, because the language comes from the loaded
  // resources.
  qtui::installToolkitTranslations(app, startup.resources->language());
  std::string missing;
  if (!templatesComplete(*startup.resources, &missing)) {
    std::cerr << "QMV73ut: the resource library lacks " << missing << '\n';
    boxes.show({"Resource file not found.", "Error", platform::MessageIcon::Error, platform::MessageButtons::Ok});
    return kExitNoResources;
  }

  ViewContext context;
  context.session.resources = startup.resources.get();
  context.session.title = startup.title;
  context.session.boxes = &boxes;
  context.session.lines = spoolerLines();
  context.session.ansiCodePage = startup.locale.ansiCodePage;
  context.paths = startup.paths;
  context.locale = startup.locale;
  context.ports = spoolerCPortFactory(std::nullopt);

  CtesselutilDlg dialog(context, startup.printerName);
  // The boxes are parented to the dialog so their messages open over it.
  boxes.setParent(&dialog);

  // A second start asks this one to bring its window forward: the dialog
  // in front, or the modal dialog open over it.
  std::unique_ptr<QSocketNotifier> activation;
  // The notifier is created after the dialog, so it is destroyed first and its handler never runs
  // on a destroyed dialog.
  if (startup.activation) {
    activation = std::make_unique<QSocketNotifier>(startup.activation->descriptor(), QSocketNotifier::Read);
    QObject::connect(activation.get(), &QSocketNotifier::activated, &dialog, [&] {
      // Every pending request is taken in one pass, so several quick launches raise the window
      // once per request.
      while (startup.activation->takeRequest()) {
        QWidget* window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &dialog;
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
      }
    });
  }

  // A configuration that cannot be opened ends with kExitNoConfig. Otherwise the dialog's result
  // does not affect the exit code.
  if (!dialog.initialise()) return kExitNoConfig;
  dialog.exec();
  return kExitDone;
}

}  // namespace tessel::utility::views
