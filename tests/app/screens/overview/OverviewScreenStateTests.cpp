// The Home screen's decisions as pure functions of the model's values: the primary button, the hero,
// the start-phase line, the cards, the setup strip, the stats, the connected apps and the recent
// activity; and the audit row they share with the advanced screen.
#include "app/design/BrandPalette.h"
#include "app/screens/common/AuditRowView.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "app/screens/overview/OverviewScreenState.h"
#include "tests/support/RecordBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

using State = OverviewScreenState;
using Action = OverviewPrimaryAction;
using Change = std::function<void(OverviewInputs&)>;

// Every case starts from default inputs with "broker" as the next step and then applies its own
// change. A case that says nothing about the next step is therefore judged at the broker step.
OverviewInputs inputs(const Change& change) {
  OverviewInputs in;
  in.nextStep = "broker";
  change(in);
  return in;
}

// The broker answers and passed the peer check.
void ready(OverviewInputs& in) {
  // Being ready also means unlocked, so cases that need a locked vault turn operatorUnlocked off
  // again after calling ready.
  in.serviceHealthyAndVerified = true;
  in.operatorUnlocked = true;
}

// Verified adds a ready handoff base and a passed verification, and moves on to the proof step;
// the active key count keeps its default.
void verified(OverviewInputs& in) {
  ready(in);
  in.handoffBaseReady = true;
  in.handoffVerified = true;
  in.nextStep = "proof";
}

// The palette role a case names. Roles may share a colour (success is pewter light in this palette),
// so cases compare the colours, not the names.
QColor role(const std::string& name) {
  if (name == "success") return BrandPalette::success;
  if (name == "amber") return BrandPalette::amber;
  if (name == "pewterLight") return BrandPalette::pewterLight;
  if (name == "pewter") return BrandPalette::pewter;
  if (name == "accent") return BrandPalette::accent;
  // An unknown role name fails the test and returns a default colour, which matches no palette
  // colour.
  ADD_FAILURE() << "no role " << name;
  return {};
}

// HexArgb includes the alpha channel, so colours that differ only in transparency still compare as
// different.
std::string colourName(const QColor& colour) { return colour.name(QColor::HexArgb).toStdString(); }

