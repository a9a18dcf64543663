// The agent keys screen drawn offscreen over a model whose values the test sets: its controls are found by
// object name, pressed and typed into, and each state is saved as a screenshot.
#include "app/design/BrandPalette.h"
#include "app/design/InsetPanel.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/SymbolImage.h"
#include "app/model/AppModel.h"
#include "app/screens/agentkeys/ActiveKeysCard.h"
#include "app/screens/agentkeys/AgentAppSetupCard.h"
#include "app/screens/agentkeys/AgentKeyCreateCard.h"
#include "app/screens/agentkeys/AgentKeysScreen.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCard.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/DisclosureGroup.h"
#include "app/screens/common/KeyValueMono.h"
#include "app/screens/common/LockedNotice.h"
#include "app/screens/common/Slot.h"
#include "tests/app/screens/agentkeys/AgentKeysScreenDriving.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/BrokerDouble.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using test::app;
using test::link;

// Builds a step of the given kind and outcome. Every step gets the same title, "Check", so the
// screen tests vary only the kind, the ok flag and the detail that the receipt lists.
AgentHandoffVerificationStep step(AgentHandoffVerificationStep::Kind kind, bool ok, std::string detail) {
  return {kind, ok, "Check", std::move(detail)};
}

// Inherits the driving helpers, so `screen`, `control`, `shown`, `button` and `title` are used
// unqualified. The fixture owns the manual clock, the fakes and the model that the screen is drawn
// over.
class AgentKeysScreenTest : public ::testing::Test, protected test::AgentKeysScreenDriving {
 protected:
  // Swaps the fakes' clock for the manual one before the model is built. Timed model behaviour,
  // such as the two-second copy flash, then moves only when the test calls `clock->advance`.
  AgentKeysScreenTest() {
    AppModelCollaborators collaborators = fakes.collaborators();
    collaborators.clock = clock;
    model = std::make_unique<AppModel>(collaborators);
  }
  // Members are destroyed before base classes, so without this the model would go before the
  // base's `screen`. Resetting the screen first keeps it from outliving the model and clock it was
  // built over.
  ~AgentKeysScreenTest() override {
    screen.reset();
    model.reset();
  }

  // Opens the service gate: a healthy broker, a verified identity and operator status. With
  // `unlocked` false the session id is empty, which keeps the vault gate shut. Two apps are known
  // but only github is connected, so a typed "telegram" is later refused.
  void ready(bool unlocked = true) {
    test::writable(model->health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model->brokerIdentityVerified) = true;
    test::writable(model->operatorStatus) = test::operatorStatusRecord(true, "local-file");
    test::writable(model->operatorSessionID) = unlocked ? "session-1" : "";
    test::writable(model->connectors) =
        std::vector<ConnectorSummary>{app("github", "GitHub"), app("telegram", "Telegram")};
    test::writable(model->connections) = std::vector<ConnectionSummary>{link("github")};
  }

  // Draws the screen at 960 by 1100 through `showScreen`, which also waits for it to settle.
  AgentKeysScreen& show() { return showScreen(*model, *clock, 1100); }
  // The cards under the header, in their layout's order; a slot counts by its card, an empty one not.
  std::vector<std::string> cards() const {
    std::vector<std::string> names;
    const QWidget* body = control(u"orv-agent-keys-body"_s);
    // With no body widget, for example while the notice shows instead, this returns an empty list
    // rather than dereferencing null.
    if (!body) return names;
    for (int index = 0; index < body->layout()->count(); ++index) {
      const QWidget* widget = body->layout()->itemAt(index)->widget();
      // A Slot is replaced by the card it holds. A slot with no content leaves `widget` null and
      // is skipped by the next check.
      if (const auto* slot = dynamic_cast<const Slot*>(widget)) widget = slot->content();
      if (widget) names.push_back(widget->objectName().toStdString());
    }
    return names;
  }

