/*
 * Holds free helpers for the Qt layer. They check for a display, load Qt's own translations for
 * the resource language, key out the background of pictures, save screenshots of widgets, and list
 * visible texts that do not fit their widgets. The helpers share no state, and each one takes the
 * application, image or widget it works on.
 */
#include "qtui/toolkit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>

#include "platform/environment.h"

namespace tessel::qtui {

bool displayAvailable() {
  // Either variable counts only when it is set and non-empty.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const auto v = platform::environmentVariable(name); v && !v->empty()) return true;
  return false;
}

bool installToolkitTranslations(QCoreApplication& app, int languageId) {
  // Language identifiers of the resource libraries and their locales.
  QString locale;
  switch (languageId) {
    case 2052: locale = QStringLiteral("zh_CN"); break;
    case 1028: locale = QStringLiteral("zh_TW"); break;
    case 1041: locale = QStringLiteral("ja"); break;
    // Any other language id, such as 9999 in the tests, installs nothing and reports false.
    default: return false;
  }
  // The application parents the translator, so it stays alive while installed; on a failed load it
  // is deleted at once.
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QPixmap transparentPixmap(const QImage& image) {
  if (image.isNull()) return {};
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // The top-left pixel is the key colour, and only exact ARGB matches become fully transparent;
  // converting to ARGB32 first gives an alpha channel and lets each scan line be read as QRgb.
  const QRgb key = argb.pixel(0, 0);
  for (int y = 0; y < argb.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (row[x] == key) row[x] = qRgba(0, 0, 0, 0);
  }
  return QPixmap::fromImage(argb);
}

QString saveScreen(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("TESSEL_SCREENS_DIR");
  // Screens are saved only when TESSEL_SCREENS_DIR is set and can be created; otherwise the result
  // is an empty string, as it is after a failed save.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  const QPixmap shot = widget.grab();
  const QString path =
      QDir(folder).filePath(QStringLiteral("%1@%2x.png").arg(name).arg(qRound(shot.devicePixelRatio())));
  return shot.save(path, "PNG") ? path : QString();
}

QStringList clippedTexts(const QWidget& window) {
  QStringList clipped;
  auto note = [&](const QString& text, int wanted, int had) {
    clipped << QStringLiteral("%1 (%2 in %3)").arg(text).arg(wanted).arg(had);
  };
  for (const QLabel* l : window.findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    // A wrapping label is too small when the height it needs at its current width is more than it
    // has; other labels compare their widths.
    if (l->wordWrap()) {
      if (l->heightForWidth(l->width()) > l->height()) note(l->text(), l->heightForWidth(l->width()), l->height());
    } else if (l->sizeHint().width() > l->width()) {
      note(l->text(), l->sizeHint().width(), l->width());
    }
  }
  for (const QCheckBox* c : window.findChildren<QCheckBox*>())
    if (c->isVisible() && c->sizeHint().width() > c->width()) note(c->text(), c->sizeHint().width(), c->width());
  for (const QPushButton* b : window.findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    // Every '&' is removed before measuring, so "&OK" is measured as "OK", and 4 pixels are added
    // as a margin.
    const int wanted = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 4;
    if (wanted > b->width()) note(b->text(), wanted, b->width());
  }
  return clipped;
}

}  // namespace tessel::qtui
