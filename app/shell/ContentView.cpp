/*
 * The main window's root view shows the model's status message, centered over the window
 * background. A ModelObserver, parented to the view, calls render on each model change. render
 * also runs once at construction, so the label is filled before any change arrives.
 */
#include "app/shell/ContentView.h"

#include "app/model/AppModel.h"
#include "app/model/ModelObserver.h"
#include "app/shell/BrandPalette.h"
#include "app/shell/ORVWindowBackground.h"
#include "app/shell/StyledLabel.h"
#include "app/shell/TextStyle.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orv {

ContentView::ContentView(AppModel& model, std::function<void()> startupTask, QWidget* parent)
    : QWidget(parent), model_(model), startupTask_(std::move(startupTask)) {
  setObjectName(QStringLiteral("orv-content-root"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* background = new ORVWindowBackground(this);
  layout->addWidget(background);
  auto* column = new QVBoxLayout(background);
  column->setContentsMargins(28, 28, 28, 28);
  column->addStretch();
  // `status_` must exist before the observer and the first render, both of which use it.
  status_ = styledLabel(QString(), textFont(TextStyle::callout), BrandPalette::textSecondary, background);
  status_->setObjectName(QStringLiteral("orv-content-status"));
  status_->setAlignment(Qt::AlignCenter);
  column->addWidget(status_);
  column->addStretch();
  new ModelObserver(model_, this, [this] { render(); });
  render();
}

void ContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs on every show, not just the first, so the task must tolerate being called again.
  if (startupTask_) startupTask_();
}

void ContentView::render() {
  const QString status = QString::fromStdString(model_.statusMessage());
  // Skips setText when the text is unchanged, so a model change that leaves the status the same
  // does not update the label.
  if (status_->text() != status) status_->setText(status);
}

}  // namespace orv