  // A handoff report for the created key's profile.
  void reportSteps(std::vector<AgentHandoffVerificationStep> steps) {
    AgentHandoffVerificationReport report;
    // The report's profile comes from the model's own handoff config for the created key's
    // profile. The card therefore finds the report as its own; a report under any other profile
    // name would not show.
    report.profile = model->makeAgentHandoffConfig(model->createdMasterKeyProfile()).profile();
    report.brokerURL = model->brokerURL().toString().toStdString();
    report.wrapperCommand = "/opt/orvane/Service/script/orv-mcp-launch.sh";
    report.profilePath = "/home/al/.orvane-dev/state/agent-keys/" + report.profile + ".key";
    // checkedAt uses the system clock, not the manual one, so it plays no part in the flash
    // timing.
    report.checkedAt = std::chrono::system_clock::now();
    report.steps = std::move(steps);
    test::writable(model->lastAgentHandoffVerification) = report;
  }

  // Shared with the model through its collaborators; the test keeps this handle so it can advance
  // time.
  std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
  test::AppModelFakes fakes;
  std::unique_ptr<AppModel> model;
};

TEST_F(AgentKeysScreenTest, TheGatesChooseBetweenTheNoticeAndTheCards) {
  // No `ready()` yet, so the health record is unset: the service gate is shut, and the notice
  // shows the power symbol and the off message.
  show();
  EXPECT_TRUE(shown(u"orv-agent-keys-header"_s));
  ASSERT_TRUE(shown(u"orv-locked-notice"_s));
  EXPECT_EQ(control<SymbolImage>(u"orv-locked-notice-symbol"_s)->symbol(), u"power"_s);
  EXPECT_EQ(control<QLabel>(u"orv-locked-notice-title"_s)->text(), u"Finish setup on Home first"_s);
  EXPECT_EQ(control<QLabel>(u"orv-locked-notice-message"_s)->text().toStdString(), AgentKeysText::offMessage);
  test::saveScreenshot(*screen, u"agent-keys-service-off"_s);

  // Service ready but with an empty session id: the same notice now shows the lock symbol and the
  // locked message, and the header stays.
  ready(false);
  test::settle();
  EXPECT_EQ(control<SymbolImage>(u"orv-locked-notice-symbol"_s)->symbol(), u"lock.fill"_s);
  EXPECT_EQ(control<QLabel>(u"orv-locked-notice-message"_s)->text().toStdString(), AgentKeysText::lockedMessage);
  EXPECT_TRUE(shown(u"orv-agent-keys-header"_s));
  test::saveScreenshot(*screen, u"agent-keys-locked"_s);

  // A session id opens the last gate: the three cards appear, and no handoff card shows because
  // nothing has been created.
  test::writable(model->operatorSessionID) = "session-1";
  test::settle();
  EXPECT_EQ(cards(), (std::vector<std::string>{"orv-agent-key-create-card", "orv-active-keys-card",
                                               "orv-agent-app-setup-card"}));
  // Only the record id left: the handoff card still shows, between the create card and the list.
  test::writable(model->createdMasterKeyRecordID) = "mk_1";
  test::settle();
  EXPECT_EQ(cards(), (std::vector<std::string>{"orv-agent-key-create-card", "orv-created-key-handoff-card",
                                               "orv-active-keys-card", "orv-agent-app-setup-card"}));

  // Gates that open again give fresh cards: the advanced group is collapsed, the form values kept.
  control<QToolButton>(u"orv-agent-key-advanced-toggle"_s)->click();
  // The name is written on the model, not on the field. Its survival below shows that the field is
  // filled from the model when the card is rebuilt.
  model->newMasterKeyName = "Kept";
  test::settle();
  EXPECT_TRUE(control<DisclosureGroup>(u"orv-agent-key-advanced"_s)->expanded());
  // Clearing the session shuts the gate and swaps the cards for the notice; reopening it builds
  // the cards anew.
  test::writable(model->operatorSessionID) = "";
  test::settle();
  EXPECT_TRUE(shown(u"orv-locked-notice"_s));
  test::writable(model->operatorSessionID) = "session-1";
  test::settle();
  EXPECT_FALSE(control<DisclosureGroup>(u"orv-agent-key-advanced"_s)->expanded());
  EXPECT_EQ(control<QLineEdit>(u"orv-agent-key-name"_s)->text(), u"Kept"_s);
}

