#include "platform/URLOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

bool isWebOrMailAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

// The file manager is handed only a real folder of this user: no link that could lead it elsewhere.
// Trailing separators are dropped first, since the system follows a link named with one.
std::optional<std::filesystem::path> ownFolder(std::filesystem::path folder) {
  while (!folder.has_filename() && folder != folder.root_path()) folder = folder.parent_path();
  if (!folder.is_absolute()) return std::nullopt;
  if (std::any_of(folder.begin(), folder.end(), [](const std::filesystem::path& part) { return part == ".."; })) {
    return std::nullopt;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::nullopt;
  }
  return folder;
}

void openOnDesktop(const QUrl& url) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QDesktopServices::openUrl(url);
}

class DesktopURLOpener final : public URLOpener {
 public:
  explicit DesktopURLOpener(std::function<void(const QUrl&)> desktop) : desktop_(std::move(desktop)) {}

  void open(const QUrl& url) override {
    // Only absolute web and mail addresses leave the application; a file or custom scheme never does.
    if (isWebOrMailAddress(url)) desktop_(url);
  }

  void openFolder(const std::filesystem::path& folder) override {
    if (const auto checked = ownFolder(folder))
      desktop_(QUrl::fromLocalFile(QString::fromStdString(checked->string())));
  }

 private:
  std::function<void(const QUrl&)> desktop_;
};

}  // namespace

std::shared_ptr<URLOpener> makeDesktopURLOpener(std::function<void(const QUrl&)> desktop) {
  return std::make_shared<DesktopURLOpener>(desktop ? std::move(desktop) : openOnDesktop);
}

}  // namespace orv
