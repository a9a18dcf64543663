/*
 * Table tests for the pure decisions that startup consults. They cover which phases count as
 * working or failed, which root surface is shown and whether the service is ready for the
 * dashboard handoff. They also cover how onboarding advances, when dashboard content may be
 * revealed, how a QA harness key in the bundle dictionary blocks service commands, and how the
 * vault unlock method is chosen and worded. Each test feeds fixed inputs and compares the result.
 * The surface and handoff functions take plain booleans, so the rows spell out every precedence
 * between their rules.
 */
#include "core/DashboardReadinessPolicy.h"
#include "core/OnboardingStateMachine.h"
#include "core/QaHarnessServicePolicy.h"
#include "core/RootSurfaceRouting.h"
#include "core/VaultUnlockMethod.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Phase = RootSurfaceStartupPhase;

// The twelve phases fall into three groups: four working phases, five failure phases, and idle,
// ready and needsApproval, which belong to neither. No phase is both working and failed.
TEST(StartupPhase, WorkingAndFailureGroups) {
  const struct {
    Phase phase;
    bool working;
    bool failure;
  } cases[] = {
      {Phase::idle, false, false},
      {Phase::installing, true, false},
      {Phase::starting, true, false},
      {Phase::waitingForBroker, true, false},
      {Phase::checkingKeychain, true, false},
      {Phase::ready, false, false},
      {Phase::needsApproval, false, false},
      {Phase::portConflict, false, true},
      {Phase::staleBroker, false, true},
      {Phase::startFailed, false, true},
      {Phase::timedOut, false, true},
      {Phase::failed, false, true},
  };
  for (const auto& c : cases) {
    // The phase is printed as its integer so that a failing row can be identified.
    EXPECT_EQ(c.phase.isWorking(), c.working) << static_cast<int>(c.phase);
    EXPECT_EQ(c.phase.isFailure(), c.failure) << static_cast<int>(c.phase);
  }
}

// Each field defaults to the idle, nothing-known state, and the expected surface defaults to
// firstRunWelcome. A case therefore sets only the inputs its rule needs. name is used by PrintTo
// and also by the test-name generator, so names must be unique identifiers.
struct SelectCase {
  const char* name;
  bool brokerReady = false;
  bool webViewLoadFailed = false;
  bool repairRequired = false;
  Phase phase = Phase::idle;
  bool installed = false;
  bool loaded = false;
  bool listening = false;
  int64_t elapsed = 0;
  RootSurface expected = RootSurface::firstRunWelcome;
  friend void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }
};

class SurfaceSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SurfaceSelection, FirstMatchingRuleWins) {
  const SelectCase& c = GetParam();
  // The final argument, 5, is the grace that elapsed is measured against. StartingWithinGrace uses
  // 4 and stays on splash, while StartingAtGrace uses 5 and falls to nativeShell, so reaching the
  // grace exactly already counts as past it.
  EXPECT_EQ(RootSurfaceRouting::select(c.brokerReady, c.webViewLoadFailed, c.repairRequired, c.phase, c.installed,
                                       c.loaded, c.listening, c.elapsed, 5),
            c.expected);
}

