// The settings utility's main, about and maintenance dialogs on the
// offscreen platform, against the printer emulator on a USB port.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <memory>

#include "emulator/port_server.h"
#include "platform/ini_file.h"
#include "qtui/toolkit.h"
#include "utility/views/main_dialog.h"
#include "utility/views/run_dialogs.h"
#include "utility_fixture.h"

using namespace tessel;
using namespace tessel::utility;
using namespace tessel::utility::views;
namespace fs = std::filesystem;

namespace {

// The rig's printer, started with these value bytes in its memory.
void startWithSettings(apptest::UtilityRig& u, const std::vector<std::pair<Row, std::uint8_t>>& values) {
  // The running printer is stopped before its saved state is replaced, and started again
  // afterwards from that state.
  u.rig.printer.reset();
  emulator::PrinterState state;
  for (const auto& [row, value] : values) state.settings[row] = value;
  // QVERIFY returns from this function on failure, so the printer is then left stopped.
  QVERIFY(state.save(emulator::defaultStateFolder(u.rig.root, u.rig.port)));
  u.rig.start();
}

// What the views are given, for the rig's program folder and printer; the
// message boxes record what the user would see and answer Yes.
struct Views {
  // resources can replace the rig's catalogue, as noTextIsClipped does for the English one.
  explicit Views(apptest::UtilityRig& u, const Resources* resources = nullptr) : rig(u) {
    context.session.resources = resources ? resources : u.resources.get();
    context.session.title = applicationTitle(*context.session.resources);
    context.session.boxes = &boxes;
    context.session.lines = spoolerLines();
    context.session.clock = &u.clock;  // the reset's 12 s pass in a moment
    context.paths = UtilityPaths{u.program()};
    context.locale = u.rig.root.locale();
    context.ports = spoolerCPortFactory(std::nullopt);
  }

  // The main dialog, opened (configuration and printer read).
  std::unique_ptr<CtesselutilDlg> open() {
    auto d = std::make_unique<CtesselutilDlg>(context, porttest::kPrinter);
    // Keeps initialise()'s result, because the dialog is returned either way.
    opened = d->initialise();
    return d;
  }
  bool showed(int stringId) const {
    // A box counts only if its text is exactly resource string stringId.
    const std::string text = context.session.resources->string(stringId);
    for (const auto& box : boxes.shown())
      if (box.text == text) return true;
    return false;
  }
  // Used as the failure message, so a failed check shows the last box's text.
  std::string lastText() const { return boxes.shown().empty() ? std::string() : boxes.shown().back().text; }

  apptest::UtilityRig& rig;
  platform::RecordingMessageBoxes boxes;
  ViewContext context;
  bool opened = false;
};

std::vector<int> selections(CtesselutilDlg& d) {
  std::vector<int> s;
  for (std::size_t r = 0; r < kRowCount; ++r) s.push_back(d.rowList(r)->currentIndex());
  return s;
}

// A user's click (the middle of a check box can lie beyond its text).
void click(QAbstractButton* b) { b->click(); }

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

class MainDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Toolkit translations for language 2052, installed once for all tests.
  void initTestCase() { qtui::installToolkitTranslations(*QCoreApplication::instance(), 2052); }

