#include "app/screens/advanced/AdvancedScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/ShellText.h"
#include "app/screens/common/EmptyState.h"

#include <QVBoxLayout>

namespace orv {

AdvancedScreen::AdvancedScreen(QWidget* parent) : ScreenScaffold(kMaxWidth, parent) {
  using namespace AdvancedScreenText;
  setObjectName(QStringLiteral("orv-advanced-screen"));
  contentLayout()->addWidget(new EmptyState(qtext(title), QString(), qtext(symbol), BrandPalette::pewter, column()));
}

}  // namespace orv
