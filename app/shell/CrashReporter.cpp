/*
 * Finds this application's crash reports in the crash reports folder, remembers in preferences
 * which ones it has seen, and offers to send a reduced summary of the newest one. A launch scan
 * waits on the collaborators' clock and then calls scanAndOfferIfNeeded. That lists the unseen
 * reports, reading each one to check that it belongs to the bundle identifier, and marks them all
 * seen before anything is asked. It then hands the newest to the consent dialog. On "send", the
 * report is read again and reduced on a worker thread, and the summary is posted as JSON; failures
 * are only logged to stderr or dropped.
 */
#include "app/shell/CrashReporter.h"

#include "app/model/AppMetadata.h"
#include "core/CrashReportExtractor.h"
#include "platform/CrashReportWriter.h"
#include "platform/UserFolders.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"
#include "support/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace orv::CrashReporter {

namespace {

namespace fs = std::filesystem;

// Reports are a few kilobytes; anything near this is not one, and the scan runs on the main thread.
constexpr off_t kMaxReportBytes = 16 * 1024 * 1024;
// Qt's transfer timeout aborts the POST once no bytes have moved for 15 seconds; it does not cap
// the total time.
constexpr int kPostTimeoutMilliseconds = 15'000;
// The executable's name, which every report's file name begins with.
constexpr std::string_view kExecutableName = "Orvane";

// Failures the user never sees (extraction, POST status or error) go only to stderr, behind a
// fixed prefix.
void consoleLine(const std::string& text) { std::fprintf(stderr, "[ORV CrashReporter] %s\n", text.c_str()); }

// The modification time is kept beside the text so candidates can be ordered newest first.
struct ReportFile {
  std::string text;
  timespec modified{};
};

// A report's UTF-8 text, read only from a regular file of a report's size, opened without following a
// link and without waiting on a pipe; nothing for anything else.
std::optional<ReportFile> readReport(const fs::path& path) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. O_NONBLOCK
  // keeps a FIFO from blocking the open, and O_CLOEXEC keeps the descriptor out of child
  // processes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on every return below, including each early nullopt.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  // Type and size are checked on the open descriptor, not the path, so the file checked is the
  // file read.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxReportBytes) return std::nullopt;
  ReportFile report{{}, status.st_mtim};
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried; any other read error gives nothing, and zero bytes ends the
    // loop.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    report.text.append(buffer, static_cast<size_t>(count));
    // Checked again while reading because the file can grow after fstat.
    if (static_cast<off_t>(report.text.size()) > kMaxReportBytes) return std::nullopt;
  }
  // Text that is not valid UTF-8 is rejected, so the extractor only ever sees valid text.
  if (!isValidUTF8(report.text)) return std::nullopt;
  return report;
}

// Compares seconds first, then nanoseconds; equal times give false, so the stable sort keeps
// directory order for ties.
bool newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// This application's reports in `folder` that are not marked seen, newest first.
std::vector<fs::path> unseenAppCrashReports(const fs::path& folder, const Preferences& preferences,
                                            const std::string& bundleID) {
  // The error_code overloads keep directory errors from throwing: an unreadable or missing folder
  // yields an empty list.
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return {};
  // The seen list is read once, before the loop, not once per entry.
  const QStringList seen = preferences.value(seenReportsKey).toStringList();
  struct Candidate {
    fs::path path;
    timespec modified;
  };
  std::vector<Candidate> found;
  // Iteration stops at the first increment error and keeps the candidates found so far.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    const std::string name = path.filename().string();
    // Cheap name checks run before any file is opened: dot-files, extensions other than .ips,
    // names not starting with the executable name, and names already seen are skipped.
    if (name.starts_with('.') || path.extension() != ".ips" || !name.starts_with(kExecutableName) ||
        seen.contains(QString::fromStdString(name))) {
      continue;
    }
    const std::optional<ReportFile> report = readReport(path);
    // Other applications' reports in the same folder, and files that fail to read, are skipped
    // here.
    if (!report || !CrashReportExtractor::belongsToApp(report->text, bundleID)) continue;
    found.push_back({path, report->modified});
  }
  // Newest first, so front() is the report that gets offered.
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return newer(a.modified, b.modified); });
  std::vector<fs::path> paths;
  paths.reserve(found.size());
  for (Candidate& candidate : found) paths.push_back(std::move(candidate.path));
  return paths;
}

