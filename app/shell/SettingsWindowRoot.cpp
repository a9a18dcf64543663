#include "app/shell/SettingsWindowRoot.h"

#include "app/shell/AppAppearance.h"
#include "app/shell/SettingsView.h"
#include "platform/Preferences.h"

#include <QVBoxLayout>

#include <utility>

namespace orv {

SettingsWindowRoot::SettingsWindowRoot(Preferences& preferences, std::function<void(bool)> applyAppearance,
                                       QWidget* parent)
    : QWidget(parent), preferences_(preferences), applyAppearance_(std::move(applyAppearance)) {
  setObjectName(QStringLiteral("orv-settings-root"));
  setMinimumSize(540, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new SettingsView(preferences_, this);
  layout->addWidget(view_);
  connect(view_, &SettingsView::forceDarkAppearanceChanged, this, [this](bool on) { applyAppearance_(on); });
}

bool SettingsWindowRoot::forceDarkAppearance() const { return preferences_.boolValue(AppAppearance::forceDarkKey); }

void SettingsWindowRoot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyAppearance_(forceDarkAppearance());
}

}  // namespace orv
