// The paper size tool's dialogs on the offscreen platform, over a machine
// with the real resource library, compiler, converter and driver tools.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "platform/code_page.h"
#include "qtui/spin_arrows.h"
#include "qtui/toolkit.h"
#include "sizetool/paper_source.h"
#include "sizetool/views/dialogs.h"
#include "testsupport/emulator_rig.h"
#include "tool_fixture.h"

using namespace tessel;
using namespace tessel::sizetool;
using namespace tessel::sizetool::views;

namespace {

// The tool's machine (a system root with one printer and the tool folder),
// outside a GoogleTest run: its set-up's failures are read back as fatal.
class Machine : public sizetool::testing::ToolMachine {
 public:
  // ToolMachine is a GoogleTest fixture, so TestBody must be overridden before it can be
  // instantiated here.
  void TestBody() override {}
  // The printer also prints with the user table, as the driver reads it.
  bool setUp() {
    // Runs the fixture's set-up; a fatal failure inside it ends this set-up with false.
    SetUp();
    if (HasFatalFailure()) return false;
    // TESSEL_BIN_DIR must point at the build's tool binaries; the driver files are copied from
    // there.
    const std::filesystem::path bin = qPrintable(qEnvironmentVariable("TESSEL_BIN_DIR"));
    platform::PrinterInfo printer{"Halvard Tessel-730", "USB001", "Halvard Tessel-730", "QMV73ed.qld", 0};
    std::error_code e;
    std::filesystem::copy_file(bin / "3" / "QMV73ed.qld", drivers() / "QMV73ed.qld", e);
    // canonical resolves a link in the build folder, so the real library file is copied.
    std::filesystem::copy_file(std::filesystem::canonical(bin / "QMV73i6.so"), drivers() / "QMV73i6.so", e);
    return root.addPrinter(printer) && !e;
  }
  // Nothing else calls TearDown outside a GoogleTest run, so the destructor does.
  ~Machine() override { TearDown(); }
  using ToolMachine::drivers;
  using ToolMachine::root;
  using ToolMachine::text;
  using ToolMachine::tool;
  using ToolMachine::dir;
};

// One run of the tool: start-up, session, main dialog, message boxes that
// record what the user would see.
struct Tool {
  // The default command line names the test printer that setUp adds.
  explicit Tool(Machine& m, const std::string& commandLine = "\"Halvard Tessel-730\" /m") {
    StartupEnvironment env{m.tool / "QMV73ps", m.root, &boxes, nullptr};
    // ok is true only when start-up reports Ready and the session opens; the dialog exists only
    // then, so each test checks ok before using it.
    ok = startUp(commandLine, env, startup) == StartupOutcome::Ready && session.open();
    if (ok) {
      dialog = std::make_unique<CRadediroDlg>(startup, session);
      // Shown so visibility checks and clicks act on a laid-out window.
      dialog->show();
    }
  }
  QListWidget* list() const { return dialog->controls().get<QListWidget>(1000); }
  QPushButton* button(int id) const { return dialog->controls().get<QPushButton>(id); }
  QString label(int id) const { return dialog->controls().get<QLabel>(id)->text(); }
  QString lastMessage() const {
    // Returns empty when no message box has been recorded.
    return boxes.shown().empty() ? QString() : QString::fromStdString(boxes.shown().back().text);
  }

