/*
 * Builds an OrvaneAppDelegate on test doubles whose service hooks count or record their calls
 * instead of acting. The constructor routes first-run diagnostics into a recording log, which
 * breadcrumbs() searches under the log's own mutex. The destructor puts the journal writer back
 * and turns forced dark off, so later tests start from the default setup. collaborators() and
 * services() build fresh values from the shared members on each call. As a result the delegate and
 * its settings services see the same clock, opener and consent.
 */
#pragma once

// A shell on test fakes: the model on test::AppModelFakes with the advancing clock, a recording URL
// opener and crash-report offer, the breadcrumbs recorded, and an exit that only records its status.
#include "app/design/AppAppearance.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/shell/OrvaneAppDelegate.h"
#include "app/shell/ShellServices.h"
#include "platform/SystemLog.h"
#include "tests/app/shell/RecordingConsent.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingLogWriter.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTime.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

class ShellFixture : public ::testing::Test {
 protected:
  // The writer is set before any delegate exists, so breadcrumbs written while the delegate is
  // being built are captured.
  ShellFixture() { ORVFirstRunDiagnostics::setWriter(log); }
  ~ShellFixture() override {
    ORVFirstRunDiagnostics::setWriter(platform::makeJournalLogWriter());
    AppAppearance::apply(false);
  }

  AppModelCollaborators collaborators() {
    // Swaps the fakes' clock for the manual one, so timed behaviour moves only through advance().
    AppModelCollaborators made = fakes.collaborators();
    made.clock = clock;
    return made;
  }

  ShellServices services() {
    return ShellServices{
        .urlOpener = opener,
        .exitProcess = [this](int status) { exits.push_back(status); },
        .quitApplication = [this](int status) { exits.push_back(status); },
        .startUpdater = [this] { ++updaterStarts; },
        .scheduleCrashReportScan =
            [this](CrashReporterCollaborators reporter) {
              // The collaborators are kept so a test can run the scan itself later.
              ++crashScans;
              crashReporter = std::move(reporter);
            },
        .crashReportConsent = consent,
        .runtimeFolder = QString::fromStdString(runtime.path().string()),
        .mainWindowContent = {},
        .dashboardEngine = nullptr,
        .settings = makeSettingsServices(collaborators(), opener),
    };
  }

  std::unique_ptr<OrvaneAppDelegate> makeDelegate() {
    return std::make_unique<OrvaneAppDelegate>(collaborators(), services());
  }

  // The breadcrumbs with `text` in them.
  size_t breadcrumbs(const std::string& text) {
    // Counts under the writer's own mutex, the same lock the recording writer uses for `entries`.
    const std::lock_guard lock(log->mutex);
    return static_cast<size_t>(std::count_if(log->entries.begin(), log->entries.end(), [&](const auto& entry) {
      return entry.message.find(text) != std::string::npos;
    }));
  }
  size_t bringForwards() { return breadcrumbs("window-activate (app-delegate bringMainWindowForward)"); }

  void advance(std::chrono::milliseconds duration) { clock->advance(duration); }

  // Runs the event loop until `done` holds or `timeout` passes; answers `done`.
  template <typename Predicate>
  static bool waitUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // Converts the timeout to whole milliseconds for the shared helper.
    return test::waitUntil(done, static_cast<int>(timeout.count()));
  }

  static void processEvents() {
    // Five passes let events posted by handlers in an earlier pass run too.
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  }

  TemporaryFolder runtime;
  AppModelFakes fakes;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<RecordingLogWriter> log = std::make_shared<RecordingLogWriter>();
  std::shared_ptr<RecordingURLOpener> opener = std::make_shared<RecordingURLOpener>();
  std::shared_ptr<RecordingConsent> consent = std::make_shared<RecordingConsent>();
  std::vector<int> exits;
  int updaterStarts = 0;
  int crashScans = 0;
  std::optional<CrashReporterCollaborators> crashReporter;
};

}  // namespace orv::test
