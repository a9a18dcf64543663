#include "platform/URLOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace orv {

namespace {

class DesktopURLOpener final : public URLOpener {
 public:
  void open(const QUrl& url) override {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Only absolute web and mail addresses leave the application; a file or custom scheme never does.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("mailto")) {
      return;
    }
    QDesktopServices::openUrl(url);
  }
};

}  // namespace

std::shared_ptr<URLOpener> makeDesktopURLOpener() { return std::make_shared<DesktopURLOpener>(); }

}  // namespace orv
