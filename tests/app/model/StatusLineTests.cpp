// The status line's banners and the display texts of failures.
#include "app/model/AppModel.h"
#include "app/model/FriendlyErrorMessage.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Kind = StatusBanner::Kind;

class StatusLine : public ::testing::Test {
 protected:
  test::AppModelFakes fakes;
  AppModel model{fakes.collaborators()};
};

// Writing "Ready" raises no banner and leaves the number at 0. After that, each different text
// raises a banner numbered 1, 2, then 3, and the banner's kind comes from the text's words:
// working, success, then info.
TEST_F(StatusLine, EachNewTextRaisesTheNextBanner) {
  test::writable(model.statusMessage) = "Ready";
  EXPECT_EQ(model.statusBanner(), std::nullopt);
  EXPECT_EQ(test::internals(model).statusSeq(), 0);

  test::writable(model.statusMessage) = "Creating proxy profile";
  EXPECT_EQ(model.statusBanner(), (StatusBanner{"Creating proxy profile", Kind::working, 1}));
  test::writable(model.statusMessage) = "Operator session unlocked";
  EXPECT_EQ(model.statusBanner(), (StatusBanner{"Operator session unlocked", Kind::success, 2}));
  test::writable(model.statusMessage) = "Local service stopped";
  EXPECT_EQ(model.statusBanner(), (StatusBanner{"Local service stopped", Kind::info, 3}));

  // The same text again: no banner and no new number, even after the window cleared the last one.
  test::writable(model.statusBanner) = std::nullopt;
  test::writable(model.statusMessage) = "Local service stopped";
  EXPECT_EQ(model.statusBanner(), std::nullopt);
  // The counter still reads 3, so the repeated text used up no number. The model compares a new
  // text with the last one written, not with whether a banner is on screen.
  EXPECT_EQ(test::internals(model).statusSeq(), 3);
}

// Each banner carries a number so that a dismissal can name the banner it meant. Here "Saved"
// takes one number and "Checking service…" the next, so dismissing with the first number must
// leave the second one shown.
TEST_F(StatusLine, DismissingClearsOnlyTheBannerOfThatNumber) {
  model.showStatusMessage("Saved");
  // The number must be read now, because once the next text replaces the banner, only the newer
  // banner's number can be read.
  const int64_t saved = model.statusBanner()->seq;
  model.showStatusMessage("Checking service…");
  // A late timer of the older banner never clears the newer one.
  model.dismissBanner(saved);
  ASSERT_TRUE(model.statusBanner().has_value());
  EXPECT_EQ(model.statusBanner()->message, "Checking service…");
  // Dismissing with the shown banner's own number clears it.
  model.dismissBanner(model.statusBanner()->seq);
  EXPECT_EQ(model.statusBanner(), std::nullopt);
  // Nothing to clear is no change.
  model.dismissBanner(saved);
  EXPECT_EQ(model.statusBanner(), std::nullopt);
}

// With "Checking service…" holding number 1, fail publishes its text as banner 2 of kind error and
// records the same text as lastActionError.
TEST_F(StatusLine, FailRaisesAnErrorBannerUntilAnotherTextReplacesIt) {
  test::writable(model.statusMessage) = "Checking service…";
  test::internals(model).fail("ORV service unavailable");
  EXPECT_EQ(model.statusBanner(), (StatusBanner{"ORV service unavailable", Kind::error, 2}));
  EXPECT_EQ(model.lastActionError(), "ORV service unavailable");

  // This is the same text as before the failure, but the failure's text came in between, so it
  // counts as new. It raises banner 3 of kind working and clears the recorded error.
  test::writable(model.statusMessage) = "Checking service…";
  EXPECT_EQ(model.statusBanner(), (StatusBanner{"Checking service…", Kind::working, 3}));
  EXPECT_EQ(model.lastActionError(), std::nullopt);

  // A success word does not soften a failure.
  test::internals(model).fail("Nothing was copied");
  // "copied" is a success word in the word rules, yet the kind here stays error, so the kind that
  // fail sets does not come from the words.
  EXPECT_EQ(model.statusBanner()->kind, Kind::error);
}

// The text is already shown, so fail records lastActionError but raises no banner. The number
// stays 1, and the banner keeps the info kind it got when "Broker stopped" was first written.
TEST_F(StatusLine, FailWithTheTextAlreadyShownRecordsTheErrorWithoutABanner) {
  test::writable(model.statusMessage) = "Broker stopped";
  test::internals(model).fail("Broker stopped");
  EXPECT_EQ(model.lastActionError(), "Broker stopped");
  EXPECT_EQ(test::internals(model).statusSeq(), 1);
  EXPECT_EQ(model.statusBanner(), (StatusBanner{"Broker stopped", Kind::info, 1}));

  // Re-showing the failed text after another one makes it an error banner again.
  test::internals(model).fail("Broker unreachable");
  test::writable(model.statusMessage) = "Broker unreachable";
  // The banner for the failed text must be of kind error, not a kind read from its words.
  EXPECT_EQ(model.statusBanner()->kind, Kind::error);
}