// A port conflict in either field gives "Check again", but the icon comes from the rest of the
// state: power at the broker step, the lock while the operator step is next, and the hourglass
// during a reconcile. A stale_broker value starts a repair only in the status field, while
// start_failed or mismatch in the broker field also starts one. A build match that is unknown
// behaves like a match. A verified flag without a ready base still leads to Verify setup.
TEST(OverviewScreenState, PrimaryButtonTitleIconAndActionFirstMatchWinning) {
  const struct {
    const char* name;
    Change change;
    const char* title;
    const char* icon;
    Action action;
  } cases[] = {
      {"port conflict only in the broker field", [](OverviewInputs& in) { in.serviceStatus.broker = "port_conflict"; },
       "Check again", "power", Action::checkAgain},
      {"port conflict while the operator step is next",
       [](OverviewInputs& in) {
         in.serviceStatus.status = "port_conflict";
         in.nextStep = "operator";
       },
       "Check again", "lock.open.fill", Action::checkAgain},
      {"port conflict during a reconcile",
       [](OverviewInputs& in) {
         in.serviceStatus.status = "port_conflict";
         in.reconcileInProgress = true;
       },
       "Check again", "hourglass", Action::checkAgain},
      {"a reconcile runs", [](OverviewInputs& in) { in.reconcileInProgress = true; }, "Checking service…", "hourglass",
       Action::none},
      {"stale broker", [](OverviewInputs& in) { in.serviceStatus.status = "stale_broker"; }, "Try again",
       "arrow.clockwise", Action::repair},
      {"mismatch in the broker field", [](OverviewInputs& in) { in.serviceStatus.broker = "mismatch"; }, "Try again",
       "arrow.clockwise", Action::repair},
      {"the build does not match", [](OverviewInputs& in) { in.serviceStatus.brokerMatchesInstall = false; },
       "Try again", "arrow.clockwise", Action::repair},
      {"the build match unknown", [](OverviewInputs& in) { in.serviceStatus.brokerMatchesInstall = std::nullopt; },
       "Turn on Orvane", "power", Action::confirmStart},
      {"the build matches", [](OverviewInputs& in) { in.serviceStatus.brokerMatchesInstall = true; }, "Turn on Orvane",
       "power", Action::confirmStart},
      {"stale only in the broker field", [](OverviewInputs& in) { in.serviceStatus.broker = "stale_broker"; },
       "Turn on Orvane", "power", Action::confirmStart},
      {"failed start in the broker field", [](OverviewInputs& in) { in.serviceStatus.broker = "start_failed"; },
       "Try again", "arrow.clockwise", Action::repair},
      {"broker step next, broker ready", [](OverviewInputs& in) { in.serviceHealthyAndVerified = true; }, "Refresh",
       "arrow.clockwise", Action::refresh},
      {"broker step next, broker not ready", [](OverviewInputs&) {}, "Turn on Orvane", "power", Action::confirmStart},
      {"operator", [](OverviewInputs& in) { in.nextStep = "operator"; }, "Unlock the vault", "lock.open.fill",
       Action::unlock},
      {"provider", [](OverviewInputs& in) { in.nextStep = "provider"; }, "Connect an app", "plus.app.fill",
       Action::connectApp},
      {"master key", [](OverviewInputs& in) { in.nextStep = "master-key"; }, "Make agent key", "key.fill",
       Action::makeAgentKey},
      {"everything done and verified",
       [](OverviewInputs& in) {
         verified(in);
         in.activeKeysCount = 1;
       },
       "Copy agent setup", "doc.on.doc.fill", Action::copyAgentSetup},
      {"verified, no key active", verified, "Copy agent setup", "doc.on.doc.fill", Action::verifySetup},
      {"proof, base ready, unverified",
       [](OverviewInputs& in) {
         verified(in);
         in.handoffVerified = false;
         in.activeKeysCount = 1;
       },
       "Verify setup", "checkmark.seal.fill", Action::verifySetup},
      {"proof, verified flag without a ready base",
       [](OverviewInputs& in) {
         in.nextStep = "proof";
         in.handoffVerified = true;
       },
       "Verify setup", "checkmark.seal.fill", Action::verifySetup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OverviewInputs in = inputs(c.change);
    EXPECT_EQ(State::primaryTitle(in), c.title);
    EXPECT_EQ(State::primaryIcon(in), c.icon);
    EXPECT_EQ(State::primaryAction(in), c.action);
  }
  // A reconcile also makes the button work: disabled, spinner.
  EXPECT_TRUE(State::make(inputs([](OverviewInputs& in) { in.reconcileInProgress = true; })).hero.isWorking);
}

// The hero works while any service action, reconcile, unlock or refresh runs, or while a
// verification runs for the active handoff profile. A verification for another profile, or a copy
// for the same profile, does not count.
TEST(OverviewScreenState, WorkingStateAndHints) {
  const struct {
    const char* name;
    Change change;
    bool working;
  } cases[] = {
      {"idle", [](OverviewInputs&) {}, false},
      {"service action", [](OverviewInputs& in) { in.serviceActionInProgress = true; }, true},
      {"reconcile", [](OverviewInputs& in) { in.reconcileInProgress = true; }, true},
      {"unlock", [](OverviewInputs& in) { in.operatorUnlockInProgress = true; }, true},
      {"refresh", [](OverviewInputs& in) { in.isRefreshing = true; }, true},
      {"verification of the active profile",
       [](OverviewInputs& in) {
         in.activeHandoffProfile = "hermes-tolve-orv";
         in.runningActions = {"verifyAgentHandoff:hermes-tolve-orv"};
       },
       true},
      {"verification of another profile",
       [](OverviewInputs& in) {
         in.activeHandoffProfile = "hermes-tolve-orv";
         in.runningActions = {"verifyAgentHandoff:agent-tolve-orv"};
       },
       false},
      {"a copy runs",
       [](OverviewInputs& in) {
         in.activeHandoffProfile = "hermes-tolve-orv";
         in.runningActions = {"copyAgentSetup:hermes-tolve-orv"};
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OverviewScreenState state = State::make(inputs(c.change));
    EXPECT_EQ(state.hero.isWorking, c.working);
    if (c.working) {
      EXPECT_EQ(state.hero.primaryHint, "Orvane is working on this setup step.");
    }
  }

  const struct {
    const char* title;
    const char* hint;
  } hints[] = {
      {"Turn on Orvane", "Starts the private local service on this Mac."},
      {"Try again", "Restarts Orvane's own background service on this Mac."},
      {"Checking service…", "Orvane is checking and restarting its background service."},
      {"Check again", "Checks whether the local service can start now."},
      {"Unlock the vault", "Unlocks the local vault for this session."},
      {"Connect an app", "Opens the app connection step."},
      {"Make agent key", "Opens the agent key creation step."},
      {"Verify setup", "Runs the setup handoff verification."},
      {"Copy agent setup", "Copies the agent setup after verification."},
      {"Refresh", "Runs the next Orvane setup action."},
      {"check again", "Runs the next Orvane setup action."},
  };
  // Hints are matched on the exact title, so the lowercase "check again" gets the same fallback
  // hint as "Refresh".
  for (const auto& h : hints) EXPECT_EQ(State::primaryHint(h.title, false), h.hint) << h.title;
}

// A port conflict shows the same hero as a stopped service. A stale broker overrides whatever the
// next step is. Card and badge tints are compared as colours through role, since two role names
// may share one colour.
TEST(OverviewScreenState, HeroHeadlineBadgeAndTints) {
  const struct {
    const char* name;
    Change change;
    const char* headline;
    const char* badge;
    const char* badgeIcon;
    const char* card;
    const char* badgeTint;
  } cases[] = {
      {"service stopped", [](OverviewInputs&) {},
       "Turn this on once to start sharing safe, limited keys with your agents.", "Service off",
       "exclamationmark.triangle.fill", "pewter", "amber"},
      {"ready but locked",
       [](OverviewInputs& in) {
         ready(in);
         in.operatorUnlocked = false;
         in.nextStep = "operator";
       },
       "Unlock the vault so Orvane can open it.", "Vault locked", "lock.fill", "amber", "amber"},
      {"ready and unlocked, no key",
       [](OverviewInputs& in) {
         ready(in);
         in.nextStep = "provider";
       },
       "Connect your first app to give an agent scoped access.", "Service on", "checkmark.circle.fill", "pewterLight",
       "success"},
      {"handoff ready, unverified",
       [](OverviewInputs& in) {
         verified(in);
         in.handoffVerified = false;
       },
       "Verify your local setup before marking this ready for your agent.", "Handoff not verified", "checkmark.seal",
       "pewterLight", "amber"},
      {"handoff verified", verified, "You're set up. Your agent can use its safe key now.", "Agent-ready",
       "checkmark.seal.fill", "success", "success"},
      {"stale broker, whatever the next step",
       [](OverviewInputs& in) {
         in.serviceStatus.status = "stale_broker";
         in.nextStep = "provider";
       },
       "Repair so your agents use this app's local service.", "Service mismatch", "wrench.and.screwdriver.fill",
       "pewter", "amber"},
      {"failed start", [](OverviewInputs& in) { in.serviceStatus.broker = "start_failed"; },
       "Repair the local service before sharing keys with agents.", "Needs repair", "wrench.and.screwdriver.fill",
       "pewter", "amber"},
      {"port conflict", [](OverviewInputs& in) { in.serviceStatus.status = "port_conflict"; },
       "Turn this on once to start sharing safe, limited keys with your agents.", "Service off",
       "exclamationmark.triangle.fill", "pewter", "amber"},
      {"master key next",
       [](OverviewInputs& in) {
         ready(in);
         in.nextStep = "master-key";
       },
       "Make one safe key for your agent.", "Service on", "checkmark.circle.fill", "pewterLight", "success"},
      {"proof next, base not ready",
       [](OverviewInputs& in) {
         ready(in);
         in.nextStep = "proof";
       },
       "Finish setup to give your agent safe, revocable access.", "Service on", "checkmark.circle.fill", "pewterLight",
       "success"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OverviewHeroState hero = State::make(inputs(c.change)).hero;
    EXPECT_EQ(hero.headline, c.headline);
    EXPECT_EQ(hero.statusTitle, c.badge);
    EXPECT_EQ(hero.statusIcon, c.badgeIcon);
    EXPECT_EQ(hero.heroTint, role(c.card));
    EXPECT_EQ(hero.statusTint, role(c.badgeTint));
  }
}

// Working phases show a spinner and add the elapsed seconds only from three on; for example, 2
// shows nothing and 3 shows "· 3s". Finished or blocked phases show a warning or approval icon and
// no seconds, even after 40 or 90 seconds. The accessibility label joins the title and the detail
// with ". ".
TEST(OverviewScreenState, PhaseLineShowsSecondsOnlyInWorkingPhasesFromThree) {
  using Icon = StartPhaseLineState::Icon;
  const struct {
    LocalServiceStartPhase phase;
    int64_t elapsed;
    Icon icon;
    const char* seconds;
  } cases[] = {
      {LocalServiceStartPhase::installing, 0, Icon::spinner, ""},
      {LocalServiceStartPhase::starting, 1, Icon::spinner, ""},
      {LocalServiceStartPhase::waitingForBroker, 2, Icon::spinner, ""},
      {LocalServiceStartPhase::waitingForBroker, 3, Icon::spinner, "· 3s"},
      {LocalServiceStartPhase::checkingKeychain, 125, Icon::spinner, "· 125s"},
      {LocalServiceStartPhase::ready, 40, Icon::warning, ""},
      {LocalServiceStartPhase::needsApproval, 40, Icon::approval, ""},
      {LocalServiceStartPhase::timedOut, 90, Icon::warning, ""},
      {LocalServiceStartPhase::failed("boom"), 9, Icon::warning, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase.title() + " after " + std::to_string(c.elapsed));
    const StartPhaseLineState line = State::phaseLine(c.phase, c.elapsed);
    EXPECT_EQ(line.icon, c.icon);
    EXPECT_EQ(line.elapsed, c.seconds);
    EXPECT_EQ(line.title, c.phase.title());
    EXPECT_EQ(line.detail, c.phase.detail());
    EXPECT_EQ(line.accessibilityLabel, c.phase.title() + ". " + c.phase.detail());
  }
  EXPECT_EQ(State::phaseLine(LocalServiceStartPhase::failed("boom"), 0).detail, "boom");
  // The installer's own words, as one line nothing reorders.
  EXPECT_EQ(State::phaseLine(LocalServiceStartPhase::failed("bo\u202Eom\u2028trace"), 0).detail, "boom");
  const StartPhaseLineState approval = State::phaseLine(LocalServiceStartPhase::needsApproval, 0);
  EXPECT_EQ(approval.title, "Needs macOS approval");
  EXPECT_EQ(approval.detail, "Unlock the vault before connecting apps or creating agent keys.");

  // A working phase shows the line only while a service action runs. Ready never shows it. Needing
  // approval, a port conflict and a failure show it even with no action running.
  const struct {
    const char* name;
    Change change;
    bool shows;
  } lines[] = {
      {"idle", [](OverviewInputs&) {}, false},
      {"a start runs",
       [](OverviewInputs& in) {
         in.serviceActionInProgress = true;
         in.startPhase = LocalServiceStartPhase::installing;
       },
       true},
      {"a working phase without a running action",
       [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::starting; }, false},
      {"ready", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::ready; }, false},
      {"needs approval", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::needsApproval; }, true},
      {"port conflict", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::portConflict; }, true},
      {"failed", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::failed("boom"); }, true},
  };
  for (const auto& c : lines) EXPECT_EQ(State::make(inputs(c.change)).hero.showsPhaseLine, c.shows) << c.name;
}