  // Members are built in declaration order, so boxes and startup exist before session binds to
  // them, and the dialog is destroyed before the session.
  platform::RecordingMessageBoxes boxes;
  Startup startup;
  PaperSession session{startup, boxes};
  std::unique_ptr<CRadediroDlg> dialog;
  bool ok = false;
};

// Replaces the text through key events, so the edit dialog's typing rules apply as if a user typed
// it.
void retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

// Fills the edit dialog with a die-cut label and presses add.
int addLabel(CNewLabelDlg& d, const QString& name, const QString& width) {
  // Shown first so the key clicks reach its edits. Type index 1 is the one that enables length and
  // gap; after that come width, length 30.0, gap 3.0 and margins of 1.0.
  d.show();
  retype(d.nameField(), name);
  d.controls().get<QComboBox>(1054)->setCurrentIndex(1);
  retype(d.field(EditField::Width), width);
  retype(d.field(EditField::Length), "30.0");
  retype(d.field(EditField::Gap), "3.0");
  retype(d.field(EditField::MarginWidth), "1.0");
  retype(d.field(EditField::MarginLength), "1.0");
  QTest::mouseClick(d.controls().get<QPushButton>(1), Qt::LeftButton);
  return d.result();
}

// The driver's view of the paper table: "paper=CODE NAME" lines.
QStringList driverPapers(Machine& m) {
  QProcess devmode;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("TESSEL_ROOT", QString::fromStdString(m.root.dir().string()));
  devmode.setProcessEnvironment(env);
  devmode.start(qEnvironmentVariable("TESSEL_BIN_DIR") + "/tessel-devmode", {"--printer", "Halvard Tessel-730"});
  devmode.waitForFinished(20000);
  if (devmode.exitCode() != 0) qWarning() << "tessel-devmode:" << devmode.readAllStandardError();
  QStringList papers;
  for (const QString& line : QString::fromUtf8(devmode.readAllStandardOutput()).split('\n'))
    if (line.startsWith("paper=")) papers << line.mid(6);
  return papers;
}

}  // namespace

