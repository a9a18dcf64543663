#include "app/design/AppAppearance.h"

#include "app/design/BrandPalette.h"
#include "app/design/IndicatorOutlineStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace orv::AppAppearance {

namespace {

bool forcedDark = false;

// The desktop's style as the application started with it.
std::optional<QString>& systemStyleName() {
  static std::optional<QString> name;
  return name;
}

}  // namespace

void apply(bool forceDark) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (!systemStyleName()) {
    systemStyleName() = QApplication::style()->name();
    // The main window is dark in every appearance: its check boxes need the outline from the start.
    if (!forceDark) QApplication::setStyle(new IndicatorOutlineStyle(QStyleFactory::create(*systemStyleName())));
  }
  if (forceDark == forcedDark) return;
  forcedDark = forceDark;
  if (forceDark) {
    QApplication::setStyle(new IndicatorOutlineStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setPalette(brandPalette());
  } else {
    QApplication::setStyle(new IndicatorOutlineStyle(QStyleFactory::create(*systemStyleName())));
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
}

bool isForcedDark() { return forcedDark; }

}  // namespace orv::AppAppearance
