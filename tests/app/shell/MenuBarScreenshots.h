#pragma once

// The tray's screenshots in the three appearances it must stay legible in: the desktop's light and
// dark palettes, and the application's forced dark.
#include "app/design/AppAppearance.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace orv::test {

inline QPalette desktopPalette(bool dark) {
  const QColor window = dark ? QColor(0x2d, 0x2d, 0x2d) : QColor(0xef, 0xef, 0xef);
  const QColor text = dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x10, 0x10, 0x10);
  QPalette palette(window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xff, 0xff, 0xff));
  palette.setColor(QPalette::Button, dark ? QColor(0x3a, 0x3a, 0x3a) : QColor(0xe6, 0xe6, 0xe6));
  return palette;
}

// Saves <name>-light, <name>-dark and <name>-forced-dark, and leaves the appearance as it was.
inline void saveScreenshotsInEveryAppearance(QWidget& widget, const QString& name) {
  const QPalette before = QApplication::palette();
  for (const bool dark : {false, true}) {
    QApplication::setPalette(desktopPalette(dark));
    saveScreenshot(widget, name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
  }
  QApplication::setPalette(before);
  const bool forced = AppAppearance::isForcedDark();
  AppAppearance::apply(true);
  saveScreenshot(widget, name + QStringLiteral("-forced-dark"));
  AppAppearance::apply(forced);
  QApplication::setPalette(before);
}

}  // namespace orv::test
