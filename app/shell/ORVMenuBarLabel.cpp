/*
 * Gives the tray icon the brand image once, at construction, then keeps its tool tip in step with
 * the model. `makeState` builds a menu-bar state from the model, and `apply` writes the tool tip
 * only when that field is reported changed.
 */
#include "app/shell/ORVMenuBarLabel.h"

#include "app/design/BrandAsset.h"
#include "app/design/ShellText.h"
#include "app/model/ServiceFace.h"

#include <QPixmap>
#include <QSystemTrayIcon>

namespace orv {

ORVMenuBarLabel::ORVMenuBarLabel(ServiceFace& model, QSystemTrayIcon& icon, QObject* parent)
    : QObject(parent), model_(model), icon_(icon) {
  icon_.setIcon(ORVMenuBarLabel::icon());
  followModel(model_, this);
}

QString ORVMenuBarLabel::toolTip() const { return qtext(state().toolTip); }

QIcon ORVMenuBarLabel::icon() {
  // If the brand asset cannot be loaded, the result is a null icon rather than an error.
  if (auto image = BrandAsset::image(QStringLiteral("orvane-shield-512"))) return QIcon(QPixmap::fromImage(*image));
  return QIcon();
}

void ORVMenuBarLabel::show() {
  icon_.show();
  // Emitted after the icon is shown, on every call, not only the first.
  emit appeared();
}

ORVMenuBarState ORVMenuBarLabel::makeState() const {
  return ORVMenuBarState::make(ORVMenuBarState::Inputs::read(model_));
}

void ORVMenuBarLabel::apply(const ORVMenuBarState& state) {
  if (changed(&ORVMenuBarState::toolTip)) icon_.setToolTip(qtext(state.toolTip));
}

}  // namespace orv
