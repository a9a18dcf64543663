#include "app/shell/ORVMenuBarLabel.h"

#include "app/design/BrandAsset.h"
#include "app/model/AppModel.h"
#include "app/model/ModelObserver.h"

#include <QPixmap>
#include <QSystemTrayIcon>

namespace orv {

ORVMenuBarLabel::ORVMenuBarLabel(AppModel& model, QSystemTrayIcon& icon, QObject* parent)
    : QObject(parent), model_(model), icon_(icon) {
  icon_.setIcon(ORVMenuBarLabel::icon());
  new ModelObserver(model_, this, [this] { render(); });
  render();
}

QString ORVMenuBarLabel::toolTip() const {
  return QString::fromStdString(model_.runtimeIdentity().appName) + QStringLiteral(" \u2014 ") +
         QString::fromStdString(model_.statusMessage());
}

QIcon ORVMenuBarLabel::icon() {
  if (auto image = BrandAsset::image(QStringLiteral("orvane-shield-512"))) return QIcon(QPixmap::fromImage(*image));
  return QIcon();
}

void ORVMenuBarLabel::show() {
  icon_.show();
  emit appeared();
}

void ORVMenuBarLabel::render() {
  const QString tip = toolTip();
  if (icon_.toolTip() != tip) icon_.setToolTip(tip);
}

}  // namespace orv