  void showsThePrintersValuesAndAppliesTheCheckedRows() {
    apptest::UtilityRig u("USB001");
    // The printer starts with only Density and AutoOff set in its memory.
    startWithSettings(u, {{Density, 0x82}, {AutoOff, 3}});
    Views v(u);
    auto d = v.open();
    QVERIFY(v.opened);
    QVERIFY2(v.boxes.shown().empty(), v.lastText().c_str());
    // The printer's values; the rows stay unchecked as the base file has them.
    QCOMPARE(d->rowList(Density)->currentIndex(), 7);
    QCOMPARE(d->rowList(AutoOff)->currentIndex(), 3);
    QVERIFY(!d->rowCheck(Density)->isChecked());
    QVERIFY(!d->rowList(Density)->isEnabled());
    QCOMPARE(d->windowTitle(), QString::fromStdString(u.resources->string(200)));
    QCOMPARE(d->controls().get<QComboBox>(1000)->currentText(), QString(porttest::kPrinter));
    QVERIFY(d->button(1003)->isEnabled());  // the base file sets "Bluetooth"

    // Only Jpeg and Wireless are checked, so Apply must send just those two.
    click(d->rowCheck(Jpeg));
    d->rowList(Jpeg)->setCurrentIndex(1);
    click(d->rowCheck(Wireless));
    d->rowList(Wireless)->setCurrentIndex(2);
    click(d->button(1009));
    QVERIFY2(v.showed(3120), v.lastText().c_str());
    const auto state = u.state();
    QCOMPARE(state.settings[Jpeg], std::uint8_t(1));
    QCOMPARE(state.settings[Wireless], std::uint8_t(2));
    QCOMPARE(state.settings[Density], std::uint8_t(0x82));  // unchecked rows are not sent

    // Get shows what the printer now holds, the checks kept.
    d->rowList(Jpeg)->setCurrentIndex(0);
    d->rowList(Wireless)->setCurrentIndex(0);
    click(d->button(1004));
    QVERIFY2(v.showed(3072), v.lastText().c_str());
    QCOMPARE(d->rowList(Jpeg)->currentIndex(), 1);
    QCOMPARE(d->rowList(Wireless)->currentIndex(), 2);
    QVERIFY(d->rowCheck(Jpeg)->isChecked() && d->rowList(Jpeg)->isEnabled());
    qtui::saveScreen(*d, "utility-main-dialog");
  }

  void checksEnableListsAndTheBluetoothFlagItsButton() {
    struct Case {
      const char* bluetoothLine;
      bool enabled;
    };
    // Only "Bluetooth=1" enables the button. A value of 0 or 2, or no line at all, leaves it
    // disabled.
    const Case cases[] = {{"Bluetooth=1\n", true}, {"Bluetooth=0\n", false}, {"Bluetooth=2\n", false}, {"", false}};
    apptest::UtilityRig u("USB001");
    for (const Case& c : cases) {
      {
        // The configuration is rewritten on each pass and read by a new dialog.
        std::ofstream config(u.printerConfig());
        config << "[Utility]\n" << c.bluetoothLine << "[Check]\nDensity=1\n[Setting]\nDensity=3\n"
               << "[Bluetooth]\nDevName=Shelf 4\n";
      }
      Views v(u);
      auto d = v.open();
      QVERIFY(v.opened);
      QVERIFY2(d->button(1003)->isEnabled() == c.enabled, c.bluetoothLine);
      if (!c.enabled) continue;
      std::string given;
      // The hook replaces exec: it records the device name the Bluetooth session took from
      // [Bluetooth] DevName and returns 0.
      d->runBluetooth = [&](CBluetoothDlg& b) { return given = b.session().deviceName, 0; };
      click(d->button(1003));
      QCOMPARE(given, std::string("Shelf 4"));
    }

    Views v(u);
    auto d = v.open();
    // "[Check] Density=1" opens the Density row checked and its list enabled.
    QVERIFY(d->rowCheck(Density)->isChecked() && d->rowList(Density)->isEnabled());
    QVERIFY(!d->rowList(Cover)->isEnabled());
    click(d->rowCheck(Density));
    QVERIFY(!d->rowList(Density)->isEnabled() && !d->session().checked(Density));
    click(d->button(1006));
    for (std::size_t r = 0; r < kRowCount; ++r)
      QVERIFY(d->rowCheck(r)->isChecked() && d->rowList(r)->isEnabled() && d->session().checked(r));
    click(d->button(1007));
    for (std::size_t r = 0; r < kRowCount; ++r)
      QVERIFY(!d->rowCheck(r)->isChecked() && !d->rowList(r)->isEnabled() && !d->session().checked(r));
  }

