// Home's handoff card: its situations and the setup profile of a key as functions of the model's values,
// then the card drawn offscreen on Home over a broker double with an accepting launcher, next to the
// agent keys screen of the same model.
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SymbolLabel.h"
#include "app/model/AppModel.h"
#include "app/screens/agentkeys/ActiveKeysCard.h"
#include "app/screens/agentkeys/ActiveKeysCardState.h"
#include "app/screens/agentkeys/AgentKeysScreen.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/overview/HandoffCard.h"
#include "app/screens/overview/HandoffCardState.h"
#include "app/screens/overview/OverviewScreen.h"
#include "tests/app/screens/agentkeys/HandoffOnBroker.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Card and row states are computed from the model through each state's read and make functions,
// with nothing drawn.
class HomeHandoffCardOnModel : public ::testing::Test {
 protected:
  HandoffCardState card(const MasterKeySummary& key, bool copied = false) const {
    return HandoffCardState::make(HandoffCardInputs::read(model, key, copied));
  }
  // Rows are always read with their third input set to false; only the card varies the copied
  // flag.
  ActiveKeyRowState row(const MasterKeySummary& key) const {
    return ActiveKeyRowState::make(ActiveKeyRowInputs::read(model, key, false));
  }

  test::AppModelFakes fakes;
  // The fakes are declared before the model, so they exist when the model is built from their
  // collaborators.
  AppModel model{fakes.collaborators()};
};

