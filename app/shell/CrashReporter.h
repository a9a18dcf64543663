#pragma once

#include "app/model/Cancellation.h"
#include "app/model/Clock.h"
#include "app/model/CrashReportOffer.h"
#include "app/shell/CrashReportConsent.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Preferences.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

namespace orv {

// What the crash reporter works with, handed over by the composition root.
struct CrashReporterCollaborators {
  // The user defaults that hold the offer switch, the first-launch marker and the seen reports.
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<Clock> clock;
  // Its bundle identifier picks this lane's reports out of the shared folder.
  ORVRuntimeIdentity identity;
  // Where summaries go unless a scan is given another endpoint; text that is no URL means nowhere.
  QString endpoint;
  std::shared_ptr<CrashReportConsent> consent;
  // Cancelled when the application goes away: a scan still waiting then never runs.
  std::shared_ptr<const Cancellation> lifetime = std::make_shared<Cancellation>();
};

// Offers, once per new crash, to send a reduced summary of the application's own crash reports, which
// the crash report writer leaves in the user's crash reports folder. Everything runs on the main thread
// except reading and reducing the report that is sent.
namespace CrashReporter {

inline const QString completedFirstLaunchKey = QStringLiteral("com.orvane.crashReporter.completedFirstLaunch");
inline const QString seenReportsKey = QStringLiteral("com.orvane.crashReporter.seenReports");
inline constexpr size_t maxSeenReports = 500;
inline constexpr std::chrono::milliseconds launchScanDelay{2000};

// The online service's base URL followed by "/v1/crash-report".
QString defaultEndpoint();

// Installs the process's crash report writer on the user's crash reports folder, with this build's
// identity and versions. Once, before any window.
void installReportWriter();

// While offers are enabled: notes the first launch and scans 2 seconds later on the given clock; the
// first launch's scan only marks the reports already there as seen.
void scheduleLaunchScan(CrashReporterCollaborators collaborators);

// Marks every unseen report of this application seen and, unless `suppressPrompt`, offers to send the
// newest. Without `reportsDirectory`, the user's crash reports folder; without `endpoint`, the
// collaborators' endpoint.
void scanAndOfferIfNeeded(const CrashReporterCollaborators& collaborators,
                          std::optional<std::filesystem::path> reportsDirectory, std::optional<QUrl> endpoint,
                          bool suppressPrompt);

}  // namespace CrashReporter

}  // namespace orv