// Only a port conflict in the broker field raises the alert, and its content is fixed apart from
// the message, which is the status detail. Recovery text is chosen in this order: a timed-out
// phase's detail beats the grace text; a failed phase gives the installer's first line. A failed
// start, a stale broker or a build mismatch in the status gives the status detail, cleaned of
// overrides and cut at a line separator but not shortened. A reconcile hides the card.
TEST(OverviewScreenState, AlertRecoveryAndActionCards) {
  const std::string statusDetail = "the model's status detail";
  const std::string grace =
      "The local service has not answered yet. You can keep trying, open logs, or reconnect after it starts.";
  const struct {
    const char* name;
    Change change;
    bool alert;
    bool recovery;
    std::string detail;
  } cases[] = {
      {"nothing wrong", [](OverviewInputs&) {}, false, false, ""},
      {"port conflict only in the broker field", [](OverviewInputs& in) { in.serviceStatus.broker = "port_conflict"; },
       true, false, ""},
      {"grace elapsed", [](OverviewInputs& in) { in.offlineGraceElapsed = true; }, false, true, grace},
      {"timed out wins over the grace",
       [](OverviewInputs& in) {
         in.offlineGraceElapsed = true;
         in.startPhase = LocalServiceStartPhase::timedOut;
       },
       false, true, LocalServiceStartPhase::timedOut.detail()},
      {"failed", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::failed("boom"); }, false, true,
       "boom"},
      {"failed in the installer's words",
       [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::failed("boom\u2028trace"); }, false, true,
       "boom"},
      {"failed start in the status", [](OverviewInputs& in) { in.serviceStatus.status = "start_failed"; }, false, true,
       statusDetail},
      {"stale broker", [](OverviewInputs& in) { in.serviceStatus.status = "stale_broker"; }, false, true, statusDetail},
      {"failed start in the service's words",
       [](OverviewInputs& in) {
         in.serviceStatus.status = "start_failed";
         in.statusDetail = "Startup needs attention: \u202Erefused\u2028trace";
       },
       false, true, "Startup needs attention: refused"},
      {"a paragraph longer than a line",
       [](OverviewInputs& in) {
         in.serviceStatus.status = "stale_broker";
         in.statusDetail = std::string(200, 'x');
       },
       false, true, std::string(200, 'x')},
      {"build does not match", [](OverviewInputs& in) { in.serviceStatus.brokerMatchesInstall = false; }, false, true,
       statusDetail},
      {"build match unknown", [](OverviewInputs& in) { in.serviceStatus.brokerMatchesInstall = std::nullopt; }, false,
       false, ""},
      {"start failed phase alone", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::startFailed; },
       false, false, ""},
      {"stale phase alone", [](OverviewInputs& in) { in.startPhase = LocalServiceStartPhase::staleBroker; }, false,
       false, ""},
      {"a reconcile hides the card",
       [](OverviewInputs& in) {
         in.reconcileInProgress = true;
         in.serviceStatus.status = "stale_broker";
       },
       false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OverviewScreenState state = State::make(inputs([&](OverviewInputs& in) {
      // Each case starts with the shared status detail, and a case may then replace it, as the
      // service's-words case does.
      in.statusDetail = statusDetail;
      c.change(in);
    }));
    EXPECT_EQ(state.alert.has_value(), c.alert);
    if (state.alert) {
      EXPECT_EQ(*state.alert, (ServiceAlert{.kind = ServiceAlert::Kind::warning,
                                            .title = "Another app is using the local service port",
                                            .message = statusDetail,
                                            .actionTitle = "Check again",
                                            .actionIcon = "arrow.clockwise"}));
    }
    EXPECT_EQ(state.showsRecovery, c.recovery);
    EXPECT_EQ(state.recoveryDetail, c.detail);
  }

  // The nudge needs a ready, unlocked and verified broker, at least one connected app and no key.
  // The handoff card needs a verified handoff base and a key. A key with no ready base shows no
  // card.
  const struct {
    const char* name;
    Change change;
    OverviewActionCard card;
  } cards[] = {
      {"nothing connected", ready, OverviewActionCard::none},
      {"apps, no key",
       [](OverviewInputs& in) {
         ready(in);
         in.connectedAccountsCount = 1;
       },
       OverviewActionCard::nudge},
      {"apps, no key, locked",
       [](OverviewInputs& in) {
         ready(in);
         in.operatorUnlocked = false;
         in.connectedAccountsCount = 1;
       },
       OverviewActionCard::none},
      {"apps, no key, broker not healthy and verified",
       [](OverviewInputs& in) {
         ready(in);
         in.serviceHealthyAndVerified = false;
         in.connectedAccountsCount = 2;
       },
       OverviewActionCard::none},
      {"handoff base ready with a key",
       [](OverviewInputs& in) {
         verified(in);
         in.connectedAccountsCount = 1;
         in.activeKeysCount = 1;
         in.firstActiveKey = MasterKeySummary{.id = "k1", .status = "active"};
       },
       OverviewActionCard::handoff},
      {"a key but no ready base",
       [](OverviewInputs& in) {
         ready(in);
         in.connectedAccountsCount = 1;
         in.activeKeysCount = 1;
         in.firstActiveKey = MasterKeySummary{.id = "k1", .status = "active"};
       },
       OverviewActionCard::none},
  };
  for (const auto& c : cards) {
    const OverviewScreenState state = State::make(inputs(c.change));
    EXPECT_EQ(state.actionCard, c.card) << c.name;
    // The key goes with the handoff card alone.
    EXPECT_EQ(state.handoffKey.has_value(), c.card == OverviewActionCard::handoff) << c.name;
  }
}

