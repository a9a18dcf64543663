/*
 * Checks the pure operator session rules, covering when the operator counts as locked and how
 * broker refusals are recognised from an HTTP status and message. It also covers which secret
 * source and user-facing texts each unlock method name maps to, and which vault unlock method
 * follows from what a faked user-presence check reports. Every case goes through a small table
 * whose expected values are written out literally.
 */
#include "core/OperatorSessionRules.h"

#include "tests/support/FakeUserPresence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

// Being unlocked needs either no session requirement or a non-empty session id, and operatorLocked
// is its exact opposite in all six combinations shown.
TEST(OperatorSessionRules, UnlockedWhenSessionsAreNotRequiredOrOneIsHeld) {
  EXPECT_TRUE(operatorUnlocked(false, ""));
  EXPECT_TRUE(operatorUnlocked(true, "sess_1"));
  EXPECT_FALSE(operatorUnlocked(true, ""));
  EXPECT_TRUE(operatorLocked(true, ""));
  EXPECT_FALSE(operatorLocked(false, ""));
  EXPECT_FALSE(operatorLocked(true, "sess_1"));
}

// Both refusals need status 401, and the phrase is found anywhere in the message regardless of
// case. "Local operator session required" matches neither phrase.
TEST(OperatorSessionRules, BrokerRefusalsAreRecognisedByStatusAndPhrase) {
  const struct {
    int status;
    const char* message;
    bool invalidOrExpired;
    bool passphraseRequired;
  } cases[] = {
      {401, "Invalid or expired local operator session", true, false},
      {401, "error: INVALID OR EXPIRED LOCAL OPERATOR SESSION (sess_1)", true, false},
      {403, "Invalid or expired local operator session", false, false},
      {500, "Invalid or expired local operator session", false, false},
      {401, "Operator passphrase is required", false, true},
      {401, "operator PASSPHRASE is required before minting", false, true},
      {400, "Operator passphrase is required", false, false},
      {401, "Local operator session required", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isInvalidOrExpiredOperatorSession(c.status, c.message), c.invalidOrExpired) << c.status << c.message;
    EXPECT_EQ(isOperatorPassphraseRequired(c.status, c.message), c.passphraseRequired) << c.status << c.message;
  }
}

// Only "secure-enclave" changes its prompt with the unlock method; the other names give one prompt
// for both methods.
TEST(OperatorSessionRules, EachUnlockMethodHasItsSourceAndTexts) {
  using Source = OperatorSecretSource;
  const struct {
    const char* method;
    Source source;
    const char* missing;
    const char* promptWithBiometrics;
    const char* promptWithPassword;
  } cases[] = {
      {"local-file", Source::sealedCopyThenLocalFile,
       "Could not read the local operator unlock file. Try Repair & Restart, or open the logs from Advanced.",
       "Unlocking local ORV vault", "Unlocking local ORV vault"},
      {"secure-enclave", Source::sealedCopy,
       "Could not read the sealed operator unlock file. Try Repair & Restart, or turn hardware-sealed unlock off "
       "and on again in Settings > Security.",
       "Approve Touch ID or your Mac password to unlock ORV", "Enter your Mac login password to unlock ORV"},
      {"mac-keychain", Source::legacyKeychain,
       "Could not read the legacy operator unlock item. Use legacy unlock repair only in explicit legacy mode.",
       "Opening Orvane unlock", "Opening Orvane unlock"},
      // Words are compared exactly, so another spelling is the legacy method.
      {"Local-File", Source::legacyKeychain,
       "Could not read the legacy operator unlock item. Use legacy unlock repair only in explicit legacy mode.",
       "Opening Orvane unlock", "Opening Orvane unlock"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operatorSecretSource(c.method), c.source) << c.method;
    EXPECT_EQ(missingOperatorSecretMessage(c.method), c.missing) << c.method;
    EXPECT_EQ(operatorUnlockPromptMessage(c.method, VaultUnlockMethod::biometricsWithPasswordFallback),
              c.promptWithBiometrics)
        << c.method;
    EXPECT_EQ(operatorUnlockPromptMessage(c.method, VaultUnlockMethod::passwordOnly), c.promptWithPassword) << c.method;
  }
  // With no method available, the secure-enclave prompt falls back to the password wording.
  EXPECT_EQ(operatorUnlockPromptMessage("secure-enclave", VaultUnlockMethod::unavailable),
            "Enter your Mac login password to unlock ORV");
}

// Owner authentication must be available for any method, and biometrics only adds the Touch ID
// path on top of it.
TEST(VaultUnlockAuth, TheAvailableMethodFollowsWhatTheComputerCanConfirm) {
  test::FakeUserPresence presence;
  const struct {
    bool owner;
    bool biometrics;
    VaultUnlockMethod expected;
  } cases[] = {
      {true, true, VaultUnlockMethod::biometricsWithPasswordFallback},
      {true, false, VaultUnlockMethod::passwordOnly},
      {false, true, VaultUnlockMethod::unavailable},
      {false, false, VaultUnlockMethod::unavailable},
  };
  for (const auto& c : cases) {
    presence.ownerAvailable = c.owner;
    presence.biometricsAvailable = c.biometrics;
    EXPECT_EQ(VaultUnlockAuth::availableMethod(presence), c.expected) << c.owner << c.biometrics;
  }
  // The platform's default presence check is expected to offer no method in this test build.
  EXPECT_EQ(VaultUnlockAuth::availableMethod(platform::defaultUserPresence()), VaultUnlockMethod::unavailable);
}

}  // namespace
}  // namespace orv