TEST_F(AgentKeysScreenTest, TheCreateCardWritesTheModelAsTheUserTypesAndChooses) {
  // On a fresh model the name, the access level and the hermes highlight all come from the model's
  // defaults.
  ready();
  show();
  EXPECT_EQ(control<QLineEdit>(u"orv-agent-key-name"_s)->text(), u"Hermes Agent"_s);
  EXPECT_EQ(control<QComboBox>(u"orv-agent-key-access"_s)->currentText(), u"Ask before changes"_s);
  EXPECT_EQ(button(u"orv-agent-key-preset-hermes"_s)->tintColor(), BrandPalette::accent);
  // Every other preset stays pewter while hermes is the current agent id.
  for (const auto* name : {"openclaw", "codex", "antigravity"}) {
    EXPECT_EQ(button(u"orv-agent-key-preset-"_s + QLatin1String(name))->tintColor(), BrandPalette::pewter);
  }
  EXPECT_TRUE(button(u"orv-agent-key-make"_s)->isEnabled());
  test::saveScreenshot(*screen, u"agent-keys-create-card"_s);

  // A preset click writes its agent id and key name into the model; the field and the highlight
  // then follow the model.
  button(u"orv-agent-key-preset-openclaw"_s)->click();
  test::settle();
  EXPECT_EQ(model->newMasterKeyAgentID(), "openclaw");
  EXPECT_EQ(control<QLineEdit>(u"orv-agent-key-name"_s)->text(), u"OpenClaw Agent"_s);
  EXPECT_EQ(button(u"orv-agent-key-preset-openclaw"_s)->tintColor(), BrandPalette::accent);
  EXPECT_EQ(button(u"orv-agent-key-preset-hermes"_s)->tintColor(), BrandPalette::pewter);

  // The access menu stores its row's tag.
  auto* access = control<QComboBox>(u"orv-agent-key-access"_s);
  const int readOnly = access->findText(u"Read only"_s);
  // setCurrentIndex does not emit `activated`, which Qt sends only for user choices. The test
  // therefore emits it itself to reach the code that writes the model.
  access->setCurrentIndex(readOnly);
  emit access->activated(readOnly);
  test::settle();
  // The "Read only" row carries the tag "low", the same tag that selects access index 0 in the
  // state tests.
  EXPECT_EQ(model->newMasterKeyMaxRisk(), "low");
  EXPECT_EQ(control<QLabel>(u"orv-scope-risk-text"_s)->text(), u"Read only"_s);

  // Typing an app that is not connected blocks creation and names it.
  control<QToolButton>(u"orv-agent-key-advanced-toggle"_s)->click();
  auto* apps = control<QLineEdit>(u"orv-agent-key-connector-ids"_s);
  apps->setFocus();
  // keyClicks sends real key events, so the field's edit signals fire just as they do when a user
  // types.
  QTest::keyClicks(apps, u"github, telegram"_s);
  test::settle();
  // The model keeps the raw typed text, separators and spaces included; splitting happens only
  // when the scope is reviewed.
  EXPECT_EQ(model->newMasterKeyConnectorIDs(), "github, telegram");
  EXPECT_FALSE(button(u"orv-agent-key-make"_s)->isEnabled());
  // telegram is a known connector with no connection, so it is named in the blocker and creation
  // is refused.
  EXPECT_EQ(control<QLabel>(u"orv-scope-blocker-text"_s)->text(),
            u"Connect telegram before granting it to an agent."_s);
  // Each typed app gets one chip, even the one that is not connected.
  EXPECT_EQ(screen->findChildren<QWidget*>(u"orv-scope-chip"_s).size(), 2);
  test::saveScreenshot(*screen, u"agent-keys-create-card-blocked"_s);

  // "Use connected apps" puts the connected ones into the field.
  button(u"orv-agent-key-use-connected"_s)->click();
  test::settle();
  // Only github has a connection, so it alone fills the field and the blocker goes away.
  EXPECT_EQ(apps->text(), u"github"_s);
  EXPECT_TRUE(button(u"orv-agent-key-make"_s)->isEnabled());
  EXPECT_FALSE(shown(u"orv-scope-blocker"_s));

  // While a creation runs the button spins at its size and cannot be pressed.
  const QSize size = button(u"orv-agent-key-make"_s)->size();
  test::writable(model->isCreatingMasterKey) = true;
  test::settle();
  EXPECT_FALSE(button(u"orv-agent-key-make"_s)->isEnabled());
  EXPECT_TRUE(button(u"orv-agent-key-make"_s)->inFlight());
  EXPECT_EQ(button(u"orv-agent-key-make"_s)->size(), size);
  test::writable(model->isCreatingMasterKey) = false;
}

