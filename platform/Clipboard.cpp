#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orv {

namespace {

class SystemClipboard final : public Clipboard {
 public:
  void replaceText(const QString& text) override {
    // Looked up on every use: the application object may be made after this wrapper.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
  }
};

}  // namespace

std::unique_ptr<Clipboard> makeSystemClipboard() { return std::make_unique<SystemClipboard>(); }

}  // namespace orv
