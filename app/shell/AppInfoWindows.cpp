#include "app/shell/AppInfoWindows.h"

#include "app/design/BrandPalette.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace orv {

AppInfoWindows::AppInfoWindows(std::function<AboutOrvaneContent()> content, std::shared_ptr<URLOpener> opener,
                               QObject* parent)
    : QObject(parent), content_(std::move(content)), opener_(std::move(opener)) {}

AppInfoWindows::~AppInfoWindows() = default;

void AppInfoWindows::showAbout() {
  if (aboutWindow_ && aboutWindow_->isVisible()) {
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
    return;
  }
  const AboutOrvaneContent content = content_();
  auto window = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window->setObjectName(QStringLiteral("orv.auxiliary.window"));
  window->setWindowTitle(content.windowTitle);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // The brand's dark palette whatever the desktop's, so the bordered buttons read on the dark card.
  QPalette palette = brandPalette();
  palette.setColor(QPalette::Window, BrandPalette::ink);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AboutOrvaneView(content, opener_, window.get()));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  window->adjustSize();
  // Closed by Escape, as any dialog is; a plain window has no such key of its own.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, window.get(), &QWidget::close);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->show();
  window->raise();
  window->activateWindow();
  // The earlier window was closed; it is dropped now.
  aboutWindow_ = std::move(window);
}

}  // namespace orv