TEST(OverviewScreenState, TheApprovalCardShowsTheTrustMessageAsOneLine) {
  const OverviewScreenState state = State::make(inputs([](OverviewInputs& in) {
    in.needsMacOSApproval = true;
    in.keychainTrustMessage = "Repair \u202Efailed\u2028<html>";
  }));
  ASSERT_TRUE(state.approval.has_value());
  EXPECT_EQ(state.approval->trustMessage, "Repair failed");
}

// Only the five known ids are kept, in order, and "extra" is dropped, so the provider step becomes
// step 3. A done step's help is "title: detail", even when the detail is empty ("Apps: "). A next
// step reads "do this next", and a blocked step asks to finish the earlier steps first. In labels,
// blocked reads as "locked".
TEST(OverviewScreenState, StripKeepsKnownStepsWithTheirLabelsHelpAndNavigation) {
  const std::vector<SetupStepSummary> steps{
      {"broker", "Turn On", "Ready on this Mac", SetupStepState::done, "network"},
      {"operator", "Unlock vault", "Vault ready", SetupStepState::done, "lock.open.fill"},
      {"extra", "Extra", "Not a step", SetupStepState::next, "star"},
      {"provider", "Apps", "", SetupStepState::done, "x"},
      {"master-key", "Agent Key", "0 agent keys active", SetupStepState::next, "key.fill"},
      {"proof", "Proof Check", "Run live smoke after linking", SetupStepState::blocked, "checkmark.seal.fill"},
  };
  const std::vector<SetupStripStep> strip = State::stripOf(steps);
  ASSERT_EQ(strip.size(), 5u);
  std::vector<std::string> ids;
  for (const SetupStripStep& step : strip) ids.push_back(step.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"broker", "operator", "provider", "master-key", "proof"}));
  EXPECT_EQ(strip[4].accessibilityLabel, "Step 5: Proof Check. locked. Run live smoke after linking");
  EXPECT_EQ(strip[3].accessibilityLabel, "Step 4: Agent Key. next step. 0 agent keys active");
  EXPECT_EQ(strip[0].accessibilityLabel, "Step 1: Turn On. done. Ready on this Mac");
  EXPECT_EQ(strip[0].help, "Turn On: Ready on this Mac");
  EXPECT_EQ(strip[2].help, "Apps: ");
  EXPECT_EQ(strip[3].help, "Agent Key: do this next");
  EXPECT_EQ(strip[4].help, "Proof Check: complete earlier setup steps first");
  EXPECT_TRUE(State::stripOf({}).empty());

  ConnectorSummary telegram;
  telegram.id = "telegram";
  using Kind = SetupStripNavigation::Kind;
  const struct {
    const char* id;
    std::optional<ConnectorSummary> recommended;
    bool baseReady;
    SetupStripNavigation expected;
  } navigation[] = {
      {"provider", telegram, false, {Kind::select, SidebarItem::connector("telegram")}},
      {"provider", std::nullopt, true, {}},
      {"master-key", std::nullopt, false, {Kind::select, SidebarItem::agentKeys()}},
      {"proof", telegram, false, {}},
      {"proof", std::nullopt, true, {Kind::verify, std::nullopt}},
      {"broker", telegram, true, {}},
      {"operator", telegram, true, {}},
      {"extra", telegram, true, {}},
  };
  // The provider step leads to the recommended connector only when one is given, even if the base
  // is ready. The master-key step always leads to the agent keys screen. The proof step verifies
  // only on a ready base. Every other id leads nowhere.
  for (const auto& n : navigation) {
    EXPECT_EQ(SetupStripNavigation::of(n.id, n.recommended, n.baseReady), n.expected) << n.id;
  }
}

