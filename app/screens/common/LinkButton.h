#pragma once

#include "platform/URLOpener.h"

#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace orv {

// A bordered button with a symbol that opens its page in the browser.
class LinkButton final : public QWidget {
  Q_OBJECT

 public:
  LinkButton(const QString& title, const QString& systemImage, QUrl url, std::shared_ptr<URLOpener> opener,
             QWidget* parent = nullptr);
  QPushButton* button() const { return button_; }

  // The names a link button carries: its title, the hint "Opens <title>" and the tool tip "Open <title>".
  static void describe(QAbstractButton* button, const QString& title);

 private:
  QPushButton* button_;
};

}  // namespace orv
