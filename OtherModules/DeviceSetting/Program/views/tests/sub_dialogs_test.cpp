// The print position adjustment, Bluetooth and PIN confirmation dialogs on
// the offscreen platform, against the printer emulator on a USB port.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "platform/ini_file.h"
#include "qtui/spin_arrows.h"
#include "qtui/toolkit.h"
#include "utility/views/adjustment_dialog.h"
#include "utility/views/bluetooth_dialog.h"
#include "utility_fixture.h"

using namespace tessel;
using namespace tessel::utility;
using namespace tessel::utility::views;

namespace {

// The utility's program folder and the emulated printer, with the views'
// context over them; message boxes are recorded.
struct Machine {
  // Points the view context at the rig's resources, clock and program folder and routes every
  // message box into `boxes`, so tests can read what was shown instead of blocking on a modal box.
  // The locale's code page, separator and measurement system reach the dialogs through `context`.
  explicit Machine(const platform::Locale& locale = {}) : rig("USB001") {
    context.session.resources = rig.resources.get();
    context.session.title = "Tessel-700";
    context.session.boxes = &boxes;
    context.session.lines = spoolerLines();
    context.session.clock = &rig.clock;
    context.session.ansiCodePage = locale.ansiCodePage;
    context.paths = UtilityPaths{rig.program()};
    context.locale = locale;
    context.ports = spoolerCPortFactory(std::nullopt);
  }
  // False when the resources failed to load or the emulated printer did not start; every test
  // checks this before building a dialog.
  bool ready() const { return rig.resources && rig.rig.printer; }

  emulator::PrinterState printer() const { return rig.state(); }
  // The printer's memory changed while it is off.
  void restartPrinterWith(const std::function<void(emulator::PrinterState&)>& change) {
    // The folder is read before `reset()`, because resetting destroys the printer object that
    // knows it. The changed state is saved only after the old emulator is gone, and the restarted
    // one loads it from that same folder.
    emulator::PrinterState s = rig.state();
    const std::filesystem::path folder = rig.rig.printer->stateFolder();
    rig.rig.printer.reset();
    change(s);
    // QVERIFY here can only return from this helper, so a failed save is logged but does not stop
    // the calling test.
    QVERIFY(s.save(folder));
    rig.rig.start();
  }

  // The messages shown, as string numbers (0 for a text of no string).
  std::vector<int> shown() const {
    // Each recorded text becomes the number of the candidate string it equals, with later
    // candidates winning. Message 3020 carries a range inserted into its text, so it is recognised
    // by the "\n( " it contains rather than by equality.
    std::vector<int> ids;
    for (const auto& m : boxes.shown()) {
      int id = 0;
      for (int candidate : {3000, 3001, 3002, 3010, 3011, 3071, 3072, 3073, 3090, 3150})
        if (m.text == rig.resources->string(candidate)) id = candidate;
      if (m.text.find("\n( ") != std::string::npos) id = 3020;  // the range text of message 3020
      ids.push_back(id);
    }
    return ids;
  }

  apptest::UtilityRig rig;
  platform::RecordingMessageBoxes boxes;
  ViewContext context;
};

platform::Locale localeWith(const std::string& separator, bool inches) {
  platform::Locale l;
  l.decimalSeparator = separator;
  // In this helper 1 selects inches and 0 millimetres, which switches the dialogs' decimals (two
  // for inches, one for millimetres) and their limits.
  l.measurementSystem = inches ? 1 : 0;
  return l;
}

QPushButton* button(const CAdjustmentDlg& d, int id) { return d.controls().get<QPushButton>(id); }

// Unlike setText, each key goes through the field's typing rules, so a refused character is
// dropped just as it would be for a user.
void retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

void showActive(QDialog& d) {
  d.show();
  d.activateWindow();
  // Focus-dependent checks need the window active on the offscreen platform; a failure only
  // returns from this helper.
  QVERIFY(QTest::qWaitForWindowActive(&d));
}

}  // namespace

class SubDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { qtui::installToolkitTranslations(*QCoreApplication::instance(), 2052); }

  // ---- print position adjustment ----

  void typingRules_data() {
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("inches");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");
    // Each row types `keys` into `start` at `caret`. A refused key leaves the text unchanged and
    // the caret one left of where the change would have put it. For example, "x" at caret 0 would
    // leave the caret at 1, so it ends at 0.
    const int width = Width, length = Length, tear = Tear;
    QTest::newRow("comma: a point is refused") << "," << false << width << "1" << 1 << "." << "1" << 1;
    QTest::newRow("comma: 1,5 is taken") << "," << false << width << "" << 0 << "1,5" << "1,5" << 3;
    // Typing "1" into "-150.0" would make seven characters, so it is refused and the caret falls
    // back from 3 to 2.
    QTest::newRow("seventh character, caret inside") << "." << false << width << "-150.0" << 2 << "1" << "-150.0" << 2;
    // "-10.00" is refused on the tear-off field, so the text stays "-10.0" and the caret returns
    // to 5.
    QTest::newRow("sixth on the tear-off") << "." << false << tear << "-10.0" << 5 << "0" << "-10.0" << 5;
    QTest::newRow("millimetres: 12.34 stops at the 4") << "." << false << width << "" << 0 << "12.34" << "12.3" << 4;
    QTest::newRow("inches: 0.123 stops at the 3") << "." << true << length << "" << 0 << "0.123" << "0.12" << 4;
    // A minus is accepted only as the first character, so the "-" typed at position 1 is dropped
    // and "12" remains with the caret at 2.
    QTest::newRow("minus only first") << "." << false << width << "" << 0 << "1-2" << "12" << 2;
    QTest::newRow("letters never") << "." << false << length << "5" << 0 << "x" << "5" << 0;
  }
  void typingRules() {
    QFETCH(QString, separator);
    QFETCH(bool, inches);
    QFETCH(int, field);
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);
    Machine m(localeWith(separator.toStdString(), inches));
    QVERIFY(m.ready());
    CAdjustmentDlg d(m.context, porttest::kPrinter);
    d.show();
    QLineEdit* edit = d.field(AdjustmentField(field));
    edit->setText(start);
    edit->setCursorPosition(caret);
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->cursorPosition(), caretAfter);
    // The dialog's session must hold the same text as the widget, so later apply and close steps
    // see what was typed.
    QCOMPARE(QString::fromStdString(d.session().text(AdjustmentField(field))), text);
  }

  void leavingAFieldCorrectsIt_data() {
    QTest::addColumn<bool>("inches");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("corrected");
    // Values outside the field's range are clamped when focus leaves, and an empty field becomes
    // zero. In inches, the length limit is 10.0 mm, which is 0.39 inch, so 0.40 becomes 0.39 and
    // -1 becomes -0.39.
    QTest::newRow("above the width limit") << false << int(Width) << "200" << "150.0";
    QTest::newRow("empty") << false << int(Width) << "" << "0.0";
    QTest::newRow("inches above") << true << int(Length) << "0.40" << "0.39";
    QTest::newRow("inches below") << true << int(Length) << "-1" << "-0.39";
    QTest::newRow("within: unchanged") << false << int(Tear) << "-9.9" << "-9.9";
  }
  void leavingAFieldCorrectsIt() {
    QFETCH(bool, inches);
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, corrected);
    Machine m(localeWith(".", inches));
    QVERIFY(m.ready());
    CAdjustmentDlg d(m.context, porttest::kPrinter);
    showActive(d);
    QLineEdit* edit = d.field(AdjustmentField(field));
    QLineEdit* other = d.field(field == Width ? Length : Width);
    edit->setFocus();
    retype(edit, typed);
    // Moving focus to another field triggers the correction of the field just left.
    other->setFocus();
    QCOMPARE(edit->text(), corrected);
    if (corrected != typed) {
      // The focus comes back with the whole text selected.
      QTRY_VERIFY(edit->hasFocus());
      QCOMPARE(edit->selectedText(), corrected);
    } else {
      // Waits briefly so that a delayed return of focus, had it been posted, would show up as a
      // failure.
      QTest::qWait(20);
      QVERIFY(other->hasFocus());
    }
  }

  void spinArrowsStepWithinTheLimits() {
    Machine m;
    QVERIFY(m.ready());
    CAdjustmentDlg d(m.context, porttest::kPrinter);
    d.show();
    // With the default locale the unit label reads "mm", confirming the metric case.
    QCOMPARE(d.controls().get<QLabel>(1128)->text(), QStringLiteral("mm"));
    QLineEdit* length = d.field(Length);
    retype(length, "9.9");
    auto* spin = d.controls().get<qtui::SpinArrows>(1125);
    // The length's spin maximum is 10.0 mm, so the first click goes from 9.9 to 10.0 and the
    // second one stays there.
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QCOMPARE(length->text(), QStringLiteral("10.0"));
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QCOMPARE(length->text(), QStringLiteral("10.0"));
    QTest::keyClick(length, Qt::Key_Down);  // the arrow keys step too
    QCOMPARE(length->text(), QStringLiteral("9.9"));
    QCOMPARE(QString::fromStdString(d.session().text(Length)), QStringLiteral("9.9"));
  }

  void applyAndReadReachThePrinter() {
    Machine m(localeWith(",", false));
    QVERIFY(m.ready());
    CAdjustmentDlg d(m.context, porttest::kPrinter);
    showActive(d);
    // With the printer's zero values loaded, every field shows 0,0 in the comma locale.
    for (AdjustmentField f : {Width, Length, Tear}) QCOMPARE(d.field(f)->text(), QStringLiteral("0,0"));

    // Out of range without leaving the field: message 3020, the field gets
    // the focus, nothing reaches the printer.
    d.field(Tear)->setText("-10,5");
    button(d, 1116)->click();
    QCOMPARE(m.shown(), std::vector<int>{3020});
    QVERIFY(d.field(Tear)->hasFocus());
    // Nothing was sent to the printer, so the tear-off value is still 0.
    QCOMPARE(int(m.printer().tearOff[0]), 0);

    retype(d.field(Width), "1,5");
    retype(d.field(Length), "-1,0");
    retype(d.field(Tear), "0,5");
    m.boxes.clear();
    QTest::mouseClick(button(d, 1116), Qt::LeftButton);
    QCOMPARE(m.shown(), std::vector<int>{3150});
    // 1.5 mm × 203 / 25.4 ≈ 11.99, which rounds to 12 dots. Length -1.0 mm gives -7.99, which
    // rounds to -8. The tear-off is stored in tenths of a millimetre, so 0,5 becomes 5.
    QCOMPARE(int(m.printer().adjustWidth), 12);  // 1.5 mm at 203 dots per inch
    QCOMPARE(int(m.printer().adjustLength), -8);
    QCOMPARE(int(m.printer().tearOff[0]), 5);
    // The dialog is enabled again once the exchange has finished.
    QVERIFY(d.isEnabled());

    // Read shows what the printer holds.
    m.restartPrinterWith([](emulator::PrinterState& s) {
      s.adjustWidth = -10;
      s.tearOff[0] = -10;
    });
    m.boxes.clear();
    QTest::mouseClick(button(d, 1112), Qt::LeftButton);
    QCOMPARE(m.shown(), std::vector<int>{3072});
    // -10 dots × 25.4 / 203 ≈ -1.25 mm, shown as -1,3. The length stays -8 dots, which is about
    // -1.00 mm, shown as -1,0. A tear-off of -10 tenths is shown as -1,0.
    QCOMPARE(d.field(Width)->text(), QStringLiteral("-1,3"));
    QCOMPARE(d.field(Length)->text(), QStringLiteral("-1,0"));
    QCOMPARE(d.field(Tear)->text(), QStringLiteral("-1,0"));
    qtui::saveScreen(d, "utility-adjustment-dialog");

    // Close keeps the texts as they stand.
    retype(d.field(Length), "2,5");
    // Button 1117 closes the dialog and writes the current texts to the printer configuration's
    // Adjustment section without sending them to the printer.
    QTest::mouseClick(button(d, 1117), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    const platform::IniDocument kept = platform::IniFile(m.rig.printerConfig()).load();
    QCOMPARE(QString::fromStdString(kept.getString("Adjustment", "AdWidth", "")), QStringLiteral("-1,3"));
    QCOMPARE(QString::fromStdString(kept.getString("Adjustment", "AdLength", "")), QStringLiteral("2,5"));

    // The next dialog starts with them; Escape keeps them too.
    CAdjustmentDlg again(m.context, porttest::kPrinter);
    showActive(again);
    QCOMPARE(again.field(Length)->text(), QStringLiteral("2,5"));
    retype(again.field(Tear), "3");
    // Escape also saves the texts, so AdTear holds "3" even though nothing was applied.
    QTest::keyClick(again.field(Tear), Qt::Key_Escape);
    QVERIFY(!again.isVisible());
    QCOMPARE(QString::fromStdString(platform::IniFile(m.rig.printerConfig()).load().getString("Adjustment", "AdTear", "")),
             QStringLiteral("3"));
  }

  // ---- Bluetooth ----

  void valuesReadFromThePrinterAndTheirEnablement() {
    Machine m;
    QVERIFY(m.ready());
    // The printer now reports a name and discovery off, while `shared` holds different values, so
    // the test can tell which source each field shows.
    m.restartPrinterWith([](emulator::PrinterState& s) {
      s.bluetooth.deviceName = "Shelf printer";
      s.bluetooth.discoverable = false;
    });
    BluetoothValues shared;
    shared.deviceName = "stale";
    shared.discovery = true;
    CBluetoothDlg d(m.context, porttest::kPrinter, shared);
    d.show();
    const qtui::ControlMap& c = d.controls();
    auto* mode = c.get<QComboBox>(1085);
    QCOMPARE(mode->count(), 2);
    QCOMPARE(mode->itemText(1), QString::fromStdString(m.rig.resources->string(1251)));
    QCOMPARE(c.get<QComboBox>(1082)->itemText(1), QString::fromStdString(m.rig.resources->string(1261)));
    // Before any Get, the fields come from `shared`: its name, and discovery true shown as entry
    // 0.
    QCOMPARE(c.get<QLineEdit>(1107)->text(), QStringLiteral("stale"));
    QCOMPARE(c.get<QComboBox>(1082)->currentIndex(), 0);

    // Entry 1 of the PIN mode list enables the PIN and the encryption box.
    QVERIFY(!c.widget(1086)->isEnabled() && !c.widget(1106)->isEnabled());
    mode->setCurrentIndex(1);
    QVERIFY(c.widget(1086)->isEnabled() && c.widget(1106)->isEnabled());
    mode->setCurrentIndex(0);
    QVERIFY(!c.widget(1086)->isEnabled() && !c.widget(1106)->isEnabled());

    // Each of the three Get buttons reads one value from the printer and shows message 3072, which
    // overwrites the values taken from `shared`.
    for (int id : {1091, 1093, 1095}) QTest::mouseClick(c.get<QPushButton>(id), Qt::LeftButton);
    QCOMPARE(m.shown(), (std::vector<int>{3072, 3072, 3072}));
    QCOMPARE(c.get<QLineEdit>(1107)->text(), QStringLiteral("Shelf printer"));
    QCOMPARE(c.get<QComboBox>(1082)->currentIndex(), 1);
    QCOMPARE(c.get<QLabel>(1081)->text(), QStringLiteral("02:54:73:73:07:30"));

    // Get PIN mode: what the printer reports decides list, box and fields.
    struct Row {
      std::uint8_t printerMode;
      int entry;
      bool enabled, encrypted;
    };
    // The rows run in order. Mode 2 first checks the box, so mode 0's "box as it was" is observed
    // as checked, and mode 1 then clears it.
    for (const Row r : {Row{2, 1, true, true}, Row{0, 0, false, true}, Row{1, 1, true, false}}) {
      m.restartPrinterWith([&](emulator::PrinterState& s) { s.bluetooth.pinMode = r.printerMode; });
      QTest::mouseClick(c.get<QPushButton>(1087), Qt::LeftButton);
      QCOMPARE(mode->currentIndex(), r.entry);
      QCOMPARE(c.widget(1086)->isEnabled(), r.enabled);
      QCOMPARE(c.widget(1106)->isEnabled(), r.enabled);
      // Mode 0 leaves the box as it was; 1 clears it, 2 checks it.
      QCOMPARE(c.get<QCheckBox>(1106)->isChecked(), r.encrypted);
    }
    c.get<QCheckBox>(1106)->setChecked(false);
    c.get<QLineEdit>(1086)->setText("secret42");
    qtui::saveScreen(d, "utility-bluetooth-dialog");
    // The PIN is masked in the field, so the saved screenshot does not show it.
    QVERIFY(c.get<QLineEdit>(1086)->displayText() != QStringLiteral("secret42"));
    QCOMPARE(c.get<QLineEdit>(1086)->echoMode(), QLineEdit::Password);

    // OK copies the dialog's values back, Get results included.
    QTest::mouseClick(c.get<QPushButton>(1089), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QVERIFY(shared.pinEnable && !shared.encryption && !shared.discovery);
    QCOMPARE(shared.pin, std::string("secret42"));
    QCOMPARE(shared.deviceName, std::string("Shelf printer"));
    QCOMPARE(shared.address, std::string("02:54:73:73:07:30"));
  }

  void setPinConfirmsOnTheUiThreadAndReadsBack() {
    Machine m;
    QVERIFY(m.ready());
    BluetoothValues shared;
    CBluetoothDlg d(m.context, porttest::kPrinter, shared);
    d.show();
    const qtui::ControlMap& c = d.controls();
    c.get<QComboBox>(1085)->setCurrentIndex(1);
    c.get<QCheckBox>(1106)->setChecked(true);
    c.get<QLineEdit>(1086)->setText("Ab12");
    bool onUiThread = false, usable = false, busy = false;
    // The hook replaces the confirmation dialog's own run. It types the PIN again, presses button
    // 1 to confirm, and returns the dialog's result to the exchange.
    d.runConfirmation = [&](CPinConfDlg& confirm) {
      confirm.show();
      // Asked while the exchange waits off the UI thread behind the
      // disabled dialog, and answered on the UI thread.
      busy = !d.isEnabled();
      onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
      usable = confirm.isEnabled() && confirm.field()->isEnabled();
      // QCOMPARE expands to a plain `return;` on failure, which cannot compile inside a lambda
      // that returns a result, so it is wrapped in an inner void lambda.
      [&] { QCOMPARE(confirm.field()->echoMode(), QLineEdit::Password); }();
      qtui::saveScreen(confirm, "utility-pin-confirm-dialog");
      QTest::keyClicks(confirm.field(), "Ab12");
      QTest::mouseClick(confirm.controls().get<QPushButton>(1), Qt::LeftButton);
      return confirm.result();
    };
    QTest::mouseClick(c.get<QPushButton>(1088), Qt::LeftButton);
    QVERIFY(busy && onUiThread);
    QVERIFY(usable);
    QCOMPARE(m.shown(), std::vector<int>{3150});
    // PIN mode entry 1 with the encryption box checked is sent as mode 2, the same value that Get
    // maps back to a checked box.
    QCOMPARE(int(m.printer().bluetooth.pinMode), 2);
    QCOMPARE(m.printer().bluetooth.pin, std::string("Ab12"));
    QVERIFY(d.isEnabled());
  }

  void refusedBluetoothValuesSendNothing_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("typedAgain");  // empty: cancelled
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("confirmationRuns");
    // Only PIN mismatches and cancellation reach the confirmation dialog; a PIN or name that
    // breaks the length or character rules is refused before it. A cancelled confirmation shows no
    // message at all.
    QTest::newRow("PIN typed differently") << 1088 << "1234" << "1243" << "" << 3002 << true;
    QTest::newRow("PIN confirmation cancelled") << 1088 << "1234" << "" << "" << 0 << true;
    // Sixteen characters is the longest PIN accepted, and thirty the longest name, as the next
    // test shows.
    QTest::newRow("17-character PIN") << 1088 << "12345678901234567" << "" << "" << 3000 << false;
    QTest::newRow("PIN with a minus") << 1088 << "12-34" << "" << "" << 3001 << false;
    QTest::newRow("31-character name") << 1092 << "" << "" << QString(31, 'n') << 3010 << false;
    QTest::newRow("name with a tab") << 1092 << "" << "" << "a\tb" << 3011 << false;
  }
  void refusedBluetoothValuesSendNothing() {
    QFETCH(int, command);
    QFETCH(QString, pin);
    QFETCH(QString, typedAgain);
    QFETCH(QString, name);
    QFETCH(int, message);
    QFETCH(bool, confirmationRuns);
    Machine m;
    QVERIFY(m.ready());
    const emulator::PrinterState before = m.printer();
    BluetoothValues shared;
    CBluetoothDlg d(m.context, porttest::kPrinter, shared);
    d.show();
    const qtui::ControlMap& c = d.controls();
    c.get<QComboBox>(1085)->setCurrentIndex(1);
    c.get<QLineEdit>(1086)->setText(pin);
    c.get<QLineEdit>(1107)->setText(name);
    bool ran = false;
    d.runConfirmation = [&](CPinConfDlg& confirm) {
      ran = true;
      confirm.show();
      if (typedAgain.isEmpty()) {
        QTest::mouseClick(confirm.controls().get<QPushButton>(2), Qt::LeftButton);
        [&] { QCOMPARE(confirm.result(), int(CPinConfDlg::kResultCancel)); }();
      } else {
        QTest::keyClicks(confirm.field(), typedAgain);
        QTest::mouseClick(confirm.controls().get<QPushButton>(1), Qt::LeftButton);
        [&] { QCOMPARE(confirm.result(), int(CPinConfDlg::kResultDiffers)); }();
      }
      return confirm.result();
    };
    QTest::mouseClick(c.get<QPushButton>(command), Qt::LeftButton);
    QCOMPARE(ran, confirmationRuns);
    QCOMPARE(m.shown(), message ? std::vector<int>{message} : std::vector<int>{});
    // The message about a minus in the PIN is shown without an icon.
    if (message == 3001) QCOMPARE(m.boxes.shown().front().icon, platform::MessageIcon::None);
    const emulator::PrinterState after = m.printer();
    // Comparing with the state captured before the click shows that no refused value reached the
    // printer.
    QCOMPARE(int(after.bluetooth.pinMode), int(before.bluetooth.pinMode));
    QCOMPARE(after.bluetooth.pin, before.bluetooth.pin);
    QCOMPARE(after.bluetooth.deviceName, before.bluetooth.deviceName);
  }

  void deviceNameOfThirtyIsSetAndAnEmptyOneIsAFailedGet() {
    Machine m;
    QVERIFY(m.ready());
    BluetoothValues shared;
    CBluetoothDlg d(m.context, porttest::kPrinter, shared);
    d.show();
    auto* name = d.controls().get<QLineEdit>(1107);
    const QString thirty = QStringLiteral("Tessel label printer in aisle7");
    QCOMPARE(thirty.size(), 30);
    name->setText(thirty);
    QTest::mouseClick(d.controls().get<QPushButton>(1092), Qt::LeftButton);
    // Thirty characters is the name limit, so this name is sent unchanged.
    QCOMPARE(m.printer().bluetooth.deviceName, thirty.toStdString());

    // Discovery off is sent as 0 and confirmed by a 0 read back.
    d.controls().get<QComboBox>(1082)->setCurrentIndex(1);
    QTest::mouseClick(d.controls().get<QPushButton>(1094), Qt::LeftButton);
    QVERIFY(!m.printer().bluetooth.discoverable);

    m.restartPrinterWith([](emulator::PrinterState& s) { s.bluetooth.deviceName.clear(); });
    // An empty name read from the printer counts as a failed Get: the field is emptied and message
    // 3090 is shown with an error icon.
    QTest::mouseClick(d.controls().get<QPushButton>(1091), Qt::LeftButton);
    QCOMPARE(name->text(), QString());
    // Two successful sets showed 3150 each before the failed Get showed 3090.
    QCOMPARE(m.shown(), (std::vector<int>{3150, 3150, 3090}));
    QCOMPARE(m.boxes.shown().back().icon, platform::MessageIcon::Error);

    // Escape acts as OK.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QVERIFY(!shared.discovery);
    QCOMPARE(shared.deviceName, std::string());
  }

  void pinConfirmationResults() {
    Machine m;
    QVERIFY(m.ready());
    struct Row {
      const char* typed;
      int button;
      int result;
    } rows[] = {{"Ab12", 1, CPinConfDlg::kResultMatch},
                {"ab12", 1, CPinConfDlg::kResultDiffers},
                {"Ab12", 2, CPinConfDlg::kResultCancel}};
    for (const Row& r : rows) {
      CPinConfDlg d(m.context, "Ab12");
      d.show();
      QTest::keyClicks(d.field(), r.typed);
      QTest::mouseClick(d.controls().get<QPushButton>(r.button), Qt::LeftButton);
      QCOMPARE(d.result(), r.result);
    }
    // Only the differing row shows message 3002; a match or a cancel shows nothing.
    QCOMPARE(m.shown(), std::vector<int>{3002});
  }

  void noTextIsClipped() {
    Machine m;
    QVERIFY(m.ready());
    CAdjustmentDlg a(m.context, porttest::kPrinter);
    a.show();
    QCOMPARE(qtui::clippedTexts(a), QStringList());
    BluetoothValues shared;
    // An address is given so that its label is measured with a full-length text.
    shared.address = "02:54:73:73:07:30";
    CBluetoothDlg b(m.context, porttest::kPrinter, shared);
    b.show();
    QCOMPARE(qtui::clippedTexts(b), QStringList());
    // A one-character PIN is enough here, because only the dialog's fixed texts are checked for
    // clipping.
    CPinConfDlg p(m.context, "1");
    p.show();
    QCOMPARE(qtui::clippedTexts(p), QStringList());
  }
};

QTEST_MAIN(SubDialogsTest)
#include "sub_dialogs_test.moc"