// While locked, every tile shows "–" in pewter, whatever the counts. The first two tiles also add
// "· unlock to view" and a lock icon. Once unlocked, a nonzero count tints its tile: success for
// apps, accent for keys, amber for approvals. Audit events stay pewter and show the number of
// events.
TEST(OverviewScreenState, StatsHideCountsWhileLockedAndTintByCount) {
  const auto tile = [](const char* value, const char* label, const char* symbol, const char* tint) {
    // Each tile is flattened to "value|label|symbol|colour", so a whole row of tiles compares as
    // one vector.
    return std::string(value) + "|" + label + "|" + symbol + "|" + colourName(role(tint));
  };
  const auto tiles = [](const Change& change) {
    std::vector<std::string> shown;
    for (const StatTileState& stat : State::make(inputs(change)).stats) {
      shown.push_back(stat.value + "|" + stat.label + "|" + stat.systemImage + "|" + colourName(stat.tint));
    }
    return shown;
  };
  EXPECT_EQ(tiles([](OverviewInputs& in) {
              in.operatorLocked = true;
              in.connectedAccountsCount = 3;
              in.approvalsCount = 2;
            }),
            (std::vector<std::string>{tile("–", "Connected apps · unlock to view", "lock.fill", "pewter"),
                                      tile("–", "Agent keys · unlock to view", "lock.fill", "pewter"),
                                      tile("–", "Pending approvals", "hand.raised.fill", "pewter"),
                                      tile("–", "Audit events", "waveform.path.ecg", "pewter")}));
  EXPECT_EQ(tiles([](OverviewInputs& in) {
              in.connectedAccountsCount = 1;
              in.approvalsCount = 1;
              in.auditEvents.resize(7);
            }),
            (std::vector<std::string>{tile("1", "Connected apps", "app.connected.to.app.below.fill", "success"),
                                      tile("0", "Agent keys", "key.fill", "pewter"),
                                      tile("1", "Pending approvals", "hand.raised.fill", "amber"),
                                      tile("7", "Audit events", "waveform.path.ecg", "pewter")}));
  EXPECT_EQ(tiles([](OverviewInputs& in) { in.activeKeysCount = 2; }),
            (std::vector<std::string>{tile("0", "Connected apps", "app.connected.to.app.below.fill", "pewter"),
                                      tile("2", "Agent keys", "key.fill", "accent"),
                                      tile("0", "Pending approvals", "hand.raised.fill", "pewter"),
                                      tile("0", "Audit events", "waveform.path.ecg", "pewter")}));
}

