/*
 * Pins every schema identifier, fixed on-disk location and the root execution profile id to its
 * exact text, and checks that the nested paths are built from their parents. The first test
 * compares each constant with a literal, so any drift fails here, even a trailing space or slash.
 * The second test checks composition instead of text. A base path that moves must take its derived
 * paths with it, and every record file must stay under the state root. Both tests read only
 * constants and share no state.
 */
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/records/MacUiQaSchemas.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orv::uiqa {
namespace {

TEST(MacUiQaFixedValues, SchemaIdentifiersAndPathsAreTheContractsTexts) {
  namespace paths = MacUiQaFixedPaths;
  namespace schemas = MacUiQaSchemas;
  // Both sides are string_view, so the comparison is by content, not by pointer. A constant that
  // differs only in length, such as one with a trailing slash, still fails.
  const struct {
    std::string_view constant;
    std::string_view expected;
  } cases[] = {
      {schemas::enrollment, "orv-macos-ui-qa-host-enrollment/v1"},
      {schemas::lease, "orv-macos-ui-qa-lease/v1"},
      {schemas::observer, "orv-macos-ui-qa-observer-heartbeat/v1"},
      {schemas::stop, "orv-macos-ui-qa-stop-state/v1"},
      {schemas::permit, "orv-macos-ui-qa-run-permit/v1"},
      {schemas::approval, "orv-macos-ui-qa-candidate-approval/v1"},
      {schemas::ledger, "orv-macos-ui-qa-permit-ledger/v1"},
      {schemas::terminalCleanupLaunchTicket, "orv-macos-ui-qa-terminal-cleanup-launch-ticket/v1"},
      {schemas::terminalCleanup, "orv-macos-ui-qa-terminal-cleanup/v1"},
      {paths::stateRoot, "/var/db/com.orvane.qa-authorizer/v1"},
      {paths::enrollment, "/var/db/com.orvane.qa-authorizer/v1/enrollment.json"},
      {paths::lease, "/var/db/com.orvane.qa-authorizer/v1/lease.json"},
      {paths::observer, "/var/db/com.orvane.qa-authorizer/v1/observer.json"},
      {paths::stop, "/var/db/com.orvane.qa-authorizer/v1/stop-latch.json"},
      {paths::permit, "/var/db/com.orvane.qa-authorizer/v1/permits/active.json"},
      {paths::approval, "/var/db/com.orvane.qa-authorizer/v1/candidate-approval.json"},
      {paths::approvalPublicKey, "/Library/Application Support/OrvaneQA/approval-ed25519.pub"},
      {paths::ledger, "/var/db/com.orvane.qa-authorizer/v1/permits/consumed"},
      {paths::terminalCleanup, "/var/db/com.orvane.qa-authorizer/v1/runtime/terminal-cleanup.json"},
      {paths::authorizer, "/usr/local/libexec/orv-macos-ui-qa-authorizer"},
      {paths::socket, "/var/run/com.orvane.qa-authorizer.sock"},
      {paths::launchDaemon, "/Library/LaunchDaemons/com.orvane.qa.authorizer.plist"},
      {paths::developerRoot, "/Applications/Xcode-beta.app"},
      {paths::developerDir, "/Applications/Xcode-beta.app/Contents/Developer"},
      {paths::xcodebuild, "/Applications/Xcode-beta.app/Contents/Developer/usr/bin/xcodebuild"},
      {paths::sealedCandidateRoot, "/Library/Application Support/OrvaneQA/v1/active"},
      {paths::sealedBundle, "/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app"},
      {paths::sealedAppExecutable,
       "/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app/Contents/MacOS/Orvane"},
      {paths::sealedPreparationReceipt, "/Library/Application Support/OrvaneQA/v1/active/preparation-receipt.json"},
      {paths::sealedLaunchGraphManifest, "/Library/Application Support/OrvaneQA/v1/active/launch-graph-manifest.json"},
      {paths::sealedTestProducts, "/Library/Application Support/OrvaneQA/v1/active/TestProducts"},
      {paths::sealedXctestrun, "/Library/Application Support/OrvaneQA/v1/active/TestProducts/OrvaneUITests.xctestrun"},
      {paths::sealedRunnerBundle,
       "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app"},
      {paths::sealedRunnerExecutable,
       "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/"
       "OrvaneUITests-Runner"},
      {paths::sealedTestBundle,
       "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/"
       "OrvaneUITests.xctest"},
      {paths::sealedTestExecutable,
       "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/"
       "OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests"},
      {macUiQaRootExecutionProfileId, "root-posix-spawn-xcodebuild-v1"},
  };
  // EXPECT_EQ rather than ASSERT_EQ, so one run reports every constant that drifted, not only the
  // first. The failure message shows both texts.
  for (const auto& c : cases) EXPECT_EQ(c.constant, c.expected);
}

TEST(MacUiQaFixedValues, ComposedPathsAreTheirBaseAndSuffix) {
  namespace paths = MacUiQaFixedPaths;
  // Builds an owning string so that the check is against a real concatenation. For example,
  // developerDir followed by "/usr/bin/xcodebuild" must give exactly the text of xcodebuild.
  const auto joined = [](std::string_view base, std::string_view suffix) {
    return std::string(base) + std::string(suffix);
  };
  EXPECT_EQ(paths::xcodebuild, joined(paths::developerDir, "/usr/bin/xcodebuild"));
  EXPECT_EQ(paths::developerDir, joined(paths::developerRoot, "/Contents/Developer"));
  EXPECT_EQ(paths::sealedAppExecutable, joined(paths::sealedBundle, "/Contents/MacOS/Orvane"));
  EXPECT_EQ(paths::sealedRunnerExecutable, joined(paths::sealedRunnerBundle, "/Contents/MacOS/OrvaneUITests-Runner"));
  EXPECT_EQ(paths::sealedTestBundle, joined(paths::sealedRunnerBundle, "/Contents/PlugIns/OrvaneUITests.xctest"));
  EXPECT_EQ(paths::sealedTestExecutable, joined(paths::sealedTestBundle, "/Contents/MacOS/OrvaneUITests"));
  // Derives the test executable a second time, straight from the candidate root. If the runner
  // bundle moved relative to that root, this link fails even when the bundle-to-executable steps
  // above still agree with each other.
  EXPECT_EQ(paths::sealedTestExecutable,
            joined(paths::sealedCandidateRoot,
                   "/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/OrvaneUITests.xctest/Contents/MacOS/"
                   "OrvaneUITests"));
  // Each record path must begin with the state root followed by a slash. The slash matters: a
  // sibling folder such as the root text plus "-old" shares the root's characters but fails here.
  // A path shorter than the root gives a shorter prefix and fails without throwing, because substr
  // starts at 0.
  for (const std::string_view state : {paths::enrollment, paths::lease, paths::observer, paths::stop, paths::permit,
                                       paths::approval, paths::ledger, paths::terminalCleanup}) {
    // Streams the path into the failure message, since the loop otherwise gives no sign of which
    // entry broke.
    EXPECT_EQ(state.substr(0, paths::stateRoot.size() + 1), joined(paths::stateRoot, "/")) << state;
  }
}

}  // namespace
}  // namespace orv::uiqa
