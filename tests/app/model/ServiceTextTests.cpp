// The service texts and the primary action of the first-run and overview screens.
#include "app/model/AppModel.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"

#include <gtest/gtest.h>

#include <functional>

namespace orv {
namespace {

// Checks the texts the model builds for the local service from its status record, health, identity
// check and action flag. These are the primary action title and icon, the confirmation dialog's
// title, message and button, and the status title and detail. One table gives each state a fresh
// model built from fakes and compares all seven strings at once, so a changed branch shows which
// state it moved. Later tests check the service root line, the build summary, and the debug text
// copied to the clipboard with the banner that follows. The constants hold the long messages that
// several rows share.
constexpr const char* offDetail =
    "Turn on Orvane once. It only listens on this Mac and keeps your app keys in the local vault.";
constexpr const char* portConflictMessage =
    "Orvane will not replace an unknown local process automatically. Close the other service using "
    "http://127.0.0.1:47382, then click Check Again.";
constexpr const char* turnOnMessage =
    "Orvane will turn on a private helper on this Mac so your apps can connect. It only accepts connections from "
    "this Mac, keeps your real app keys here, and gives agents only limited keys.";
constexpr const char* repairMessage =
    "Orvane will reinstall its private local helper and restart it. Your connected app credentials stay in the "
    "local vault; this only repairs the local service.";
constexpr const char* staleMessage =
    "Orvane found another local service on http://127.0.0.1:47382. Fixing this stops the old local process and "
    "starts this app's Orvane service, so you know exactly which app your agents are talking to.";

// Expected strings for one state, in the same order the loop compares them against the model's
// seven accessors.
struct ServiceTexts {
  std::string actionTitle, actionIcon, confirmationTitle, confirmationMessage, confirmationAction, statusTitle,
      statusDetail;
};

// Copies the current record, overwrites only its three state fields and stores it back. Fields set
// earlier, such as summaries, roots and match flags, stay as they were.
void setStatus(AppModel& model, std::string status, std::string launchAgent, std::string broker) {
  LocalServiceStatus record = model.localServiceStatus();
  record.status = std::move(status);
  record.launchAgent = std::move(launchAgent);
  record.broker = std::move(broker);
  test::writable(model.localServiceStatus) = record;
}

// Builds the only state in the table that reads as on with a Continue action. That needs a ready,
// loaded, listening record, ok health and a verified broker identity. The "listening observed" row
// shows that a listening flag alone does not give the on status.
void makeHealthyAndVerified(AppModel& model) {
  setStatus(model, "ready", "loaded", "listening");
  BrokerHealth health;
  health.ok = true;
  health.service = "tarnlink-broker";
  test::writable(model.health) = health;
  test::writable(model.brokerIdentityVerified) = true;
}

// The rows show which field picks each text. The broker field alone ("port_conflict") gives Check
// Again even while the status says listening. A "stale_broker" status, or brokerMatchesInstall set
// to false, gives the fix texts. An action in progress changes only the action title and icon:
// "Turning on..." when nothing is installed and "Starting..." for an installed service. The
// confirmation and status texts keep following the status.
TEST(ServiceTexts, ForEachServiceState) {
  const struct {
    const char* name;
    std::function<void(AppModel&)> arrange;
    ServiceTexts expected;
  } cases[] = {
      {"fresh",
       [](AppModel&) {},
       {"Turn on Orvane", "arrow.down.app.fill", "Turn on Orvane on this Mac?", turnOnMessage, "Turn On",
        "Orvane is off", offDetail}},
      {"installed, not answering",
       [](AppModel& m) { setStatus(m, "installed", "loaded", "not_listening"); },
       {"Turn on Orvane", "play.fill", "Turn on Orvane on this Mac?", turnOnMessage, "Turn On",
        "Orvane is ready to turn on", "Turn on Orvane, then your apps will appear with simple Connect buttons."}},
      {"port conflict in the broker field",
       [](AppModel& m) { setStatus(m, "listening", "unknown", "port_conflict"); },
       {"Check Again", "arrow.clockwise", "Another local service is already running", portConflictMessage, "Turn On",
        "Another local service is already running",
        "Something else is already using the Orvane local port. Close the other ORV/dev service, then check again."}},
      {"start failed",
       [](AppModel& m) { setStatus(m, "start_failed", "loaded", "not_listening"); },
       {"Repair & Restart", "stethoscope", "Repair and restart Orvane?", repairMessage, "Repair & Restart",
        "Orvane could not start",
        "Startup needs attention. Try Repair & Restart, or open the logs from Security & recovery."}},
      {"start failed with a summary",
       [](AppModel& m) {
         setStatus(m, "start_failed", "loaded", "not_listening");
         LocalServiceStatus s = m.localServiceStatus();
         // The summary is appended verbatim after "Startup needs attention: ", with its
         // surrounding spaces, which is why the expected detail holds a double space.
         s.lastErrorSummary = " node exited (1) ";
         test::writable(m.localServiceStatus) = s;
       },
       {"Repair & Restart", "stethoscope", "Repair and restart Orvane?", repairMessage, "Repair & Restart",
        "Orvane could not start", "Startup needs attention:  node exited (1) "}},
      {"start failed with an empty summary",
       [](AppModel& m) {
         setStatus(m, "start_failed", "loaded", "not_listening");
         LocalServiceStatus s = m.localServiceStatus();
         // An empty string counts as no summary, so the detail is the same generic advice as in
         // the row without one.
         s.lastErrorSummary = "";
         test::writable(m.localServiceStatus) = s;
       },
       {"Repair & Restart", "stethoscope", "Repair and restart Orvane?", repairMessage, "Repair & Restart",
        "Orvane could not start",
        "Startup needs attention. Try Repair & Restart, or open the logs from Security & recovery."}},
      {"mismatched, no root reported",
       [](AppModel& m) {
         setStatus(m, "ready", "loaded", "listening");
         LocalServiceStatus s = m.localServiceStatus();
         // With no brokerServiceRoot set, the detail leaves out the parenthesised root.
         s.brokerMatchesInstall = false;
         test::writable(m.localServiceStatus) = s;
       },
       {"Repair & Restart", "wrench.adjustable.fill", "Fix Orvane on this Mac?", staleMessage, "Repair & Restart",
        "Different Orvane service is running",
        "A different local service is on ORV's port. Repair & Restart to run this app's local-vault service and "
        "refresh the agent handoff path."}},
      {"stale, with its root under home",
       [](AppModel& m) {
         setStatus(m, "stale_broker", "loaded", "listening");
         LocalServiceStatus s = m.localServiceStatus();
         // A root under the home directory used here is shown with that prefix replaced by "~",
         // giving "(~/old/service)" inside the detail.
         s.brokerServiceRoot = "/home/al/old/service";
         test::writable(m.localServiceStatus) = s;
       },
       {"Repair & Restart", "wrench.adjustable.fill", "Fix Orvane on this Mac?", staleMessage, "Repair & Restart",
        "Different Orvane service is running",
        "A different local service (~/old/service) is on ORV's port. Repair & Restart to run this app's local-vault "
        "service and refresh the agent handoff path."}},
      {"healthy and verified",
       makeHealthyAndVerified,
       {"Continue", "arrow.forward.circle", "Turn on Orvane on this Mac?", turnOnMessage, "Turn On", "Orvane is on",
        "Apps can connect now. Your connected app keys stay on this Mac."}},
      {"listening observed, not verified",
       [](AppModel& m) {
         setStatus(m, "installed", "loaded", "not_listening");
         // The observed listening flag switches the primary action to Continue. The status title
         // and detail still follow the "installed" status.
         test::writable(m.localServiceBrokerListeningObserved) = true;
       },
       {"Continue", "arrow.forward.circle", "Turn on Orvane on this Mac?", turnOnMessage, "Turn On",
        "Orvane is ready to turn on", "Turn on Orvane, then your apps will appear with simple Connect buttons."}},
      {"status unavailable",
       [](AppModel& m) { setStatus(m, "unavailable", "unknown", "not_listening"); },
       {"Turn on Orvane", "arrow.down.app.fill", "Turn on Orvane on this Mac?", turnOnMessage, "Turn On",
        "Orvane status unavailable",
        "ORV could not read the local service status. Check again, or use Repair & Restart if it keeps failing."}},
      {"turning on before the first install",
       [](AppModel& m) { test::writable(m.localServiceActionInProgress) = true; },
       {"Turning on...", "hourglass", "Turn on Orvane on this Mac?", turnOnMessage, "Turn On", "Orvane is off",
        offDetail}},
      {"starting an installed service",
       [](AppModel& m) {
         setStatus(m, "start_failed", "loaded", "not_listening");
         test::writable(m.localServiceActionInProgress) = true;
       },
       {"Starting...", "hourglass", "Repair and restart Orvane?", repairMessage, "Repair & Restart",
        "Orvane could not start",
        "Startup needs attention. Try Repair & Restart, or open the logs from Security & recovery."}},
  };
  // Each row gets its own fakes and model, so no state leaks between rows. SCOPED_TRACE labels any
  // failure with the row's name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AppModelFakes fakes;
    AppModel model(fakes.collaborators());
    c.arrange(model);
    EXPECT_EQ(model.localServicePrimaryActionTitle(), c.expected.actionTitle);
    EXPECT_EQ(model.localServicePrimaryActionIcon(), c.expected.actionIcon);
    EXPECT_EQ(model.localServiceConfirmationTitle(), c.expected.confirmationTitle);
    EXPECT_EQ(model.localServiceConfirmationMessage(), c.expected.confirmationMessage);
    EXPECT_EQ(model.localServiceConfirmationActionTitle(), c.expected.confirmationAction);
    EXPECT_EQ(model.localServiceStatusTitle(), c.expected.statusTitle);
    EXPECT_EQ(model.localServiceStatusDetail(), c.expected.statusDetail);
  }
}

// The fixture's single model is built up step by step inside each test, so each expectation
// depends on the writes made before it.
class ServiceLines : public ::testing::Test {
 protected:
  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

// Precedence traced here. Without health the line reads "Not checked", and ok health alone gives
// "Running broker". After that comes the status serviceRoot, then a non-blank posture root. A
// brokerServiceRoot beats all of them.
TEST_F(ServiceLines, ServiceRootTakesTheFirstReportedRoot) {
  EXPECT_EQ(model.serviceRootDisplay(), "Not checked");
  BrokerHealth health;
  health.ok = true;
  test::writable(model.health) = health;
  EXPECT_EQ(model.serviceRootDisplay(), "Running broker");

  LocalServiceStatus status = model.localServiceStatus();
  status.serviceRoot = "/home/al/support/service";
  test::writable(model.localServiceStatus) = status;
  EXPECT_EQ(model.serviceRootDisplay(), "~/support/service");

  LocalPosture posture;
  posture.serviceRootDisplay = "  ";
  // The blank posture display is skipped and the root is trimmed. It is not shortened to "~",
  // because "/home/alice" only shares characters with the home path "/home/al" and is not inside
  // it.
  posture.serviceRoot = " /home/alice/service ";
  test::writable(model.localPosture) = posture;
  EXPECT_EQ(model.serviceRootDisplay(), "/home/alice/service");

  // A root equal to the home directory itself becomes a bare "~".
  status.brokerServiceRoot = "/home/al";
  test::writable(model.localServiceStatus) = status;
  EXPECT_EQ(model.serviceRootDisplay(), "~");
}

// Fallback chain: no health gives "Build not checked", and ok health without any identity gives
// "Build identity not reported". A channel alone gives "Build channel <channel>", and an ID with a
// channel gives "Build <id> · <channel>".
TEST_F(ServiceLines, BuildSummary) {
  EXPECT_EQ(model.serviceBuildSummary(), "Build not checked");
  BrokerHealth health;
  health.ok = true;
  test::writable(model.health) = health;
  EXPECT_EQ(model.serviceBuildSummary(), "Build identity not reported");

  LocalPosture posture;
  posture.buildChannel = "beta";
  test::writable(model.localPosture) = posture;
  EXPECT_EQ(model.serviceBuildSummary(), "Build channel beta");

  posture.buildId = "2026.12.1";
  test::writable(model.localPosture) = posture;
  LocalServiceStatus status = model.localServiceStatus();
  // A blank brokerBuildId is ignored, and the status buildId is not shown while the posture has an
  // ID. The summary therefore uses the posture's ID and channel.
  status.brokerBuildId = " ";
  status.buildId = "0.9";
  test::writable(model.localServiceStatus) = status;
  EXPECT_EQ(model.serviceBuildSummary(), "Build 2026.12.1 · beta");

  // Once the broker reports its own ID and channel and the posture is cleared, those broker fields
  // alone form the summary.
  status.brokerBuildChannel = "release";
  status.brokerBuildId = "2027.1";
  test::writable(model.localServiceStatus) = status;
  test::writable(model.localPosture) = LocalPosture{};
  EXPECT_EQ(model.serviceBuildSummary(), "Build 2027.1 · release");
}

// The release build ID and source SHA come from the info dictionary, not from the status record.
TEST(ServiceDebugInfo, CopiesTheBuildAndStatusFacts) {
  test::AppModelFakes fakes;
  fakes.infoDictionary = {{"ORVBuildId", "2026.12.14"}, {"ORVSourceSha", "0123456789abcdef"}};
  AppModel model(fakes.collaborators());
  LocalServiceStatus status = model.localServiceStatus();
  status.status = "ready";
  status.broker = "listening";
  status.buildId = "";
  status.buildChannel = "dev";
  status.brokerBuildId = "2026.12.13";
  status.brokerMatchesInstall = false;
  status.brokerTrustedAppPathsMatch = true;
  test::writable(model.localServiceStatus) = status;

  // Each line is a label and a value. The empty buildId leaves nothing before the channel in
  // parentheses, hence the double space. Booleans print as true or false.
  model.copyServiceDebugInfo();
  ASSERT_EQ(fakes.clipboard->texts.size(), 1);
  EXPECT_EQ(fakes.clipboard->texts[0].toStdString(),
            "Orvane — service debug info\n"
            "App build:  (dev)\n"
            "Release build ID: 2026.12.14\n"
            "Release source SHA: 0123456789abcdef\n"
            "Broker build: 2026.12.13\n"
            "Broker matches install: false\n"
            "Trusted paths match: true\n"
            "Status: ready / broker: listening");
  // The copy also raises a success banner, compared as one whole StatusBanner value including its
  // third field.
  EXPECT_EQ(model.statusBanner(),
            (StatusBanner{"Service debug info copied (no secrets)", StatusBanner::Kind::success, 1}));
}

// With default fakes, missing facts print as "unknown" and the broker build as "not running". The
// default record reports "not_checked" and "not_listening", and the release ID falls back to a
// fixed value.
TEST(ServiceDebugInfo, AbsentFactsAreNamedAsSuch) {
  test::AppModelFakes fakes;
  AppModel model(fakes.collaborators());
  model.copyServiceDebugInfo();
  ASSERT_EQ(fakes.clipboard->texts.size(), 1);
  EXPECT_EQ(fakes.clipboard->texts[0].toStdString(),
            "Orvane — service debug info\n"
            "App build: unknown (unknown)\n"
            "Release build ID: 0.0.1+1\n"
            "Release source SHA: unknown\n"
            "Broker build: not running\n"
            "Broker matches install: unknown\n"
            "Trusted paths match: unknown\n"
            "Status: not_checked / broker: not_listening");
}

}  // namespace
}  // namespace orv
