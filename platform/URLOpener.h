#pragma once

#include <QUrl>

#include <memory>

namespace orv {

// Opens web pages and mail drafts in the user's own applications (browser, mail program).
class URLOpener {
 public:
  virtual ~URLOpener() = default;

  // Hands `url` to the desktop; nothing is reported back.
  virtual void open(const QUrl& url) = 0;
};

// The desktop's opener (QDesktopServices). Without a graphical application object it ignores every request.
std::shared_ptr<URLOpener> makeDesktopURLOpener();

}  // namespace orv
