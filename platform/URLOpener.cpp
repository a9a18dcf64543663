#include "platform/URLOpener.h"

#include "platform/LoadedLibrary.h"
#include "platform/ProcessLookup.h"
#include "support/Environment.h"

#include <gio/gio.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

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

// The GLib calls this file makes. GIO is opened when the first address goes out this way, not linked:
// the application's start, which never needs it, does not load it. Every call is there or none is.
struct Gio {
  decltype(&g_app_info_get_default_for_uri_scheme) defaultForScheme = nullptr;
  decltype(&g_app_info_get_id) applicationId = nullptr;
  decltype(&g_app_info_launch_uris) launch = nullptr;
  decltype(&g_app_launch_context_new) newLaunchContext = nullptr;
  decltype(&g_app_launch_context_setenv) contextSetenv = nullptr;
  decltype(&g_app_launch_context_unsetenv) contextUnsetenv = nullptr;
  decltype(&g_signal_connect_data) connect = nullptr;
  decltype(&g_object_unref) unref = nullptr;
  decltype(&g_variant_lookup) lookup = nullptr;
  decltype(&g_clear_error) clearError = nullptr;
  // Why the calls are missing; empty when they are all there.
  std::string missing;
};

// Nothing when the libraries or a call are missing.
const Gio* gio() {
  static const Gio calls = [] {
    Gio bound;
    constexpr const char* glib = "libglib-2.0.so.0";
    constexpr const char* gobject = "libgobject-2.0.so.0";
    constexpr const char* gioLibrary = "libgio-2.0.so.0";
    platform::bindLoadedSymbol(bound.defaultForScheme, gioLibrary, "g_app_info_get_default_for_uri_scheme",
                               bound.missing);
    platform::bindLoadedSymbol(bound.applicationId, gioLibrary, "g_app_info_get_id", bound.missing);
    platform::bindLoadedSymbol(bound.launch, gioLibrary, "g_app_info_launch_uris", bound.missing);
    platform::bindLoadedSymbol(bound.newLaunchContext, gioLibrary, "g_app_launch_context_new", bound.missing);
    platform::bindLoadedSymbol(bound.contextSetenv, gioLibrary, "g_app_launch_context_setenv", bound.missing);
    platform::bindLoadedSymbol(bound.contextUnsetenv, gioLibrary, "g_app_launch_context_unsetenv", bound.missing);
    platform::bindLoadedSymbol(bound.connect, gobject, "g_signal_connect_data", bound.missing);
    platform::bindLoadedSymbol(bound.unref, gobject, "g_object_unref", bound.missing);
    platform::bindLoadedSymbol(bound.lookup, glib, "g_variant_lookup", bound.missing);
    platform::bindLoadedSymbol(bound.clearError, glib, "g_clear_error", bound.missing);
    return bound;
  }();
  return calls.missing.empty() ? &calls : nullptr;
}

template <typename T>
struct GObjectRelease {
  void operator()(T* object) const { gio()->unref(object); }
};
template <typename T>
using GObjectHandle = std::unique_ptr<T, GObjectRelease<T>>;

// The desktop starts an application through its own small launcher, which then becomes the
// application (same process id) or, when the application cannot start, ends: the launched process
// counts only once it has become the application. The kernel cuts the launcher's name to 15 bytes.
constexpr std::string_view desktopLauncherCommand = "gio-launch-desk";
constexpr auto launcherHandOverLimit = std::chrono::seconds(2);
constexpr auto launcherHandOverPoll = std::chrono::milliseconds(2);

std::optional<std::chrono::system_clock::time_point> startOfLaunchedApplication(int32_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + launcherHandOverLimit;
  for (;;) {
    const auto status = platform::processStatus(pid);
    if (!status || status->hasEnded()) return std::nullopt;
    if (status->command != desktopLauncherCommand) return status->startTime;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(launcherHandOverPoll);
  }
}

// Called during the launch with the started process: it is read at once, since a browser often
// starts a short-lived process that hands the address to its running instance and ends.
void applicationLaunched(GAppLaunchContext*, GAppInfo* application, GVariant* platformData, gpointer data) {
  auto& target = *static_cast<std::optional<URLOpenTarget>*>(data);
  if (target) return;
  const Gio& calls = *gio();
  const char* desktopId = calls.applicationId(application);
  gint32 pid = 0;
  if (!desktopId || !calls.lookup(platformData, "pid", "i", &pid) || pid < 1) return;
  std::string_view identifier = desktopId;
  if (identifier.ends_with(".desktop")) identifier.remove_suffix(std::string_view(".desktop").size());
  if (identifier.empty()) return;
  const auto startTime = startOfLaunchedApplication(pid);
  if (!startTime) return;
  target = URLOpenTarget{.identifier = std::string(identifier), .processId = pid, .startTime = startTime};
}

// Launches the user's default application for the address's scheme with the address, through GIO as
// the desktop itself does, and names the application that took it: its desktop id without ".desktop",
// the launched process and its start. Blocks while the application starts.
URLOpenOutcome launchDefaultApplication(const QUrl& url) {
  const Gio* calls = gio();
  if (!calls) return {};
  const QByteArray scheme = url.scheme().toLower().toUtf8();
  const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
  const GObjectHandle<GAppInfo> application(calls->defaultForScheme(scheme.constData()));
  if (!application) return {};
  const GObjectHandle<GAppLaunchContext> context(calls->newLaunchContext());
  // The application gets the user's own environment, not what this process set for itself alone.
  for (const auto& [name, earlier] : environmentSetForThisProcess()) {
    if (earlier) {
      calls->contextSetenv(context.get(), name.c_str(), earlier->c_str());
    } else {
      calls->contextUnsetenv(context.get(), name.c_str());
    }
  }
  std::optional<URLOpenTarget> target;
  calls->connect(context.get(), "launched", G_CALLBACK(applicationLaunched), &target, nullptr, GConnectFlags{});
  GList addresses{.data = const_cast<char*>(address.constData()), .next = nullptr, .prev = nullptr};
  GError* error = nullptr;
  const bool launched = calls->launch(application.get(), &addresses, context.get(), &error);
  calls->clearError(&error);
  if (!launched) return {};
  return URLOpenOutcome{.opened = true, .target = std::move(target)};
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

  // Off the caller's thread: starting an application takes a while, and the caller is the UI.
  void openReportingTarget(const QUrl& url, std::function<void(const URLOpenOutcome&)> completion) override {
    if (!isWebOrMailAddress(url)) {
      if (completion) completion(URLOpenOutcome{});
      return;
    }
    QThreadPool::globalInstance()->start([url, completion = std::move(completion)] {
      const URLOpenOutcome outcome = launchDefaultApplication(url);
      if (completion) completion(outcome);
    });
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