  void closingSavesTheConfigurationAndCancelDoesNot() {
    apptest::UtilityRig u("USB001");
    // Three ways of closing, each of which must end with result 0 and save the changed Cover row
    // and the printer name.
    const std::pair<const char*, std::function<void(CtesselutilDlg&)>> closes[] = {
        {"Escape", [](CtesselutilDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Close button", [](CtesselutilDlg& d) { click(d.button(1008)); }},
        {"window close", [](CtesselutilDlg& d) { d.close(); }},
    };
    int cover = 0;
    for (const auto& [how, close] : closes) {
      Views v(u);
      auto d = v.open();
      // The index flips between 0 and 1, so the saved selection differs from the one loaded.
      cover = 1 - d->rowList(Cover)->currentIndex();
      if (!d->rowCheck(Cover)->isChecked()) click(d->rowCheck(Cover));
      d->rowList(Cover)->setCurrentIndex(cover);
      close(*d);
      QVERIFY2(!d->isVisible() && d->result() == 0, how);
      const auto config = readMainConfig(platform::IniFile(u.printerConfig()).load());
      QVERIFY2(config.rows.checked[Cover] && config.rows.selection[Cover] == cover, how);
      QVERIFY2(fileText(u.printerConfig()).find(std::string("Printer=") + porttest::kPrinter) != std::string::npos,
               how);
    }

    // Cancel must leave the file unchanged byte for byte, even after Uncheck All.
    const std::string before = fileText(u.printerConfig());
    Views v(u);
    auto d = v.open();
    click(d->button(1007));
    d->cancel();
    QCOMPARE(d->result(), CtesselutilDlg::kResultCancelled);
    QCOMPARE(fileText(u.printerConfig()), before);
  }

  void exportImportAndTheCommandFile() {
    apptest::UtilityRig u("USB001");
    Views v(u);
    auto d = v.open();
    click(d->rowCheck(Quality));
    d->rowList(Quality)->setCurrentIndex(1);
    click(d->rowCheck(AutoOn));
    d->rowList(AutoOn)->setCurrentIndex(2);
    const std::vector<int> exported = selections(*d);
    const fs::path dir = u.rig.dir.path();

    // The chooser is replaced, so no file dialog opens.
    d->chooseExportFile = [&] { return QString::fromStdString((dir / "shelf.dat").string()); };
    click(d->button(1001));
    QVERIFY2(v.showed(2201), v.lastText().c_str());
    // The exported file carries the version line that import looks for.
    QVERIFY(fileText(dir / "shelf.dat").find("Tessel7UtilVer=100") != std::string::npos);

    // Another state, then the import brings the exported one back.
    click(d->button(1007));
    d->rowList(Quality)->setCurrentIndex(0);
    d->rowList(AutoOn)->setCurrentIndex(0);
    d->chooseImportFile = [&] { return QString::fromStdString((dir / "shelf.dat").string()); };
    click(d->button(1002));
    QVERIFY2(v.showed(2200), v.lastText().c_str());
    QCOMPARE(selections(*d), exported);
    QVERIFY(d->rowCheck(Quality)->isChecked() && d->rowList(Quality)->isEnabled());
    QVERIFY(d->rowCheck(AutoOn)->isChecked() && !d->rowCheck(Density)->isChecked());

    // A file without the version changes nothing.
    {
      std::ofstream other(dir / "other.dat");
      // This file has no version line, so its import is refused (message 2210) and the rows stay
      // as they were.
      other << "[Check]\nQuality=0\nAutoOn=0\n[Setting]\nQuality=0\nAutoOn=0\n";
    }
    d->chooseImportFile = [&] { return QString::fromStdString((dir / "other.dat").string()); };
    click(d->button(1002));
    QVERIFY2(v.showed(2210), v.lastText().c_str());
    QCOMPARE(selections(*d), exported);
    QVERIFY(d->rowCheck(Quality)->isChecked());

    // The settings command file: header, the checked rows, the closing command.
    d->chooseCommandFile = [&] { return QString::fromStdString((dir / "rows.bin").string()); };
    click(d->button(1111));
    QVERIFY2(v.showed(2202), v.lastText().c_str());
    const std::string bytes = fileText(dir / "rows.bin");
    // The file must hold exactly the bytes the session builds for the checked rows.
    const std::vector<std::uint8_t> expected = d->session().commandFileBytes();
    QCOMPARE(bytes, std::string(expected.begin(), expected.end()));
    QVERIFY(bytes.rfind("\x1B\x69\x55\x4F", 0) == 0);
    QCOMPARE(bytes.size(), std::size_t(16 + 4 + 8 + 6 + 4));  // mode switch, Quality, AutoOn, closing command

    // A cancelled choice does nothing.
    v.boxes.clear();
    // An empty choice means cancelled: no file is written and no message is shown.
    d->chooseExportFile = [] { return QString(); };
    click(d->button(1001));
    QVERIFY(v.boxes.shown().empty());
  }

  void maintenanceResetShowsWhatThePrinterReadsBack() {
    apptest::UtilityRig u("USB001");
    startWithSettings(u, {{Density, 0x82}});
    Views v(u);
    auto d = v.open();
    QCOMPARE(d->rowList(Density)->currentIndex(), 7);

    // Answered No: nothing is sent, nothing changes.
    v.boxes.queueAnswer(platform::MessageAnswer::No);
    d->runMaintenance = [&](CMaintenanceDlg& m) {
      m.show();
      click(m.controls().get<QPushButton>(1010));
      return 0;
    };
    click(d->button(1095));
    QCOMPARE(u.state().resets, 0u);
    QVERIFY(v.showed(3060));
    QCOMPARE(v.boxes.shown().size(), std::size_t(1));
    QCOMPARE(d->rowList(Density)->currentIndex(), 7);

    // Yes: the reset, the wait, the read-back; the rows show it only after
    // the maintenance dialog has closed.
    int adjustments = 0;
    // One hook clicks Reset, the fixed command and Adjustment, then presses Escape.
    d->runMaintenance = [&](CMaintenanceDlg& m) {
      m.runAdjustment = [&](CAdjustmentDlg&) { return ++adjustments, 0; };
      m.show();
      qtui::saveScreen(m, "utility-maintenance-dialog");
      click(m.controls().get<QPushButton>(1010));
      // QCOMPARE returns from its function on failure, which a hook returning int cannot do, so it
      // runs in its own void lambda.
      [&] { QCOMPARE(d->rowList(Density)->currentIndex(), 7); }();
      click(m.controls().get<QPushButton>(1012));
      click(m.controls().get<QPushButton>(1130));
      QTest::keyClick(&m, Qt::Key_Escape);
      return m.result();
    };
    click(d->button(1095));
    QCOMPARE(u.state().resets, 1u);
    // QTRY_COMPARE keeps processing events until the count matches or it times out.
    QTRY_COMPARE(u.state().maintenanceCommands, 1u);  // nothing is read back after it
    QCOMPARE(adjustments, 1);
    QVERIFY2(v.showed(3070), v.lastText().c_str());
    QCOMPARE(d->rowList(Density)->currentIndex(), 5);  // the factory value
    QCOMPARE(d->session().bluetooth().address, std::string("02:54:73:73:07:30"));
  }

  void aboutBoxFromTheDialogsMenu() {
    apptest::UtilityRig u("USB001");
    Views v(u);
    CtesselutilDlg d(v.context, porttest::kPrinter);
    // The about item is the dialog's only action.
    QCOMPARE(d.actions().size(), 1);
    QCOMPARE(d.actions().first()->text(), QString::fromStdString(u.resources->string(101)));
    QString version, notice;
    // The hook reads the version and notice labels instead of running the about dialog.
    d.runAbout = [&](CAboutDlg& a) {
      a.show();
      version = a.controls().get<QLabel>(1075)->text();
      notice = a.controls().get<QLabel>(1076)->text();
      qtui::saveScreen(a, "utility-about");
      return 0;
    };
    d.actions().first()->trigger();
    QVERIFY2(version.contains("1.30"), qPrintable(version));
    QVERIFY2(notice.contains(kCopyrightYears), qPrintable(notice));
  }

  // Every text of the three dialogs shows whole, in both languages.
  void noTextIsClipped() {
    apptest::UtilityRig u("USB001");
    std::string error;
    const auto english = Resources::load(u.programDir() / "QMV73ut.dll", kResourceCatalogueEnglishEntry, &error);
    QVERIFY2(english, error.c_str());
    // Each check runs against the rig's catalogue and then the English one, which must also have
    // every template control.
    for (const Resources* res : {u.resources.get(), english.get()}) {
      QVERIFY(templatesComplete(*res));
      Views v(u, res);
      CtesselutilDlg main(v.context, porttest::kPrinter);
      CAboutDlg about(v.context);
      BluetoothValues bt;
      CMaintenanceDlg maintenance(v.context, porttest::kPrinter, bt);
      for (QDialog* dialog : std::initializer_list<QDialog*>{&main, &about, &maintenance}) {
        dialog->show();
        // Lists every text on the shown dialog that does not fit its control.
        const QStringList clipped = qtui::clippedTexts(*dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(dialog->windowTitle() + ": " + clipped.join(", ")));
      }
    }
  }
};

// Creates the application and runs every private slot of MainDialogsTest.
QTEST_MAIN(MainDialogsTest)
#include "main_dialogs_test.moc"