// Adds the names to the seen list, which keeps the greatest names, in ascending order.
void markSeen(Preferences& preferences, const std::vector<std::string>& names) {
  // With no names, the preferences are left untouched.
  if (names.empty()) return;
  // The set merges the new names with the stored ones, dropping duplicates and sorting them in
  // byte order.
  std::set<std::string> all(names.begin(), names.end());
  for (const QString& name : preferences.value(seenReportsKey).toStringList()) all.insert(name.toStdString());
  auto keep = all.begin();
  // Skips the smallest names so at most maxSeenReports remain; for example, 502 names with a limit
  // of 500 drop the first 2 in byte order.
  std::advance(keep, all.size() > maxSeenReports ? all.size() - maxSeenReports : 0);
  QStringList stored;
  for (; keep != all.end(); ++keep) stored.append(QString::fromStdString(*keep));
  preferences.setValue(seenReportsKey, stored);
}

std::optional<QUrl> endpointURL(const QString& text) {
  // Strict parsing; an empty, invalid or relative URL gives nullopt, and the scan then offers
  // nothing.
  const QUrl url(text, QUrl::StrictMode);
  if (text.isEmpty() || !url.isValid() || url.isRelative()) return std::nullopt;
  return url;
}

// The one network manager of the reporter; it goes with the application object.
QNetworkAccessManager& network() {
  // The QPointer turns null if the manager was deleted with the application object, so a later
  // call makes a new one.
  static QPointer<QNetworkAccessManager> manager;
  if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
  return *manager;
}

// Both arguments are taken by value because the coroutine runs on after its caller has returned.
QCoro::Task<void> postSummary(CrashReportSummary summary, QUrl endpoint) {
  QByteArray body;
  try {
    body = QByteArray::fromStdString(writeJSON(summary.jsonPayload(), compactSortedJSON));
  } catch (const JSONEncodingError&) {
    // A summary that cannot be encoded is not sent.
    co_return;
  }
  QNetworkRequest request(endpoint);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setTransferTimeout(kPostTimeoutMilliseconds);
  QNetworkReply* reply = network().post(request, body);
  // The answer's body means nothing here; dropping it as it comes keeps a long one from piling up.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
  // Tells, after the await, whether the reply object still exists.
  const QPointer<QNetworkReply> alive(reply);
  co_await reply;
  // The manager deletes its replies when the application goes away.
  if (!alive) co_return;
  // deleteLater rather than delete, because the reply is still read below.
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A received HTTP status is logged only outside 200–299 (for example, 404). With no status, as
  // on a refused connection or a timeout, the network error text is logged.
  if (status.isValid()) {
    const int code = status.toInt();
    if (code < 200 || code > 299) consoleLine("crash report POST returned HTTP " + std::to_string(code));
  } else if (reply->error() != QNetworkReply::NoError) {
    consoleLine("crash report POST failed: " + reply->errorString().toStdString());
  }
}

// Runs on a worker thread; the file is read again, so a report removed or changed since the scan
// gives nullopt.
std::optional<CrashReportSummary> readSummary(const fs::path& report, const std::string& bundleID) {
  const std::optional<ReportFile> file = readReport(report);
  if (!file) return std::nullopt;
  return CrashReportExtractor::extract(file->text, bundleID);
}

// Arguments are copied into the coroutine, and any exception ends it silently.
QCoro::Task<void> sendReport(fs::path report, std::string bundleID, QUrl endpoint) {
  try {
    // Reading and reducing the report happen off the main thread, via QtConcurrent.
    const std::optional<CrashReportSummary> summary = co_await QtConcurrent::run(readSummary, report, bundleID);
    if (!summary) {
      consoleLine("could not extract a crash summary; not sending");
      co_return;
    }
    co_await postSummary(*summary, std::move(endpoint));
  } catch (...) {
    // Sending is a courtesy; nothing more to do when it fails.
  }
}

