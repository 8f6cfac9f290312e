// The shared Qt layer: dialogs from templates, message boxes, Qt's own
// translations, transparent pictures and screens.
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <stdexcept>

#include "qtui/busy_call.h"
#include "qtui/dialog_template.h"
#include "qtui/qt_message_boxes.h"
#include "qtui/spin_arrows.h"
#include "qtui/toolkit.h"

using namespace tessel;
using namespace tessel::qtui;

// The slots run in the order they are declared, and one of them installs a translator that stays
// in the application for the rest of the run.
class QtuiTest : public QObject {
  Q_OBJECT

 private:
  // A 200 by 100 dialog in template units: a label with a mnemonic in front of edit 10, spin 11
  // covering the edit's right end (102 + 10 = 70 + 42), a label tall enough for two lines, a
  // hidden button, and the OK and Cancel buttons 1 and 2.
  static DialogLayout sample() {
    DialogLayout dialogLayout{QStringLiteral("样例"), QSize(200, 100), QStringLiteral("宋体"), 9, {}};
    // The returned reference points into the vector and is only good until the next push_back, so
    // flags are set on it before add is called again.
    auto add = [&](int id, ControlKind kind, QRect r, QString text = {}) -> ControlLayout& {
      ControlLayout c;
      c.id = id;
      c.kind = kind;
      c.rect = r;
      c.text = std::move(text);
      dialogLayout.controls.push_back(c);
      return dialogLayout.controls.back();
    };
    add(kNoId, ControlKind::Text, QRect(7, 7, 60, 8), QStringLiteral("宽度（&W）："));
    add(10, ControlKind::Edit, QRect(70, 5, 42, 14));
    auto& spin = add(11, ControlKind::Spin, QRect(102, 5, 10, 14));
    spin.spinAtBuddy = spin.spinArrowKeys = true;
    add(12, ControlKind::Text, QRect(7, 30, 100, 24), QStringLiteral("两行以上的说明文字会换行显示。"));
    add(13, ControlKind::Button, QRect(7, 60, 50, 14), QStringLiteral("隐藏")).hidden = true;
    add(1, ControlKind::DefaultButton, QRect(90, 80, 50, 14), QStringLiteral("确定"));
    add(2, ControlKind::Button, QRect(145, 80, 50, 14), QStringLiteral("取消"));
    return dialogLayout;
  }