// Because of the auto&& parameter this is an abbreviated function template, so each lambda type is
// accepted. The case is built from the defaults, and the lambda then changes only the fields its
// rule needs.
SelectCase make(const char* name, RootSurface expected, auto&& adjust) {
  SelectCase c;
  c.name = name;
  c.expected = expected;
  adjust(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(Rules, SurfaceSelection,
                         ::testing::Values(make("FailedPhaseWinsOverReady", RootSurface::nativeShell,
                                                [](SelectCase& c) {
                                                  c.brokerReady = true;
                                                  c.phase = Phase::timedOut;
                                                }),
                                           make("RepairWhileInstalled", RootSurface::nativeShell,
                                                [](SelectCase& c) {
                                                  c.brokerReady = true;
                                                  c.repairRequired = true;
                                                  c.installed = true;
                                                }),
                                           make("RepairNotInstalledReady", RootSurface::dashboard,
                                                [](SelectCase& c) {
                                                  c.brokerReady = true;
                                                  c.repairRequired = true;
                                                }),
                                           make("ReadyButWebFailed", RootSurface::webFallback,
                                                [](SelectCase& c) {
                                                  c.brokerReady = true;
                                                  c.webViewLoadFailed = true;
                                                }),
                                           make("WebFailedWithoutReady", RootSurface::webFallback,
                                                [](SelectCase& c) { c.webViewLoadFailed = true; }),
                                           make("WebFailedButFailurePhase", RootSurface::nativeShell,
                                                [](SelectCase& c) {
                                                  c.webViewLoadFailed = true;
                                                  c.phase = Phase::portConflict;
                                                }),
                                           make("ApprovalBeforeListening", RootSurface::firstRunWelcome,
                                                [](SelectCase& c) {
                                                  c.phase = Phase::needsApproval;
                                                  c.loaded = true;
                                                  c.listening = true;
                                                }),
                                           make("LoadedAndListening", RootSurface::dashboard,
                                                [](SelectCase& c) {
                                                  c.loaded = true;
                                                  c.listening = true;
                                                }),
                                           make("StartingWithinGrace", RootSurface::splash,
                                                [](SelectCase& c) {
                                                  c.phase = Phase::starting;
                                                  c.installed = true;
                                                  c.loaded = true;
                                                  c.elapsed = 4;
                                                }),
                                           make("StartingAtGrace", RootSurface::nativeShell,
                                                [](SelectCase& c) {
                                                  c.phase = Phase::starting;
                                                  c.installed = true;
                                                  c.loaded = true;
                                                  c.elapsed = 5;
                                                }),
                                           make("WaitingPastGrace", RootSurface::nativeShell,
                                                [](SelectCase& c) {
                                                  c.phase = Phase::waitingForBroker;
                                                  c.installed = true;
                                                  c.loaded = true;
                                                  c.elapsed = 60;
                                                }),
                                           make("InstallingPastGraceIsSplash", RootSurface::splash,
                                                [](SelectCase& c) {
                                                  c.phase = Phase::installing;
                                                  c.installed = true;
                                                  c.loaded = true;
                                                  c.elapsed = 60;
                                                }),
                                           make("StartingNotLoadedIsSplash", RootSurface::splash,
                                                [](SelectCase& c) {
                                                  c.phase = Phase::starting;
                                                  c.installed = true;
                                                  c.elapsed = 60;
                                                }),
                                           make("IdleNothingInstalled", RootSurface::firstRunWelcome,
                                                [](SelectCase&) {}),
                                           make("ReadyPhaseWithoutBroker", RootSurface::firstRunWelcome,
                                                [](SelectCase& c) { c.phase = Phase::ready; })),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DashboardHandoff, ServiceReadiness) {
  const struct {
    // The fields follow the argument order of serviceReadyForDashboardHandoff: listening,
    // observed, conflict, stale, failed, unavailable.
    bool listening, observed, conflict, stale, failed, unavailable, expected;
  } cases[] = {
      {false, true, false, false, false, true, true},    // unavailable but a broker was seen listening
      {false, false, false, false, false, true, false},  // unavailable and nothing seen
      {true, true, false, true, false, false, false},    // stale even while listening
      {true, true, true, false, false, false, false},
      {true, false, false, false, true, false, false},
      {true, false, false, false, false, false, true},
      {false, true, false, false, false, false, true},
      {false, false, false, false, false, false, false},
      {true, false, false, false, false, true, false},  // unavailable status wins over its own listening flag
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RootSurfaceRouting::serviceReadyForDashboardHandoff(c.listening, c.observed, c.conflict, c.stale,
                                                                  c.failed, c.unavailable),
              c.expected);
  }
}

// The two flags are each read by one step only. turnOn advances on the first flag and connect on
// the second, each ignoring the other flag. welcome always moves on to turnOn, and key stays put.
TEST(Onboarding, StepsAdvanceOnlyWhenTheirConditionHolds) {
  using S = OnboardingStep;
  EXPECT_EQ(OnboardingStateMachine::nextStep(false, false, S::welcome), S::turnOn);
  EXPECT_EQ(OnboardingStateMachine::nextStep(false, true, S::turnOn), S::turnOn);
  EXPECT_EQ(OnboardingStateMachine::nextStep(true, false, S::turnOn), S::connect);
  EXPECT_EQ(OnboardingStateMachine::nextStep(true, false, S::connect), S::connect);
  EXPECT_EQ(OnboardingStateMachine::nextStep(false, true, S::connect), S::key);
  EXPECT_EQ(OnboardingStateMachine::nextStep(false, false, S::key), S::key);
}

TEST(Onboarding, RawValues) {
  // Every step survives a round trip through its raw value. Parsing is exact: "TurnOn" differs
  // only in case and is still rejected, and an empty string gives no step.
  for (const OnboardingStep step : allOnboardingSteps) EXPECT_EQ(onboardingStepFromRawValue(rawValue(step)), step);
  EXPECT_EQ(rawValue(OnboardingStep::turnOn), "turnOn");
  EXPECT_FALSE(onboardingStepFromRawValue("TurnOn").has_value());
  EXPECT_FALSE(onboardingStepFromRawValue("").has_value());
}

// Content counts as rendered only when the probe's first flag is set, both counts are nonzero and
// readyState is not exactly "loading". When rendered, the probe's last flag decides between an
// immediate reveal and confirmWithSnapshot. Once snapshots are exhausted, rendered content is
// revealed either way.
TEST(DashboardReadiness, RevealOnlyRenderedContent) {
  using D = DashboardRevealDecision;
  const struct {
    DashboardReadinessProbe probe;
    bool rendered;
    D onProbe;
    D onExhausted;
  } cases[] = {
      {{true, 10, 10, "loading", true}, false, D::notRendered, D::notRendered},
      {{true, 10, 10, "interactive", false}, true, D::confirmWithSnapshot, D::reveal},
      {{true, 10, 10, "complete", true}, true, D::reveal, D::reveal},
      {{false, 10, 10, "complete", true}, false, D::notRendered, D::notRendered},
      {{true, 0, 10, "complete", true}, false, D::notRendered, D::notRendered},
      {{true, 10, 0, "complete", true}, false, D::notRendered, D::notRendered},
      {{true, 1, 1, "Loading", false}, true, D::confirmWithSnapshot, D::reveal},  // case-sensitive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DashboardReadinessPolicy::contentIsRendered(c.probe), c.rendered) << c.probe.readyState;
    EXPECT_EQ(DashboardReadinessPolicy::decideOnProbe(c.probe), c.onProbe) << c.probe.readyState;
    EXPECT_EQ(DashboardReadinessPolicy::decideOnSnapshotExhausted(c.probe), c.onExhausted) << c.probe.readyState;
  }
}

// The mere presence of ORVQAHarnessMode blocks every command, whether it holds a number or the
// read-only string. A bundle without the key allows all three commands.
TEST(QaHarness, AnyValueBlocksEveryCommand) {
  const PlistDictionary plain{{"CFBundleName", "Orvane"}};
  const PlistDictionary numeric{{"ORVQAHarnessMode", 1}};
  const PlistDictionary readOnly{{"ORVQAHarnessMode", "read-only-first-run-smoke-v1"}};
  const PlistDictionary padded{{"ORVQAHarnessMode", " read-only-first-run-smoke-v1"}};
  for (const char* command : {"status", "install", "resetLocalVaultState"}) {
    EXPECT_TRUE(QaHarnessServicePolicy::allows(command, plain));
    EXPECT_FALSE(QaHarnessServicePolicy::allows(command, numeric));
    EXPECT_FALSE(QaHarnessServicePolicy::allows(command, readOnly));
  }
  // Only the exact read-only string marks a read-only harness. A numeric value or a leading space
  // does not.
  EXPECT_FALSE(QaHarnessServicePolicy::isReadOnlyHarness(plain));
  EXPECT_FALSE(QaHarnessServicePolicy::isReadOnlyHarness(numeric));
  EXPECT_TRUE(QaHarnessServicePolicy::isReadOnlyHarness(readOnly));
  EXPECT_FALSE(QaHarnessServicePolicy::isReadOnlyHarness(padded));
}

TEST(VaultUnlock, MethodAndWording) {
  // With the first flag false the method is unavailable, whatever the second flag says. With it
  // true, the second flag chooses between biometrics with password fallback and password only.
  EXPECT_EQ(VaultUnlockMethod::resolve(false, true), VaultUnlockMethod::unavailable);
  EXPECT_EQ(VaultUnlockMethod::resolve(false, false), VaultUnlockMethod::unavailable);
  EXPECT_EQ(VaultUnlockMethod::resolve(true, true), VaultUnlockMethod::biometricsWithPasswordFallback);
  EXPECT_EQ(VaultUnlockMethod::resolve(true, false), VaultUnlockMethod::passwordOnly);

  // Only the unavailable method cannot authenticate, yet it still supplies complete wording. The
  // password and unavailable methods share the lock.shield symbol.
  const struct {
    VaultUnlockMethod method;
    bool canAuthenticate;
    const char* offerTitle;
    const char* methodPhrase;
    const char* featureName;
    const char* symbolName;
    const char* approvalInstruction;
  } cases[] = {
      {VaultUnlockMethod::biometricsWithPasswordFallback, true, "Secure with Touch ID?",
       "Touch ID or your Mac password", "Touch ID unlock", "touchid",
       "Approve Touch ID or your Mac password when macOS asks."},
      {VaultUnlockMethod::passwordOnly, true, "Secure with your Mac password?", "your Mac login password",
       "Mac password unlock", "lock.shield", "Enter your Mac login password when macOS asks."},
      {VaultUnlockMethod::unavailable, false, "Secure unlock unavailable", "macOS authentication",
       "Hardware-sealed unlock", "lock.shield", "macOS authentication is unavailable on this Mac."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.method.canAuthenticate(), c.canAuthenticate);
    EXPECT_EQ(c.method.offerTitle(), c.offerTitle);
    EXPECT_EQ(c.method.methodPhrase(), c.methodPhrase);
    EXPECT_EQ(c.method.featureName(), c.featureName);
    EXPECT_EQ(c.method.symbolName(), c.symbolName);
    EXPECT_EQ(c.method.approvalInstruction(), c.approvalInstruction);
  }
}

}  // namespace
}  // namespace orv