// Each case sets the model's last report and at most one running action, then reads the card for
// hermes, whose profile is hermes-tolve-orv. A report whose steps all pass, or that has no steps,
// verifies the card. A failing report shows the receipt but does not verify. A report under
// another profile counts as no report. A verify or copy running for this profile disables both
// buttons, but only the matching button is in flight.
TEST_F(HomeHandoffCardOnModel, TheSituationTable) {
  const MasterKeySummary hermes = test::keyOf("hermes");
  const struct {
    const char* name;
    std::optional<AgentHandoffVerificationReport> report;
    std::string running;
    bool copied;
    std::string tileSymbol;
    QColor tint;
    std::string title;
    bool receipt;
    std::string verifyTitle;
    bool verifyEnabled;
    std::string copyTitle;
    QColor copyTint;
    bool copyEnabled;
    std::string copyHelp;
  } cases[] = {
      {"no report", std::nullopt, "", false, "person.crop.circle.badge.key", BrandPalette::accent,
       "Verify agent handoff", false, "Verify setup", true, "Copy agent setup", BrandPalette::pewter, false,
       "Run Verify setup first; ORV will not copy setup until the wrapper and broker smoke pass."},
      {"a failing report", test::handoffReport("hermes-tolve-orv", {true, false}), "", false,
       "person.crop.circle.badge.key", BrandPalette::accent, "Verify agent handoff", true, "Verify setup", true,
       "Copy agent setup", BrandPalette::pewter, false,
       "Run Verify setup first; ORV will not copy setup until the wrapper and broker smoke pass."},
      {"passed", test::handoffReport("hermes-tolve-orv", {true, true}), "", false, "checkmark.seal.fill",
       BrandPalette::success, "Verified agent handoff", true, "Verified", true, "Copy agent setup",
       BrandPalette::accent, true,
       "Copy the verified agent setup (MCP config) to paste into your agent. No provider secret is copied."},
      {"a report without steps passes", test::handoffReport("hermes-tolve-orv", {}), "", false, "checkmark.seal.fill",
       BrandPalette::success, "Verified agent handoff", true, "Verified", true, "Copy agent setup",
       BrandPalette::accent, true,
       "Copy the verified agent setup (MCP config) to paste into your agent. No provider secret is copied."},
      {"copied", test::handoffReport("hermes-tolve-orv", {true}), "", true, "checkmark.seal.fill",
       BrandPalette::success, "Verified agent handoff", true, "Verified", true, "Copied ✓", BrandPalette::success, true,
       "Copy the verified agent setup (MCP config) to paste into your agent. No provider secret is copied."},
      {"verifying", test::handoffReport("hermes-tolve-orv", {true}), "verifyAgentHandoff:hermes-tolve-orv", false,
       "checkmark.seal.fill", BrandPalette::success, "Verified agent handoff", true, "Verified", false,
       "Copy agent setup", BrandPalette::accent, false,
       "Copy the verified agent setup (MCP config) to paste into your agent. No provider secret is copied."},
      {"copying", test::handoffReport("hermes-tolve-orv", {true}), "copyAgentSetup:hermes-tolve-orv", false,
       "checkmark.seal.fill", BrandPalette::success, "Verified agent handoff", true, "Verified", false,
       "Copy agent setup", BrandPalette::accent, false,
       "Copy the verified agent setup (MCP config) to paste into your agent. No provider secret is copied."},
      {"a report for another profile", test::handoffReport("codex-tolve-orv", {true}), "copyAgentSetup:codex-tolve-orv",
       false, "person.crop.circle.badge.key", BrandPalette::accent, "Verify agent handoff", false, "Verify setup", true,
       "Copy agent setup", BrandPalette::pewter, false,
       "Run Verify setup first; ORV will not copy setup until the wrapper and broker smoke pass."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // writable sets values that the model only exposes for reading, so each case can set the
    // model's state directly.
    test::writable(model.lastAgentHandoffVerification) = c.report;
    // An empty running string stands for no running action at all.
    test::writable(model.runningActions) =
        c.running.empty() ? std::set<std::string>{} : std::set<std::string>{c.running};
    const HandoffCardState state = card(hermes, c.copied);
    EXPECT_EQ(state.tileSymbol, c.tileSymbol);
    EXPECT_EQ(state.tileTint, c.tint);
    EXPECT_EQ(state.title, c.title);
    EXPECT_EQ(state.report.has_value(), c.receipt);
    EXPECT_EQ(state.verify.title, c.verifyTitle);
    // The verify button always takes the tile's tint, so the table lists one tint for both.
    EXPECT_EQ(state.verify.tint, c.tint);
    EXPECT_EQ(state.verify.enabled, c.verifyEnabled);
    EXPECT_EQ(state.verify.inFlight, c.running == "verifyAgentHandoff:hermes-tolve-orv");
    EXPECT_EQ(state.verify.help,
              "Run a harmless local handoff check: profile file, wrapper, broker health, and wrapper --check");
    EXPECT_EQ(state.copy.title, c.copyTitle);
    EXPECT_EQ(state.copy.tint, c.copyTint);
    EXPECT_EQ(state.copy.enabled, c.copyEnabled);
    EXPECT_EQ(state.copy.inFlight, c.running == "copyAgentSetup:hermes-tolve-orv");
    EXPECT_EQ(state.copy.help, c.copyHelp);
  }
}

// The card and the key's row name the same profile, and watch its running keys.
TEST_F(HomeHandoffCardOnModel, AKeysSetupProfileFollowsTheProfileRule) {
  const struct {
    std::string agentId;
    std::string profile;
  } cases[] = {
      {"!!!", "profile-tolve-orv"},       {"x-tolve-orv", "x-tolve-orv"},
      {"my agent", "my_agent-tolve-orv"}, {std::string(55, 'a'), "agent-tolve-orv"},
      {"é", "agent-tolve-orv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agentId);
    const MasterKeySummary key = test::keyOf(c.agentId);
    // A verification running under the derived name marks both the card and the row as in flight,
    // which proves they use the same name.
    test::writable(model.runningActions) = std::set<std::string>{"verifyAgentHandoff:" + c.profile};
    EXPECT_EQ(card(key).profile, c.profile);
    EXPECT_EQ(row(key).profile, c.profile);
    EXPECT_TRUE(card(key).verify.inFlight);
    EXPECT_FALSE(card(key).copy.enabled);
    EXPECT_TRUE(row(key).setup.inFlight);
    // A report under the name shows on both.
    test::writable(model.lastAgentHandoffVerification) = test::handoffReport(c.profile, {true});
    EXPECT_TRUE(card(key).passed);
    EXPECT_TRUE(row(key).verified);
    // The report is cleared so the next agent id starts with no verification.
    test::writable(model.lastAgentHandoffVerification) = std::nullopt;
  }
}

// --- Drawn on Home

class HomeHandoffCard : public test::HandoffOnBroker {
 protected:
  // The screens are destroyed first, the keys screen and then Home, while the model, the selection
  // and the clock they were built on still exist.
  ~HomeHandoffCard() override {
    keysScreen.reset();
    home.reset();
  }

  void showHome() {
    home = std::make_unique<OverviewScreen>(model(), selection, clock);
    // The window is given a fixed size, so the screenshots and layouts are the same from run to
    // run.
    home->resize(980, 1500);
    home->show();
    test::settle();
  }
  void showAgentKeys() {
    keysScreen = std::make_unique<AgentKeysScreen>(model(), clock);
    keysScreen->resize(960, 1300);
    keysScreen->show();
    test::settle();
  }

  // These lookups dereference home, so showHome must run before any of them.
  LabelButton* homeButton(const QString& name) const { return home->findChild<LabelButton*>(name); }
  QString homeTitle(const QString& name) const { return homeButton(name)->label()->text(); }
  const AgentHandoffVerificationReceipt* homeReceipt() const {
    return home->findChild<AgentHandoffVerificationReceipt*>(u"orv-handoff-receipt"_s);
  }
  // A row is found by key id among the shown rows; it is null if the agent keys screen holds no
  // row with that id. showAgentKeys must run first.
  ActiveKeyRow* keyRow(const std::string& id) const {
    for (ActiveKeyRow* row : keysScreen->findChildren<ActiveKeyRow*>()) {
      if (row->id() == id) return row;
    }
    return nullptr;
  }
  static QString setupTitle(const ActiveKeyRow* row) {
    return row->findChild<LabelButton*>(u"orv-active-key-setup"_s)->label()->text();
  }

  SidebarSelection selection;
  test::ManualClock clock;
  std::unique_ptr<OverviewScreen> home;
  std::unique_ptr<AgentKeysScreen> keysScreen;
};

// Of the two listed keys, the card takes k1. It starts unverified, with a pewter, disabled copy
// button. Verify reports on hermes-tolve-orv and enables copy without touching the clipboard. Copy
// puts exactly the profile's config on the clipboard and flashes "Copied ✓" on Home and on k1's
// row, not on k2's row. The flash lasts until the manual clock moves two seconds. A refresh that
// renames the key keeps the same card widget.
TEST_F(HomeHandoffCard, VerifyThenCopyTheMCPConfigurationWhichEveryControlOfTheProfileConfirms) {
  listKeys({agentKey("k1", "hermes", "Hermes Agent"), agentKey("k2", "codex", "Codex Agent")});
  ASSERT_NO_FATAL_FAILURE(refresh());
  showHome();
  auto* card = home->findChild<HandoffCard*>(u"orv-handoff-card"_s);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->key().id, "k1");
  EXPECT_EQ(home->findChild<QLabel*>(u"orv-home-handoff-title"_s)->text(), u"Verify agent handoff"_s);
  EXPECT_TRUE(home->findChild<QWidget*>(u"orv-home-handoff-not-verified"_s));
  EXPECT_FALSE(homeButton(u"orv-home-handoff-copy"_s)->isEnabled());
  EXPECT_EQ(homeButton(u"orv-home-handoff-copy"_s)->tintColor(), BrandPalette::pewter);
  test::saveScreenshot(*home, u"home-handoff-unverified"_s);

  homeButton(u"orv-home-handoff-verify"_s)->click();
  // Waiting for idle as well as for the report makes sure no action is still running before the
  // card's texts are read.
  ASSERT_TRUE(waitFor([&] { return model().lastAgentHandoffVerification().has_value() && idle(); }));
  EXPECT_EQ(model().lastAgentHandoffVerification()->profile, "hermes-tolve-orv");
  EXPECT_EQ(home->findChild<QLabel*>(u"orv-home-handoff-title"_s)->text(), u"Verified agent handoff"_s);
  ASSERT_NE(homeReceipt(), nullptr);
  EXPECT_EQ(homeReceipt()->state().headline, "Handoff verified");
  EXPECT_EQ(homeTitle(u"orv-home-handoff-verify"_s), u"Verified"_s);
  EXPECT_TRUE(homeButton(u"orv-home-handoff-copy"_s)->isEnabled());
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  test::saveScreenshot(*home, u"home-handoff-verified"_s);

  // The copy, started on Home, flashes on the key's row of the agent keys screen too, not on another agent's.
  showAgentKeys();
  homeButton(u"orv-home-handoff-copy"_s)->click();
  // The status message is printed if the wait fails, to show why the copy did not finish.
  ASSERT_TRUE(waitFor([&] { return homeTitle(u"orv-home-handoff-copy"_s) == u"Copied ✓"_s && idle(); }))
      << model().statusMessage();
  ASSERT_EQ(fakes.clipboard->texts.size(), 1);
  EXPECT_EQ(fakes.clipboard->texts.last().toStdString(),
            model().makeAgentHandoffConfig("hermes-tolve-orv").clipboardText());
  // The copied setup must not contain the stored key's text.
  EXPECT_FALSE(fakes.clipboard->texts.last().contains(QLatin1String(kStoredKey)));
  EXPECT_EQ(homeButton(u"orv-home-handoff-copy"_s)->tintColor(), BrandPalette::success);
  // With no one-time key held, the created key's setup profile follows the copied key.
  EXPECT_EQ(model().createdMasterKeyProfile(), "hermes-tolve-orv");
  EXPECT_TRUE(model().createdMasterKeyProfileVerified());
  EXPECT_EQ(setupTitle(keyRow("k1")), u"Copied ✓"_s);
  EXPECT_EQ(setupTitle(keyRow("k2")), u"Verify setup"_s);
  test::saveScreenshot(*home, u"home-handoff-copied"_s);
  // The flash is timed on the manual clock, so it ends only when the test moves the clock.
  clock.advance(2s);
  test::settle();
  EXPECT_EQ(homeTitle(u"orv-home-handoff-copy"_s), u"Copy agent setup"_s);
  EXPECT_EQ(setupTitle(keyRow("k1")), u"Copy setup"_s);

  // A refresh that lists the same key, renamed, keeps the card.
  listKeys({agentKey("k1", "hermes", "Hermes"), agentKey("k2", "codex", "Codex Agent")});
  ASSERT_NO_FATAL_FAILURE(refresh());
  ASSERT_EQ(model().activeMasterKeys().front().name, "Hermes");
  test::settle();
  // Comparing the pointer shows that the refresh updated the existing card instead of building a
  // new one.
  EXPECT_EQ(home->findChild<HandoffCard*>(u"orv-handoff-card"_s), card);

  homeButton(u"orv-home-handoff-manage"_s)->click();
  // The manage button changes the sidebar selection to the agent keys item.
  EXPECT_EQ(selection.value(), SidebarItem::agentKeys());
}

// The cursor key has no saved setup profile, so its first verification step fails with a "No local
// setup profile found at" detail. Home keeps the unverified title and a disabled copy button whose
// tooltip is the not-passed help. On the agent keys screen, the key's row shows an amber dot, a
// visible hint and "Verify setup", and the clipboard stays empty.
TEST_F(HomeHandoffCard, AKeyWithoutASavedProfileFailsItsCheckAndStaysUncopyable) {
  listKeys({agentKey("k9", "cursor", "Cursor Agent")});
  ASSERT_NO_FATAL_FAILURE(refresh());
  showHome();
  showAgentKeys();
  homeButton(u"orv-home-handoff-verify"_s)->click();
  ASSERT_TRUE(waitFor([&] { return model().lastAgentHandoffVerification().has_value() && idle(); }));

  ASSERT_NE(homeReceipt(), nullptr);
  EXPECT_EQ(homeReceipt()->state().headline, "Handoff needs attention");
  const AgentHandoffVerificationStep& local = model().lastAgentHandoffVerification()->steps.front();
  EXPECT_FALSE(local.ok);
  EXPECT_TRUE(local.detail.starts_with("No local setup profile found at ")) << local.detail;
  EXPECT_EQ(home->findChild<QLabel*>(u"orv-home-handoff-title"_s)->text(), u"Verify agent handoff"_s);
  EXPECT_FALSE(homeButton(u"orv-home-handoff-copy"_s)->isEnabled());
  EXPECT_EQ(homeButton(u"orv-home-handoff-copy"_s)->toolTip().toStdString(), CreatedKeyHandoffText::copyHelpNotPassed);

  ActiveKeyRow* row = keyRow("k9");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->state().dotTint, BrandPalette::amber);
  // isVisibleTo checks visibility relative to the row itself, not whether the whole window is
  // shown.
  EXPECT_TRUE(row->findChild<QWidget*>(u"orv-active-key-hint"_s)->isVisibleTo(row));
  EXPECT_EQ(setupTitle(row), u"Verify setup"_s);
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
}

}  // namespace
}  // namespace orv