using test::app;
using test::link;

// There are nine active links and one revoked one, and the subtitle counts only the nine. Chips
// stop at eight and keep the order of the links, and a chip's name comes from the connector
// catalogue.
TEST(OverviewScreenState, ConnectedAppsShowLinkedAccountsUpToEight) {
  const ConnectedAppsState apps = State::connectedAppsOf(inputs([](OverviewInputs& in) {
    in.connectors = {app("github", "GitHub"), app("gmail", "Gmail")};
    for (int i = 1; i <= 9; ++i) in.connections.push_back(link(i == 2 ? "gmail" : "github", "a" + std::to_string(i)));
    in.connections.push_back(link("github", "old", "revoked"));
  }));
  EXPECT_EQ(apps.title, "Connected apps");
  EXPECT_EQ(apps.subtitle, "9 linked");
  EXPECT_TRUE(apps.guidance.empty());
  ASSERT_EQ(apps.chips.size(), 8u);
  EXPECT_EQ(apps.chips[0].identity, "github:a1");
  EXPECT_EQ(apps.chips[1].name, "Gmail");
  EXPECT_TRUE(apps.chips[1].enabled);
  EXPECT_EQ(apps.chips[7].identity, "github:a8");

  // Without a catalogue entry, the name is made from the id: it is split at hyphens, empty parts
  // are dropped, and each word's first letter is capitalised, é included, with the rest left as it
  // is. When two catalogue entries share an id, the first one wins.
  EXPECT_EQ(ConnectorVisuals::displayName({}, "my--cool-APP"), "My Cool APP");
  EXPECT_EQ(ConnectorVisuals::displayName({}, "-lead-"), "Lead");
  EXPECT_EQ(ConnectorVisuals::displayName({}, "élan-vital"), "Élan Vital");
  EXPECT_EQ(ConnectorVisuals::displayName({}, ""), "");
  EXPECT_EQ(ConnectorVisuals::displayName({app("x", "First"), app("x", "Second")}, "x"), "First");
}