// The free function takes legacy mode as an argument and is off by default here. The model's
// method of the same name is tested on its own further down.
std::string friendly(const std::exception& error, bool legacy = false) { return friendlyErrorMessage(error, legacy); }

// Credential-rejection words map to the provider text at any status (400, 500 and 422).
// Operator-session words map to the unlock text, and other 401 and 403 bodies map to the authorize
// text. Other bodies pass through, with a JSON message field unwrapped even when spaces surround
// the body. A body with no usable words falls back to the HTTP status and the raw body, unless its
// words mean the service is unavailable.
TEST(FriendlyErrorMessage, BrokerAnswers) {
  const std::string provider =
      "The provider rejected that key. Check that it is active and has the required permissions, then try again.";
  const std::string unlock = "Unlock Orvane on this Mac, then try again.";
  const std::string authorize =
      "Orvane could not authorize that request. Check the key or unlock the local vault, then try again.";
  const struct {
    int status;
    const char* message;
    std::string expected;
  } cases[] = {
      {400, "Credential validation failed for github", provider},
      {500, "{\"error\": \"upstream said BAD CREDENTIALS\"}", provider},
      {422, "invalid credentials", provider},
      {401, "Invalid or expired local operator session", unlock},
      {403, "Local operator session required", unlock},
      {401, "nope", authorize},
      {403, "{\"message\": \"Forbidden here\"}", authorize},
      {409, "Connector already linked", "Connector already linked"},
      {409, " {\"message\": \"Approval expired\"} ", "Approval expired"},
      // Nothing the broker said is usable: the description decides.
      {500, "", "Broker request failed with HTTP 500: "},
      {502, "{\"detail\": 1}", "Broker request failed with HTTP 502: {\"detail\": 1}"},
      {503, "{\"code\": \"service unavailable\"}",
       "Orvane local service is not reachable. Turn it on or use Repair & Restart."},
  };
  // The broker's body is streamed when a comparison fails, because several rows share a status and
  // the status alone does not point to the failing row.
  for (const auto& c : cases) {
    EXPECT_EQ(friendly(BrokerClientError::requestFailed(c.status, c.message)), c.expected) << c.message;
  }
}

// Plain exceptions are matched by words in their description, whatever the letter case, as the
// capitalized rows show. A description that matches nothing, such as "The disk is full", is passed
// through unchanged. Transport errors are matched by their kind.
TEST(FriendlyErrorMessage, DescriptionsOfOtherFailures) {
  const std::string notReachable = "Orvane local service is not reachable. Turn it on or use Repair & Restart.";
  const std::string vaultLocked =
      "ORV could not unlock the local vault. Use Repair & Restart or open the logs from Advanced.";
  const struct {
    std::string description;
    std::string expected;
  } cases[] = {
      {"Legacy Keychain Unlock Is Disabled in this build",
       "Legacy macOS unlock is disabled. Use Repair & Restart to migrate ORV back to the local vault."},
      {"Could not read OPERATOR BOOTSTRAP item", vaultLocked},
      {"Keychain permission denied", vaultLocked},
      {"User interaction is not allowed.", vaultLocked},
      {"Authorization failed", vaultLocked},
      {"TypeError: Failed to fetch", notReachable},
      {"Service Unavailable", notReachable},
      {"The disk is full", "The disk is full"},
  };
  for (const auto& c : cases) EXPECT_EQ(friendly(std::runtime_error(c.description)), c.expected) << c.description;

  // A refused connection reads as the service being off, while a timeout keeps its own shorter
  // text.
  EXPECT_EQ(friendly(BrokerTransportError(BrokerTransportError::Kind::cannotConnectToHost)), notReachable);
  EXPECT_EQ(friendly(BrokerTransportError(BrokerTransportError::Kind::timedOut)), "The request timed out.");
}

TEST(FriendlyErrorMessage, LegacyModeAsksForThePermission) {
  // With legacy mode on, a keychain permission failure asks the user to approve the prompt instead
  // of giving the vault-locked text seen with the mode off.
  EXPECT_EQ(friendly(std::runtime_error("keychain permission"), true),
            "Legacy unlock permission required. Try unlocking the vault again and approve only if macOS says Orvane.");
}

// The model's method takes no legacy argument and reads the switch from the environment its fakes
// supply.
TEST_F(StatusLine, TheModelReadsTheLegacySwitchFromItsEnvironment) {
  const std::runtime_error error("user interaction is not allowed");
  EXPECT_EQ(model.friendlyErrorMessage(error),
            "ORV could not unlock the local vault. Use Repair & Restart or open the logs from Advanced.");
  // Only the environment changes between the two calls, so the different second text shows that
  // the variable is read when the method is called, not captured when the model was built.
  fakes.environment["TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI"] = "1";
  EXPECT_EQ(model.friendlyErrorMessage(error),
            "Legacy unlock permission required. Try unlocking the vault again and approve only if macOS says Orvane.");
}

}  // namespace
}  // namespace orv
