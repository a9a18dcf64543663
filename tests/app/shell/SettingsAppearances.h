#pragma once

// The three appearances the settings window must read in: the desktop's light palette, a desktop dark
// palette, and the application's forced dark.
#include "app/design/AppAppearance.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <utility>
#include <vector>

namespace orv::test {

enum class SettingsAppearance { light, dark, forcedDark };

// A desktop theme's dark palette, as a dark system setting gives the application.
inline QPalette desktopDarkPalette() {
  QPalette palette(QColor(0x3a, 0x3a, 0x3c), QColor(0x26, 0x26, 0x28));
  palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
  palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
  palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
  palette.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1e));
  palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd0));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  return palette;
}

inline void useAppearance(SettingsAppearance appearance) {
  AppAppearance::apply(appearance == SettingsAppearance::forcedDark);
  if (appearance == SettingsAppearance::light) QApplication::setPalette(QApplication::style()->standardPalette());
  if (appearance == SettingsAppearance::dark) QApplication::setPalette(desktopDarkPalette());
}

// Saves `widget` as <name>-light, <name>-dark and <name>-forced-dark, and leaves the light palette on.
inline void shootInEveryAppearance(QWidget& widget, const QString& name) {
  const std::vector<std::pair<SettingsAppearance, QString>> appearances = {
      {SettingsAppearance::light, QStringLiteral("-light")},
      {SettingsAppearance::dark, QStringLiteral("-dark")},
      {SettingsAppearance::forcedDark, QStringLiteral("-forced-dark")}};
  for (const auto& [appearance, suffix] : appearances) {
    useAppearance(appearance);
    saveScreenshot(widget, name + suffix);
  }
  useAppearance(SettingsAppearance::light);
}

}  // namespace orv::test
