/*
 * Wraps the settings view in a window root that relays the General pane's appearance switch as
 * appearanceChanged and closes the window on Escape.
 */
#include "app/shell/SettingsWindowRoot.h"

#include "app/design/AppAppearance.h"
#include "platform/Preferences.h"

#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace orv {

SettingsWindowRoot::SettingsWindowRoot(SettingsView::Faces model, SettingsServices services, QWidget* parent)
    : QWidget(parent), preferences_(services.preferences) {
  setObjectName(QStringLiteral("orv-settings-root"));
  setMinimumSize(540, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new SettingsView(model, std::move(services), this);
  layout->addWidget(view_);
  connect(view_, &SettingsView::forceDarkAppearanceChanged, this, &SettingsWindowRoot::appearanceChanged);
  // Escape closes the window (which hides it) from wherever the focus is in it.
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  close->setContext(Qt::WindowShortcut);
  // Closing goes to the top-level window rather than this widget, so it works while the root is
  // embedded.
  connect(close, &QShortcut::activated, this, [this] { window()->close(); });
}

bool SettingsWindowRoot::forceDarkAppearance() const { return preferences_->boolValue(AppAppearance::forceDarkKey); }

void SettingsWindowRoot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The stored appearance is re-announced on every show, so a window reopened after hiding starts
  // from the preference.
  emit appearanceChanged(forceDarkAppearance());
}

}  // namespace orv
