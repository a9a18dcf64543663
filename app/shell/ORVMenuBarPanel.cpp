#include "app/shell/ORVMenuBarPanel.h"

#include "app/design/BrandPalette.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/ServiceFace.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

ORVMenuBarPanel::ORVMenuBarPanel(ServiceFace& model, const QList<QAction*>& actions, QWidget* parent)
    : QWidget(parent, Qt::Popup), model_(model) {
  setObjectName(QStringLiteral("orv-menubar-panel"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, BrandPalette::inkElevated);
  setPalette(palette);
  setAutoFillBackground(true);
  setMinimumWidth(300);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->addWidget(styledLabel(QString::fromStdString(model_.runtimeIdentity().appName), textFont(TextStyle::headline),
                                BrandPalette::textPrimary, this));
  status_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textSecondary, this);
  status_->setObjectName(QStringLiteral("orv-menubar-panel-status"));
  status_->setWordWrap(true);
  column->addWidget(status_);
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel steps aside for whatever the command opens.
    connect(button, &QToolButton::triggered, this, &QWidget::hide);
    column->addWidget(button);
  }
  followModel(model_, this);
}

void ORVMenuBarPanel::toggleAt(const QPoint& anchor) {
  if (isVisible()) {
    hide();
    return;
  }
  adjustSize();
  QPoint topLeft(anchor.x() - width() / 2, anchor.y());
  if (const QScreen* screen = QGuiApplication::screenAt(anchor)) {
    const QRect area = screen->availableGeometry();
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
  }
  move(topLeft);
  show();
}

void ORVMenuBarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_.refresh();
}

ORVMenuBarState ORVMenuBarPanel::makeState() const {
  return ORVMenuBarState::make(ORVMenuBarState::Inputs::read(model_));
}

void ORVMenuBarPanel::apply(const ORVMenuBarState& state) {
  if (changed(&ORVMenuBarState::status)) status_->setText(qtext(state.status));
}

}  // namespace orv
