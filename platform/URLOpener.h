#pragma once

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv {

// The running application that took an address, as far as the desktop can tell.
struct URLOpenTarget {
  // Its application identifier; empty when unknown.
  std::string identifier;
  int32_t processId = 0;
  // When it started; nothing when unknown.
  std::optional<std::chrono::system_clock::time_point> startTime;
};

// How an open went: whether the desktop reported the address taken without error, and which
// application took it when the desktop names one.
struct URLOpenOutcome {
  bool opened = false;
  std::optional<URLOpenTarget> target;
};

// Opens web pages and mail drafts in the user's own applications (browser, mail program), and folders of
// this user in the desktop's file manager.
class URLOpener {
 public:
  virtual ~URLOpener() = default;

  // Hands a web or mail address to the desktop; any other address is dropped. Nothing is reported back.
  virtual void open(const QUrl& url) = 0;

  // Opens like `open`, then calls `completion` (on any thread) with how it went. This one opens
  // plainly and reports nothing taken and no application: a desktop that cannot tell which
  // application took an address names none.
  virtual void openReportingTarget(const QUrl& url, std::function<void(const URLOpenOutcome&)> completion) {
    open(url);
    if (completion) completion(URLOpenOutcome{});
  }

  // Shows `folder` in the desktop's file manager when it is an existing folder of this user: an absolute
  // path without "..", a directory itself (not a symbolic link to one), owned by this user. Anything else
  // is dropped; nothing is reported back.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
};

// The desktop's opener. What passes its checks goes to `desktop`; by default QDesktopServices, which
// ignores every request without a graphical application object. Its `openReportingTarget` launches the
// user's default application for the address's scheme itself, on a worker thread, and names it: its
// desktop id without ".desktop", the launched process and that process's start.
std::shared_ptr<URLOpener> makeDesktopURLOpener(std::function<void(const QUrl&)> desktop = {});

}  // namespace orv