// With no linked accounts, the title and subtitle are fixed, and the guidance follows the state: a
// needed repair, setup not finished, no starter in the catalogue, or a choice of starters. Here
// only github and telegram appear as starters, github always first, and a repeated id uses its
// first entry. Chips are disabled while a repair is needed, or when the catalogue marks the app
// not_implemented.
TEST(OverviewScreenState, ConnectedAppsOfferStartersWithGuidance) {
  const std::string finish = "Finish the setup steps above, then connect an app.";
  const struct {
    const char* name;
    Change change;
    std::string guidance;
    bool hint;
    // "<id>:<enabled>" per chip.
    std::vector<std::string> chips;
  } cases[] = {
      {"repair required, catalogue with a starter",
       [](OverviewInputs& in) {
         in.repairRequired = true;
         in.connectors = {app("github", "GitHub")};
       },
       "Turn on Orvane on Home to load available apps.",
       false,
       {"github:0"}},
      {"repair required, empty catalogue",
       [](OverviewInputs& in) { in.repairRequired = true; },
       "Turn on Orvane on Home to load available apps.",
       true,
       {}},
      {"not ready, empty catalogue", [](OverviewInputs&) {}, finish, true, {}},
      {"ready, locked, github in the catalogue",
       [](OverviewInputs& in) {
         ready(in);
         in.operatorUnlocked = false;
         in.connectors = {app("slack", "Slack"), app("github", "GitHub")};
       },
       finish,
       false,
       {"github:1"}},
      {"ready, unlocked, no starter",
       [](OverviewInputs& in) {
         ready(in);
         in.connectors = {app("slack", "Slack"), app("gmail", "Gmail")};
       },
       "Refresh ORV to load proof-backed starter apps.",
       false,
       {}},
      {"ready, unlocked, starters in preference order",
       [](OverviewInputs& in) {
         ready(in);
         in.connectors = {app("telegram", "Telegram", "not_implemented"), app("github", "GitHub", "ready"),
                          app("github", "GitHub again", "not_implemented")};
       },
       "Pick a proof-backed starter, or any promoted app in the sidebar.",
       false,
       {"github:1", "telegram:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectedAppsState apps = State::connectedAppsOf(inputs(c.change));
    EXPECT_EQ(apps.title, "Connect your first app");
    EXPECT_EQ(apps.subtitle, "Give an agent scoped access");
    EXPECT_EQ(apps.guidance, c.guidance);
    EXPECT_EQ(apps.showsStarterHint, c.hint);
    std::vector<std::string> chips;
    for (const AppChipState& chip : apps.chips) chips.push_back(chip.identity + ":" + (chip.enabled ? "1" : "0"));
    EXPECT_EQ(chips, c.chips);
  }
  // An enabled starter's help is "Connect <name>" with no accessibility hint. A disabled one
  // explains that the app is not in the current catalog.
  const ConnectedAppsState starters = State::connectedAppsOf(inputs([](OverviewInputs& in) {
    ready(in);
    in.connectors = {app("telegram", "Telegram", "not_implemented"), app("github", "GitHub")};
  }));
  ASSERT_EQ(starters.chips.size(), 2u);
  EXPECT_EQ(starters.chips[0].name, "GitHub");
  EXPECT_EQ(starters.chips[0].help, "Connect GitHub");
  EXPECT_EQ(starters.chips[0].accessibilityHint, "");
  EXPECT_EQ(starters.chips[1].help, "Telegram is not available in the current catalog");
  EXPECT_EQ(starters.chips[1].accessibilityHint, "This app is not available in the current catalog");
}

TEST(OverviewScreenState, RecentEventsAreTheLastFiveNewestFirst) {
  const auto events = [](int count) {
    std::vector<AuditEvent> list;
    for (int i = 1; i <= count; ++i) list.push_back(AuditEvent{.id = "e" + std::to_string(i), .sequence = i});
    return list;
  };
  const auto ids = [](const std::vector<AuditEvent>& list) {
    std::vector<std::string> shown;
    for (const AuditEvent& event : list) shown.push_back(event.id);
    return shown;
  };
  // The newest events are those with the highest sequence at the end of the list. For example,
  // twelve events give e12 down to e8, and fewer than five come back whole, reversed.
  EXPECT_TRUE(recentEventsOf({}, 5).empty());
  EXPECT_EQ(ids(recentEventsOf(events(3), 5)), (std::vector<std::string>{"e3", "e2", "e1"}));
  EXPECT_EQ(ids(recentEventsOf(events(12), 5)), (std::vector<std::string>{"e12", "e11", "e10", "e9", "e8"}));
}

// A row reads "#" and the sequence (even -1), then the action as plain text and the decision. Only
// the exact lowercase "allow" earns the success icon; "Allow" and an empty decision are amber
// warnings. The hash is cut to its first ten characters as a reader counts them, so a shorter hash
// stays whole.
TEST(AuditRowContent, ShowsSequenceActionDecisionAndTheHashStart) {
  const auto repeated = [](const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
  };
  const struct {
    AuditEvent event;
    AuditRowContent content;
  } cases[] = {
      {{.sequence = 12345, .action = "connector.read", .decision = "allow", .hash = std::string(64, 'a')},
       {"#12345", "connector.read", "allow", "checkmark.circle.fill", BrandPalette::success, "aaaaaaaaaa"}},
      {{.sequence = 7, .action = "write", .decision = "Allow", .hash = "abc123"},
       {"#7", "write", "Allow", "exclamationmark.triangle.fill", BrandPalette::amber, "abc123"}},
      {{.sequence = -1, .action = "<b>x</b>", .decision = "", .hash = "ééééééééééé"},
       {"#-1", "<b>x</b>", "", "exclamationmark.triangle.fill", BrandPalette::amber, "éééééééééé"}},
      // Characters as the reader sees them: a letter with its combining accent is one.
      {{.sequence = 8, .action = "read", .decision = "allow", .hash = repeated("e\u0301", 12)},
       {"#8", "read", "allow", "checkmark.circle.fill", BrandPalette::success, repeated("e\u0301", 10)}},
  };
  for (const auto& c : cases) EXPECT_EQ(AuditRowContent::of(c.event), c.content) << c.event.action;
}

}  // namespace
}  // namespace orv