TEST_F(AgentKeysScreenTest, TheHandoffCardInEachPhase) {
  ready();
  test::writable(model->createdMasterKeyRecordID) = "mk_1";
  // Holding the one-time key puts the card in its unsaved phase: save is allowed, but verify and
  // copy are not.
  test::internals(*model).holdCreatedMasterKey("orv_ak_one-time");
  // The profile is set before `show()`, so the card's first build already uses it.
  model->createdMasterKeyProfile = "hermes-tolve-orv";
  show();

  // Unsaved: nothing to verify or copy yet.
  EXPECT_EQ(control<ORVBadge>(u"orv-handoff-badge"_s)->title(), u"Not saved yet"_s);
  EXPECT_TRUE(button(u"orv-handoff-save"_s)->isEnabled());
  EXPECT_FALSE(button(u"orv-handoff-verify"_s)->isEnabled());
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->isEnabled());
  EXPECT_FALSE(shown(u"orv-handoff-receipt"_s));
  // While unsaved, the config panel is filled with inkElevated at 0.9 opacity.
  EXPECT_EQ(control<InsetPanel>(u"orv-handoff-config"_s)->fill(), withOpacity(BrandPalette::inkElevated, 0.9));
  test::saveScreenshot(*screen, u"agent-keys-handoff-unsaved"_s);

  // "Copy one-time key" copies the key marked as a secret, and only from the menu.
  control<QAction>(u"orv-handoff-copy-key"_s)->trigger();
  // The fake clipboard records each copied text with its sensitivity flag. Exactly one entry shows
  // that the action copied once, and the flag marks it as a secret.
  ASSERT_EQ(fakes.clipboard->texts.size(), 1);
  EXPECT_TRUE(fakes.clipboard->sensitiveFlags.last());

  // Saved.
  test::internals(*model).holdCreatedMasterKey("");
  // With the key released and the profile marked verified, the card moves to its saved phase.
  test::writable(model->createdMasterKeyProfileVerified) = true;
  test::settle();
  EXPECT_EQ(control<ORVBadge>(u"orv-handoff-badge"_s)->title(), u"Saved in Vault"_s);
  EXPECT_TRUE(shown(u"orv-handoff-verify-hint"_s));
  EXPECT_TRUE(button(u"orv-handoff-verify"_s)->isEnabled());
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->isEnabled());
  // Once no key is held, the menu's copy-key action is disabled too.
  EXPECT_FALSE(control<QAction>(u"orv-handoff-copy-key"_s)->isEnabled());
  test::saveScreenshot(*screen, u"agent-keys-handoff-saved"_s);

  // Needs attention.
  using Kind = AgentHandoffVerificationStep::Kind;
  // One failing step turns the receipt to "needs attention". Verify keeps its plain title, and
  // copy stays off until every step passes.
  reportSteps({step(Kind::profilePresent, true, "Owner-only setup profile exists"),
               step(Kind::wrapperExecutable, true, "Wrapper is executable"),
               step(Kind::brokerHealth, false, "Broker did not answer")});
  test::settle();
  ASSERT_TRUE(shown(u"orv-handoff-receipt"_s));
  EXPECT_EQ(control<AgentHandoffVerificationReceipt>(u"orv-handoff-receipt"_s)->state().headline,
            "Handoff needs attention");
  EXPECT_EQ(title(u"orv-handoff-verify"_s), u"Verify setup"_s);
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->isEnabled());
  test::saveScreenshot(*screen, u"agent-keys-handoff-needs-attention"_s);

  // Verified.
  reportSteps({step(Kind::profilePresent, true, "Owner-only setup profile exists"),
               step(Kind::readOnlySmoke, true, "wrapper --check reached the broker")});
  // With every step passing the phase becomes verified: verify reads "Verified", copy opens, and
  // the receipt lists four facts because no config path is shown.
  test::settle();
  EXPECT_EQ(control<AgentHandoffVerificationReceipt>(u"orv-handoff-receipt"_s)->state().headline, "Handoff verified");
  EXPECT_EQ(title(u"orv-handoff-verify"_s), u"Verified"_s);
  EXPECT_TRUE(button(u"orv-handoff-copy"_s)->isEnabled());
  EXPECT_EQ(screen->findChildren<QWidget*>(u"orv-handoff-receipt-fact"_s).size(), 4);
  test::saveScreenshot(*screen, u"agent-keys-handoff-verified"_s);

  // A running verification disables Copy too and spins only its own button.
  test::writable(model->runningActions) = std::set<std::string>{"verifyAgentHandoff:hermes-tolve-orv"};
  // Running actions are keyed by operation and profile. Only this profile's verify spins, and copy
  // is disabled while it runs.
  test::settle();
  EXPECT_TRUE(button(u"orv-handoff-verify"_s)->inFlight());
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->inFlight());
  EXPECT_FALSE(button(u"orv-handoff-copy"_s)->isEnabled());
  test::writable(model->runningActions) = std::set<std::string>{};

  // Copied: the flash follows the model's copy of this profile for two seconds on the model's clock.
  test::writable(model->lastAgentSetupCopyProfile) = "hermes-tolve-orv";
  // The flash responds to a change in the counter, so the profile is written first and the counter
  // bumped after it, as a real copy does.
  test::writable(model->agentSetupCopySeq) = model->agentSetupCopySeq() + 1;
  test::settle();
  EXPECT_EQ(title(u"orv-handoff-copy"_s), u"Copied ✓"_s);
  EXPECT_EQ(button(u"orv-handoff-copy"_s)->tintColor(), BrandPalette::success);
  test::saveScreenshot(*screen, u"agent-keys-handoff-copied"_s);
  // Two seconds on the manual clock end the flash, and the button returns to its plain title.
  clock->advance(2s);
  test::settle();
  EXPECT_EQ(title(u"orv-handoff-copy"_s), u"Copy agent setup"_s);

  // Renaming the profile follows at once: the facts, and the old report no longer shows.
  auto* profile = control<QLineEdit>(u"orv-handoff-profile"_s);
  // Selecting all first makes the typed text replace the old profile instead of adding to it.
  profile->selectAll();
  QTest::keyClicks(profile, u"my profile"_s);
  test::settle();
  EXPECT_EQ(model->createdMasterKeyProfile(), "my profile");
  // "my profile" breaks the profile rule, so the config falls back to "agent-tolve-orv" for the
  // facts, while the model keeps the typed name.
  EXPECT_EQ(control<KeyValueMono>(u"orv-handoff-fact-profile"_s)->value()->text(), u"agent-tolve-orv"_s);
  // The stored report is for "hermes-tolve-orv", which no longer matches the config's profile, so
  // the receipt hides.
  EXPECT_FALSE(shown(u"orv-handoff-receipt"_s));
  EXPECT_EQ(control<ORVBadge>(u"orv-handoff-badge"_s)->title(), u"Saved in Vault"_s);
}

}  // namespace
}  // namespace orv
