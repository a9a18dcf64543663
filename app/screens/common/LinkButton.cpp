/*
 * Wraps a bordered LabelButton in a margin-free widget whose click asks the shared URL opener to
 * open the stored URL.
 */
#include "app/screens/common/LinkButton.h"

#include "app/design/LabelButton.h"

#include <QHBoxLayout>

#include <utility>

namespace orv {

LinkButton::LinkButton(const QString& title, const QString& systemImage, QUrl url, std::shared_ptr<URLOpener> opener,
                       QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new LabelButton(title, {.systemImage = systemImage, .style = LabelButtonStyle::bordered}, this);
  // The name ends in the lowercased title, so "Docs" gives orv-about-link-docs.
  button_->setObjectName(QStringLiteral("orv-about-link-") + title.toLower());
  describe(button_, title);
  layout->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, [url = std::move(url), opener = std::move(opener)] {
    // The lambda holds the URL and opener itself; a null opener makes the click do nothing.
    if (opener) opener->open(url);
  });
}

void LinkButton::describe(QAbstractButton* button, const QString& title) {
  button->setAccessibleName(title);
  button->setAccessibleDescription(QStringLiteral("Opens ") + title);
  button->setToolTip(QStringLiteral("Open ") + title);
}

}  // namespace orv