  // Clicks the button with this role on the next modal box.
  static void answerNextBox(QMessageBox::StandardButton button, QString* seenText = nullptr) {
    // A zero-delay timer fires inside the modal box's own event loop, after show() has started
    // blocking.
    QTimer::singleShot(0, [=] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      if (seenText) *seenText = box->button(button)->text();
      box->button(button)->click();
    });
  }

 private Q_SLOTS:
  void dialogUnitsFollowTheFont() {
    const QFont font = dialogFont(QStringLiteral("宋体"), 9);
    const DialogBase base = dialogBase(font);
    QVERIFY(base.x > 0 && base.y > 0);
    // Four horizontal and eight vertical template units come to exactly one base width and one
    // base height.
    QCOMPARE(base.toPixels(QRect(4, 8, 4, 8)), QRect(base.x, base.y, base.x, base.y));
    // A bigger font gives a bigger dialog.
    const DialogBase big = dialogBase(dialogFont(QStringLiteral("宋体"), 18));
    QVERIFY(big.x > base.x && big.y > base.y);
  }

  void templateBuildsControlsByIdWithBuddiesAndSpin() {
    QDialog dialog;
    const ControlMap map = buildDialog(dialog, sample());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("样例"));
    QCOMPARE(dialog.size(), map.base().toPixels(QRect(0, 0, 200, 100)).size());
    auto* edit = map.get<QLineEdit>(10);
    auto* spin = map.get<SpinArrows>(11);
    QVERIFY(edit && spin);
    QCOMPARE(spin->buddy(), edit);
    // The arrows take the right end of their field.
    QCOMPARE(spin->geometry().right(), map.base().toPixels(QRect(70, 5, 42, 14)).right());
    QCOMPARE(edit->geometry().right() + 1, spin->geometry().left());
    // The mnemonic text leads to the field; the wide text wraps.
    const auto labels = dialog.findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == edit; }));
    QVERIFY(map.get<QLabel>(12)->wordWrap());
    QVERIFY(map.widget(13)->isHidden());
    QVERIFY(map.get<QPushButton>(1)->isDefault());

    int steps = 0;
    QObject::connect(spin, &SpinArrows::stepped, [&](int d) { steps += d; });
    dialog.show();
    QTest::mouseClick(spin->upButton(), Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    // One up click (+1) and two Down keys (-2) add up to -1, which shows the key filter is active.
    QCOMPARE(steps, -1);

    // exec() blocks, so the click is queued to run inside the dialog's loop; Cancel (2) rejects
    // and the default button (1) accepts.
    QTimer::singleShot(0, [&] { map.get<QPushButton>(2)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QTimer::singleShot(0, [&] { map.get<QPushButton>(1)->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
  }

  void messageBoxesAnswerInTheResourcesLanguage() {
    // 2052 is one of the mapped ids, and 9999 is not mapped.
    QVERIFY(installToolkitTranslations(*QCoreApplication::instance(), 2052));
    QVERIFY(!installToolkitTranslations(*QCoreApplication::instance(), 9999));
    QtMessageBoxes boxes;
    QString noText;
    answerNextBox(QMessageBox::No, &noText);
    QCOMPARE(boxes.show({"继续吗？", "标题", platform::MessageIcon::Question, platform::MessageButtons::YesNo}),
             platform::MessageAnswer::No);
    // The No button's text comes from the Qt translation installed above, not from the
    // application.
    QVERIFY2(noText.contains(QStringLiteral("否")), qPrintable(noText));
    answerNextBox(QMessageBox::Ok);
    QCOMPARE(boxes.show({"完成", "标题", platform::MessageIcon::Information, platform::MessageButtons::Ok}),
             platform::MessageAnswer::Ok);
  }

  void busyWorkRunsOffTheWindowWithItsMessageBoxesOnTheUiThread() {
    QDialog window;
    window.show();
    QtMessageBoxes boxes(&window);
    std::atomic<bool> disabledMeanwhile{false};
    QThread* workerThread = nullptr;
    // The box appears once the worker asks; answer it when it is there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        poll.stop();
        box->button(QMessageBox::Yes)->click();
      }
    });
    poll.start(5);
    const int result = runBusy(&window, [&] {
      workerThread = QThread::currentThread();
      // The flag is atomic because the worker thread writes it and the test thread reads it.
      disabledMeanwhile = !window.isEnabled();
      const auto answer =
          boxes.show({"Reset?", "Title", platform::MessageIcon::Warning, platform::MessageButtons::YesNo});
      return answer == platform::MessageAnswer::Yes ? 7 : 0;
    });
    QCOMPARE(result, 7);
    QVERIFY(disabledMeanwhile);
    QVERIFY(workerThread != QThread::currentThread());
    QVERIFY(window.isEnabled());
    // A failing exchange reaches the caller and leaves the window usable.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runBusy(&window, [] { throw std::runtime_error("port gone"); }));
    QVERIFY(window.isEnabled());
  }

  void topLeftColourIsTransparentAndScreensAreSaved() {
    QImage image(4, 2, QImage::Format_RGB888);
    image.fill(Qt::white);
    // The image is white with one black pixel, so every white pixel, including (0,0) and (3,1),
    // becomes transparent and only the black pixel stays opaque.
    image.setPixelColor(2, 1, Qt::black);
    const QImage out = transparentPixmap(image).toImage();
    QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(out.pixel(3, 1)), 0);
    QCOMPARE(out.pixelColor(2, 1), QColor(Qt::black));

    QDialog dialog;
    buildDialog(dialog, sample());
    dialog.show();
    // saveScreen runs before the skip so that the call is exercised even when no folder is set, in
    // which case it returns an empty path.
    const QString path = saveScreen(dialog, QStringLiteral("qtui-sample"));
    if (qEnvironmentVariableIsEmpty("TESSEL_SCREENS_DIR")) QSKIP("no screens folder");
    QVERIFY(QFileInfo(path).size() > 0);
    QVERIFY(path.endsWith(QStringLiteral("@%1x.png").arg(qRound(dialog.devicePixelRatioF()))));
  }
};

QTEST_MAIN(QtuiTest)
#include "qtui_test.moc"
