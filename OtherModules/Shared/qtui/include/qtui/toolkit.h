// The toolkit around the dialogs: Qt's own texts in the resources'
// language, pictures with a transparent colour, and screens for review.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QCoreApplication;
class QWidget;

namespace tessel::qtui {

// True when a display is there to show dialogs on.
bool displayAvailable();

// Loads Qt's translations of its standard dialogs and buttons for a
// language identifier (2052: simplified Chinese); false when none exists.
bool installToolkitTranslations(QCoreApplication& app, int languageId);

// The picture with every pixel of its top-left pixel's colour transparent.
QPixmap transparentPixmap(const QImage& image);

// Saves what the widget shows as a PNG named NAME@Nx.png (N the device
// pixel ratio) in the folder named by TESSEL_SCREENS_DIR; the path, or
// empty when the variable is not set or the save failed.
QString saveScreen(QWidget& widget, const QString& name);

// The texts a window cannot show whole: a one-line label or a check box
// that wants more width than it has, a wrapped label more height, a button
// narrower than its text. Each as "text (wanted in had)"; for review and
// the dialogs' tests at every scale factor.
QStringList clippedTexts(const QWidget& window);

}  // namespace tessel::qtui