// Each test builds its own Machine, so no printer, driver table or lock carries over from one test
// to the next.
class DialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Installs the toolkit translations once, before any dialog is built.
  void initTestCase() { qtui::installToolkitTranslations(*QCoreApplication::instance(), 2052); }

  void addEditAndDeleteReachTheDriversTable() {
    Machine m;
    QVERIFY(m.setUp());
    Tool t(m);
    QVERIFY(t.ok);
    // The preset count is the baseline for the count after the add and the delete.
    const int presets = t.list()->count();
    // Joining with '|' lets a single contains search every paper line.
    QVERIFY(!driverPapers(m).join('|').contains("Shelf"));

    // Checks sit in an inner void lambda because a failing QCOMPARE returns from its function,
    // which the int-returning runner could not do.
    t.dialog->runEdit = [&](CNewLabelDlg& d) {
      [&] { QCOMPARE(d.windowTitle(), QStringLiteral("新增")); }();
      return addLabel(d, "Shelf 50x30", "50.0");
    };
    QTest::mouseClick(t.button(1001), Qt::LeftButton);
    QCOMPARE(t.list()->count(), presets + 1);
    // The new paper becomes the last row, index presets, and is selected.
    QCOMPARE(t.list()->currentRow(), presets);
    QCOMPARE(t.list()->currentItem()->text(), QStringLiteral("Shelf 50x30"));
    QCOMPARE(t.label(1007), QStringLiteral("50.0 mm"));
    QCOMPARE(t.label(1008), QStringLiteral("30.0 mm"));
    QVERIFY(t.boxes.shown().empty());
    // The add alone reaches the driver without any message box.
    QVERIFY(driverPapers(m).contains("513 Shelf 50x30"));
    qtui::saveScreen(*t.dialog, "main-dialog");

    // Edit: overwrite with a new width.
    t.dialog->runEdit = [&](CNewLabelDlg& d) {
      d.show();
      [&] {
        QCOMPARE(d.windowTitle(), QStringLiteral("编辑"));
        // Edit mode shows the overwrite button 1046 and disables button 1, the add button.
        QVERIFY(d.controls().widget(1046)->isVisible());
        QVERIFY(!d.controls().widget(1)->isEnabled());
        QCOMPARE(d.field(EditField::Width)->text(), QStringLiteral("50.0"));
      }();
      qtui::saveScreen(d, "edit-dialog");
      retype(d.field(EditField::Width), "60.0");
      QTest::mouseClick(d.controls().get<QPushButton>(1046), Qt::LeftButton);
      return d.result();
    };
    QTest::mouseClick(t.button(1002), Qt::LeftButton);
    QCOMPARE(t.list()->currentRow(), presets);
    QCOMPARE(t.label(1007), QStringLiteral("60.0 mm"));
    // The 60.0 mm width appears as 600 in the table file.
    QVERIFY(m.text(m.drivers() / "QMV73ed.txt").find("nPaperWidth=600") != std::string::npos);

    // Delete, answered yes.
    QTest::mouseClick(t.button(1003), Qt::LeftButton);
    // The recorded box answers the delete prompt yes, and its text names the paper in brackets.
    QVERIFY(t.lastMessage().contains("[ Shelf 50x30 ]"));
    QCOMPARE(t.list()->count(), presets);
    QCOMPARE(t.list()->currentRow(), presets - 1);  // the last one went: the one before
    QVERIFY(!driverPapers(m).join('|').contains("Shelf"));

    // Exit after an add: the restart message.
    QTest::mouseClick(t.button(1), Qt::LeftButton);
    // After an add, exiting shows resource string 1006 and still accepts.
    QCOMPARE(t.lastMessage(), QString::fromStdString(t.startup.resources->string(1006)));
    QCOMPARE(t.dialog->result(), int(QDialog::Accepted));
  }

  void buttonsFollowTheSelectionAndTheListSize() {
    Machine m;
    QVERIFY(m.setUp());
    {
      Tool t(m);
      QVERIFY(t.ok);
      // Row 0 is a preset: Edit and Delete stay off, while New, Register and Save Command stay on.
      t.list()->setCurrentRow(0);  // a preset
      QVERIFY(!t.button(1002)->isEnabled() && !t.button(1003)->isEnabled());
      QVERIFY(t.button(1001)->isEnabled());
      QVERIFY(t.button(1013)->isEnabled() && t.button(1014)->isEnabled());
      QVERIFY(!t.dialog->controls().widget(1006)->isVisible());
      // The dialog's menu holds About, which shows the version from string 102.
      QCOMPARE(t.dialog->actions().size(), 1);
      QString version;
      // The runner reads the version label without running the about dialog modally.
      t.dialog->runAbout = [&](QDialog& about) {
        for (QLabel* l : about.findChildren<QLabel*>())
          if (l->text().startsWith(QStringLiteral("版本"))) version = l->text();
        return 0;
      };
      t.dialog->actions().first()->trigger();
      QCOMPARE(version, QStringLiteral("版本 1.20"));
      // A cancelled New changes nothing.
      t.dialog->runEdit = [](CNewLabelDlg& d) {
        d.reject();
        return d.result();
      };
      QTest::mouseClick(t.button(1001), Qt::LeftButton);
      QCOMPARE(t.list()->currentRow(), 0);
      QCOMPARE(t.session.count(), t.list()->count());

      // Fill the list to 100 papers with user papers, one locked.
      PaperList full = t.session.list();
      for (int i = full.count; i < kMaxPapers; ++i) {
        PaperRecord r = full.slots[0];
        r.preset = false;
        r.locked = i == kMaxPapers - 2;
        r.szPaperName_mm = r.szPaperName_inch = platform::utf8ToUtf16("P" + std::to_string(i));
        r.nPaperSize = static_cast<std::int16_t>(kFirstUserPaperSize + i);
        full.slots[i] = r;
      }
      full.count = kMaxPapers;
      QVERIFY(writeUserPapers(m.drivers() / "QMV73ed.txt", t.session.header(), full, SourceEncoding{1252}));
      // Reset before this scope ends and the second Tool starts up on the same machine.
      t.startup.lock.reset();
    }
    // A printer name that the machine lacks still loads the list but leaves no printer name, which
    // keeps Register off.
    Tool t(m, "\"Not a printer here\" /m");
    QVERIFY(t.ok);
    QCOMPARE(t.list()->count(), kMaxPapers);
    // A full list of kMaxPapers makes canAdd false, so New is off.
    QVERIFY(!t.button(1001)->isEnabled());
    // Without a printer there is nothing to register in.
    QVERIFY(!t.button(1013)->isEnabled() && t.button(1014)->isEnabled());
    t.list()->setCurrentRow(kMaxPapers - 2);  // locked
    QVERIFY(!t.button(1002)->isEnabled() && !t.button(1003)->isEnabled());
    t.list()->setCurrentRow(kMaxPapers - 1);
    QVERIFY(t.button(1002)->isEnabled() && t.button(1003)->isEnabled());
    // Deleting the last row moves the selection to kMaxPapers - 2, and New returns because the
    // list is below the limit.
    QTest::mouseClick(t.button(1003), Qt::LeftButton);
    QCOMPARE(t.list()->count(), kMaxPapers - 1);
    QCOMPARE(t.list()->currentRow(), kMaxPapers - 2);
    QVERIFY(t.button(1001)->isEnabled());
    // Exit after a delete: no restart message.
    t.boxes.clear();
    QTest::mouseClick(t.button(1), Qt::LeftButton);
    QVERIFY(t.boxes.shown().empty());
  }

  void detailsUseTheLocalesSeparatorAndImportIgnoresCase() {
    Machine m;
    QVERIFY(m.setUp());
    platform::Locale locale;
    locale.decimalSeparator = ",";
    // With a comma separator, range hints and typed values use commas, for example "101,6".
    QVERIFY(m.root.setLocale(locale));
    Tool t(m);
    QVERIFY(t.ok);
    t.dialog->runEdit = [&](CNewLabelDlg& d) {
      [&] { QCOMPARE(d.controls().get<QLabel>(1044)->text(), QStringLiteral("[ 12,0 - 104,0 ]")); }();
      return addLabel(d, "Wide", "101,6");
    };
    QTest::mouseClick(t.button(1001), Qt::LeftButton);
    QCOMPARE(t.label(1007), QStringLiteral("101,6 mm"));

    // Export, then import the list with its table name in other letters.
    t.dialog->chooseFolder = [&] { return QString::fromStdString(m.dir.path().string()); };
    QTest::mouseClick(t.button(1004), Qt::LeftButton);
    QCOMPARE(t.lastMessage(), QStringLiteral("已经导出了纸张大小列表。"));
    std::string exported = m.text(m.dir / "QMV73ed.txt");
    // Each replacement keeps the length (26 and 19 characters). The table name changes only in
    // letter case and the paper name becomes "Back", which shows the import matched the name
    // regardless of case.
    exported.replace(exported.find("OutputFileName=QMV73ed.qld"), 26, "OutputFileName=qmv73ED.QLD");
    exported.replace(exported.find("szPaperName_mm=Wide"), 19, "szPaperName_mm=Back");
    QVERIFY(platform::writeFileAtomic(m.dir / "list.txt", std::string_view(exported)));
    t.dialog->chooseImportFile = [&] { return QString::fromStdString((m.dir / "list.txt").string()); };
    QTest::mouseClick(t.button(1005), Qt::LeftButton);
    QVERIFY(t.lastMessage().startsWith(QStringLiteral("已经导入了纸张大小列表。")));
    // After an import, the first row is selected.
    QCOMPARE(t.list()->currentRow(), 0);
    QVERIFY(!t.list()->findItems("Back", Qt::MatchExactly).isEmpty());
    QVERIFY(driverPapers(m).join('|').contains("Back"));
  }

  // Each row gives a field, its starting text, the keys typed, the expected text and caret. Width
  // takes at most six characters, one separator, one decimal digit, no letters and no minus sign;
  // the mark distance accepts a minus sign.
  void typingRulesInTheEditDialog_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    const int width = int(EditField::Width), distance = int(EditField::MarkDistance);
    // Undone: the caret goes one left of where the typed character left it.
    QTest::newRow("seventh character") << width << "1234.5" << "6" << "1234.5" << 6;
    QTest::newRow("second separator") << width << "12.5" << "." << "12.5" << 4;
    QTest::newRow("letter") << width << "12" << "a" << "12" << 2;
    QTest::newRow("second decimal") << width << "12.5" << "1" << "12.5" << 4;
    QTest::newRow("minus on a width") << width << "" << "-" << "" << 0;
    QTest::newRow("minus on the mark distance") << distance << "" << "-3.0" << "-3.0" << 4;
    QTest::newRow("accepted") << width << "" << "66.1" << "66.1" << 4;
  }
  void typingRulesInTheEditDialog() {
    QFETCH(int, field);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, caret);
    Machine m;
    QVERIFY(m.setUp());
    Tool t(m);
    QVERIFY(t.ok);
    EditStart s = t.session.beginNew();
    // Marked type so the mark distance field is enabled for its rows.
    s.type = PaperType::Marked;
    CNewLabelDlg d(t.startup, t.session, s, false, t.dialog.get());
    d.show();
    QLineEdit* edit = d.field(EditField(field));
    edit->setText(start);
    // Keeps the form's text and caret in step with the pre-filled edit before any key arrives.
    d.form().type(EditField(field), start.toStdString(), int(start.size()));
    edit->setCursorPosition(int(start.size()));
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->cursorPosition(), caret);
    // The form's stored text must match the widget, so a rejected key leaves both unchanged.
    QCOMPARE(QString::fromStdString(d.form().text(EditField(field))), text);
  }

  void typeRulesAndTheMarkPicture() {
    Machine m;
    QVERIFY(m.setUp());
    Tool t(m);
    QVERIFY(t.ok);
    CNewLabelDlg d(t.startup, t.session, t.session.beginNew(), false, t.dialog.get());
    d.show();
    auto* types = d.controls().get<QComboBox>(1054);
    QCOMPARE(types->count(), 3);
    QCOMPARE(types->itemText(2), QStringLiteral("带有标记的介质"));
    // Per type index: which of length, gap and mark fields are enabled, and the length range hint;
    // the marked type raises the minimum from 6.0 to 25.4.
    struct Row {
      int index;
      bool length, gap, marks;
      const char* lengthHint;
    } rows[] = {{0, false, false, false, "[ 6.0 - 1000.0 ]"},
                {1, true, true, false, "[ 6.0 - 1000.0 ]"},
                {2, true, false, true, "[ 25.4 - 1000.0 ]"}};
    for (const Row& r : rows) {
      types->setCurrentIndex(r.index);
      QCOMPARE(d.field(EditField::Length)->isEnabled(), r.length);
      QCOMPARE(d.field(EditField::Gap)->isEnabled(), r.gap);
      QCOMPARE(d.field(EditField::MarkDistance)->isEnabled(), r.marks);
      QCOMPARE(d.controls().widget(1008)->isVisible(), r.length);
      QCOMPARE(d.controls().widget(1012)->isVisible(), r.gap);
      QCOMPARE(d.controls().widget(1035)->isVisible(), r.marks);
      QCOMPARE(d.controls().get<QLabel>(1045)->text(), QString(r.lengthHint));
    }
    retype(d.field(EditField::MarkDistance), "-3.0");
    // A negative mark distance is shown as typed with " mm", and the form's mark picture id
    // changes when the type changes.
    QCOMPARE(d.controls().get<QLabel>(1035)->text(), QStringLiteral("-3.0 mm"));
    QCOMPARE(d.form().markBitmap(), 148);
    qtui::saveScreen(d, "edit-dialog-marks");
    types->setCurrentIndex(1);
    QCOMPARE(d.form().markBitmap(), 149);
    // The spin arrows step by 0.1 mm within their limits.
    retype(d.field(EditField::Width), "103.9");
    auto* spin = d.controls().get<qtui::SpinArrows>(1038);
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QCOMPARE(d.field(EditField::Width)->text(), QStringLiteral("104.0"));
    QCOMPARE(d.controls().get<QLabel>(1007)->text(), QStringLiteral("104.0 mm"));
  }

  void advancedDialogAdjustsTheWorkingPaper() {
    Machine m;
    QVERIFY(m.setUp());
    {
      // A user paper with an energy rank beyond the list.
      Tool t(m);
      QVERIFY(t.ok);
      PaperList list = t.session.list();
      PaperRecord r = list.slots[0];
      r.preset = false;
      // Rank 14 is stored as is; the advanced dialog's list shows it as "10".
      r.byEnergyRank = 14;
      r.szPaperName_mm = r.szPaperName_inch = u"Hot";
      r.nPaperSize = 513;
      list.slots[list.count++] = r;
      QVERIFY(writeUserPapers(m.drivers() / "QMV73ed.txt", t.session.header(), list, SourceEncoding{1252}));
      t.startup.lock.reset();
    }
    Tool t(m);
    QVERIFY(t.ok);
    t.list()->setCurrentRow(t.session.find("Hot"));
    t.dialog->runEdit = [&](CNewLabelDlg& d) {
      d.show();
      d.runAdvanced = [&](CAdvanceDlg& a) {
        a.show();
        [&] {
          QCOMPARE(a.controls().get<QComboBox>(1029)->currentText(), QStringLiteral("10"));
          QCOMPARE(a.controls().get<QLabel>(1045)->text(), QStringLiteral("[ -150.0 - 150.0 ]"));
        }();
        qtui::saveScreen(a, "advance-dialog");
        retype(a.field(AdvancedField::ShiftWidth), "1.5");
        // 10.1 is outside plus or minus 10.0, so OK is refused with a message while the accepted
        // shift width already shows 1.5 mm.
        retype(a.field(AdvancedField::TearBar), "10.1");
        QTest::mouseClick(a.controls().get<QPushButton>(1), Qt::LeftButton);
        [&] {
          QVERIFY(a.isVisible());  // refused: the dialog stays
          QCOMPARE(t.lastMessage(), QStringLiteral("在输入的数据中有一个错误。\n\n[ 打印参考点调整/撕纸杆调整 ]\n( -10.0mm - 10.0mm )"));
          QCOMPARE(a.controls().get<QLabel>(1049)->text(), QStringLiteral("1.5 mm"));
        }();
        retype(a.field(AdvancedField::TearBar), "-1.5");
        QTest::mouseClick(a.controls().get<QPushButton>(1), Qt::LeftButton);
        return a.result();
      };
      // Button 1034 opens the advanced dialog and 1046 overwrites the paper with its changes.
      QTest::mouseClick(d.controls().get<QPushButton>(1034), Qt::LeftButton);
      QTest::mouseClick(d.controls().get<QPushButton>(1046), Qt::LeftButton);
      return d.result();
    };
    QTest::mouseClick(t.button(1002), Qt::LeftButton);
    const PaperRecord& saved = t.session.list().slots[static_cast<std::size_t>(t.session.find("Hot"))];
    // The 1.5 and -1.5 mm entries are saved as 12 and -12, and the rank is saved as 10.
    QCOMPARE(int(saved.nVirtualOffsetX), 12);
    QCOMPARE(QString::fromStdString(saved.text(PaperText::DieStartRevPlus)), QStringLiteral("12"));
    QCOMPARE(QString::fromStdString(saved.text(PaperText::AfterFeedPlus)), QStringLiteral("-12"));
    QCOMPARE(int(saved.byEnergyRank), 10);
    QVERIFY(m.text(m.drivers() / "QMV73ed.txt").find("nDieStartRevPlus=12") != std::string::npos);
  }

  void registeredPaperArrivesOverBothPortKinds() {
    Machine m;
    QVERIFY(m.setUp());
    // Device locks go into this machine's folder, and the serial rate is set for the run on the
    // COM port.
    qputenv("TESSEL_DEVICE_LOCK_DIR", QByteArray::fromStdString((m.dir / "locks").string()));
    QVERIFY(m.root.setRegistryValue(std::string(platform::kDriverRegistryKey) + "Halvard Tessel-730", "Baudrate",
                                    platform::TypedValue::ofDword(115200)));
    Tool t(m);
    QVERIFY(t.ok);
    t.dialog->runEdit = [&](CNewLabelDlg& d) { return addLabel(d, "Sent", "50.0"); };
    QTest::mouseClick(t.button(1001), Qt::LeftButton);
    QCOMPARE(t.list()->currentItem()->text(), QStringLiteral("Sent"));
    QVERIFY(t.button(1013)->isEnabled());
    // The code of the paper just added, which the emulator must report after registration.
    const int code = t.session.list().slots[static_cast<std::size_t>(t.session.selected())].nPaperSize;
    // The same registration runs once over the USB port and once over a serial port name.
    for (const char* portName : {"USB001", "COM3:"}) {
      QVERIFY(m.root.setPrinterPort("Halvard Tessel-730", portName));
      emulator::ServerOptions o;
      o.portName = portName;
      o.idleMs = 300;
      o.resetMs = 0;
      auto printer = tessel::testing::runEmulator(m.root, o);
      QVERIFY(printer);
      t.dialog->runRegister = [&](CRegPaperDlg& d) {
        d.show();
        [&] {
          QCOMPARE(d.controls().get<QLabel>(1058)->text(), QStringLiteral("Halvard Tessel-730"));
          QCOMPARE(d.controls().get<QLabel>(1057)->text(), QStringLiteral("Sent"));
        }();
        qtui::saveScreen(d, "register-dialog");
        QTest::mouseClick(d.controls().get<QPushButton>(1), Qt::LeftButton);
        return d.result();
      };
      QTest::mouseClick(t.button(1013), Qt::LeftButton);
      QCOMPARE(t.lastMessage(), QStringLiteral("已注册此打印机的纸张大小。"));
      // Waits up to 3 seconds for the emulator to list the paper's code.
      QTRY_VERIFY_WITH_TIMEOUT(printer->state().media.contains(static_cast<std::uint16_t>(code)), 3000);
      // Registration leaves the printer's port setting unchanged.
      QCOMPARE(QString::fromStdString(m.root.printer("Halvard Tessel-730")->port), QString(portName));
    }
    // Unset so later tests use the default lock folder.
    qunsetenv("TESSEL_DEVICE_LOCK_DIR");

    // Saving the paper command file.
    t.dialog->chooseCommandFile = [&] { return QString::fromStdString((m.dir / "sent.bin").string()); };
    QTest::mouseClick(t.button(1014), Qt::LeftButton);
    QCOMPARE(t.lastMessage(), QStringLiteral("文件已创建。"));
    const auto bytes = platform::readFile(m.dir / "sent.bin");
    // The file must be longer than 16 bytes and start with the expected command bytes at offsets 0
    // and 2.
    QVERIFY(bytes && bytes->size() > 16 && (*bytes)[0] == 0x1B && (*bytes)[2] == 0x55);
  }

  void noTextIsClipped() {
    Machine m;
    QVERIFY(m.setUp());
    Tool t(m);
    QVERIFY(t.ok);
    QCOMPARE(qtui::clippedTexts(*t.dialog), QStringList());
    EditStart s = t.session.beginNew();
    s.type = PaperType::Marked;
    // Edit mode with the marked type shows the most controls, so the clipping check covers them.
    CNewLabelDlg d(t.startup, t.session, s, true, t.dialog.get());
    d.show();
    QCOMPARE(qtui::clippedTexts(d).join('|'), QString());
    CAdvanceDlg a(t.startup, t.session, &d);
    a.show();
    QCOMPARE(qtui::clippedTexts(a), QStringList());
    // An empty data path is enough, because only the layout is checked.
    CRegPaperDlg r(t.startup, t.session, {}, "Paper", t.dialog.get());
    r.show();
    QCOMPARE(qtui::clippedTexts(r), QStringList());
  }
};

// QTEST_MAIN creates the application; the moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
