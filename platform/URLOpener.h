#pragma once

#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

namespace orv {

// Opens web pages and mail drafts in the user's own applications (browser, mail program), and folders of
// this user in the desktop's file manager.
class URLOpener {
 public:
  virtual ~URLOpener() = default;

  // Hands a web or mail address to the desktop; any other address is dropped. Nothing is reported back.
  virtual void open(const QUrl& url) = 0;

  // Shows `folder` in the desktop's file manager when it is an existing folder of this user: an absolute
  // path without "..", a directory itself (not a symbolic link to one), owned by this user. Anything else
  // is dropped; nothing is reported back.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
};

// The desktop's opener. What passes its checks goes to `desktop`; by default QDesktopServices, which
// ignores every request without a graphical application object.
std::shared_ptr<URLOpener> makeDesktopURLOpener(std::function<void(const QUrl&)> desktop = {});

}  // namespace orv