// The callback runs after this returns, so it captures copies (the preferences pointer, bundle ID,
// path and endpoint) instead of the collaborators reference.
void presentConsent(const CrashReporterCollaborators& collaborators, const fs::path& report, const QUrl& endpoint) {
  collaborators.consent->ask([preferences = collaborators.preferences,
                              bundleID = collaborators.identity.bundleIdentifier, report,
                              endpoint](CrashReportConsentAnswer answer) {
    switch (answer) {
      case CrashReportConsentAnswer::sendReport: sendReport(report, bundleID, endpoint); break;
      // "Not now" does nothing more: the report is already marked seen, so it is not offered
      // again.
      case CrashReportConsentAnswer::notNow: break;
      // Turning the offer off makes offerEnabled stop every later scan.
      case CrashReportConsentAnswer::neverAskAgain: preferences->setValue(offerEnabledKey, false); break;
    }
  });
}

// The collaborators are held by value so their shared pointers stay alive through the sleep.
QCoro::Task<void> scanAfterDelay(CrashReporterCollaborators collaborators, bool suppressPrompt) {
  try {
    co_await collaborators.clock->sleep(launchScanDelay, *collaborators.lifetime);
    // Cancellation is checked again after the sleep, since the application may have gone away
    // while it waited.
    if (collaborators.lifetime->isCancelled()) co_return;
    scanAndOfferIfNeeded(collaborators, std::nullopt, std::nullopt, suppressPrompt);
  } catch (...) {
    // The next launch scans again.
  }
}

}  // namespace

QString defaultEndpoint() { return AppMetadata::onlineServiceURL().toString() + QStringLiteral("/v1/crash-report"); }

void installReportWriter() {
  const std::optional<fs::path> folder = platform::crashReportsDirectory();
  if (!folder) return;
  const AppMetadata& metadata = AppMetadata::current();
  // Missing version strings are passed as empty strings.
  platform::installCrashReportWriter(*folder, {AppMetadata::runtimeIdentity().bundleIdentifier,
                                               metadata.bundleString("CFBundleShortVersionString").value_or(""),
                                               metadata.bundleString("CFBundleVersion").value_or("")});
}

void scheduleLaunchScan(CrashReporterCollaborators collaborators) {
  // With offers disabled, the first-launch marker is not set and no scan is scheduled.
  if (!offerEnabled(*collaborators.preferences)) return;
  // The marker is missing only on the first launch, so only that launch's scan stays silent.
  const bool suppressPrompt = !collaborators.preferences->boolValue(completedFirstLaunchKey);
  // Set at once, so the next launch prompts even if this launch's delayed scan never runs.
  collaborators.preferences->setValue(completedFirstLaunchKey, true);
  // QCoro tasks start eagerly; the returned task is dropped and the scan goes on after this
  // returns.
  scanAfterDelay(std::move(collaborators), suppressPrompt);
}

void scanAndOfferIfNeeded(const CrashReporterCollaborators& collaborators,
                          std::optional<std::filesystem::path> reportsDirectory, std::optional<QUrl> endpoint,
                          bool suppressPrompt) {
  // Checked here as well, because this is also called directly, not only from the launch scan.
  if (!offerEnabled(*collaborators.preferences)) return;
  if (!reportsDirectory) reportsDirectory = platform::crashReportsDirectory();
  if (!reportsDirectory) return;
  const std::vector<fs::path> reports =
      unseenAppCrashReports(*reportsDirectory, *collaborators.preferences, collaborators.identity.bundleIdentifier);
  if (reports.empty()) return;
  std::vector<std::string> names;
  names.reserve(reports.size());
  for (const fs::path& report : reports) names.push_back(report.filename().string());
  // Every found report is marked seen before anyone is asked. Whatever the answer, or none, the
  // same reports are never offered again, and only the newest one is ever offered.
  markSeen(*collaborators.preferences, names);
  // The first launch only records the reports already there.
  if (suppressPrompt) return;
  if (!endpoint) endpoint = endpointURL(collaborators.endpoint);
  if (!endpoint) return;
  presentConsent(collaborators, reports.front(), *endpoint);
}

}  // namespace orv::CrashReporter
