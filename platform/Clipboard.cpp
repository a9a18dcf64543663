#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orv {

namespace {

// The hint the desktop's clipboard managers read to leave an entry out of their history.
constexpr const char* passwordManagerHintType = "x-kde-passwordManagerHint";

class SystemClipboard final : public Clipboard {
 public:
  void replaceText(const QString& text, bool sensitive = false) override {
    // Looked up on every use: the application object may be made after this wrapper.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (!sensitive) {
      clipboard->setText(text, QClipboard::Clipboard);
      return;
    }
    auto* content = new QMimeData;
    content->setText(text);
    content->setData(QString::fromLatin1(passwordManagerHintType), QByteArrayLiteral("secret"));
    // The clipboard takes ownership.
    clipboard->setMimeData(content, QClipboard::Clipboard);
  }

  std::optional<QString> readText() const override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    const QMimeData* content = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!content || !content->hasText()) return std::nullopt;
    return content->text();
  }
};

}  // namespace

std::unique_ptr<Clipboard> makeSystemClipboard() { return std::make_unique<SystemClipboard>(); }

}  // namespace orv
