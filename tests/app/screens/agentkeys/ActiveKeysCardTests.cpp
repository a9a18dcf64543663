// The active keys list: the list and each row's values as functions of the model's values, then the rows
// drawn offscreen on the agent keys screen over a broker double with an accepting launcher.
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/StatusDot.h"
#include "app/design/SymbolLabel.h"
#include "app/model/AppModel.h"
#include "app/screens/agentkeys/ActiveKeysCard.h"
#include "app/screens/agentkeys/ActiveKeysCardState.h"
#include "app/screens/agentkeys/AgentKeysScreen.h"
#include "app/screens/common/RevokeLabelButton.h"
#include "tests/app/screens/agentkeys/HandoffOnBroker.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Starts from an active key for the given agent, then sets the name and scopes; the number of
// scopes is what the row's "N allowed app(s)" line counts.
MasterKeySummary namedKey(std::string id, std::string agentId, std::string name, std::vector<std::string> scopes) {
  MasterKeySummary record = test::key(std::move(id), "active", std::move(agentId));
  record.name = std::move(name);
  record.scopes = std::move(scopes);
  return record;
}

// Row and card states are computed from an AppModel over the fakes with no widgets drawn, so each
// case only writes model values through test::writable and reads the derived state.
class ActiveKeysOnModel : public ::testing::Test {
 protected:
  // The copied flag is passed in rather than read from the model, so a case can ask for the
  // "Copied ✓" state without running a copy.
  ActiveKeyRowState row(const MasterKeySummary& key, bool copied = false) const {
    return ActiveKeyRowState::make(ActiveKeyRowInputs::read(model, key, copied));
  }

  test::AppModelFakes fakes;
  // Built from the fakes' collaborators; this works because members are initialized in declaration
  // order and fakes comes first.
  AppModel model{fakes.collaborators()};
};

// Listing needs the status to be exactly "active": "Active" and "revoked" are dropped, and the
// subtitle counts only the keys kept, in their model order.
TEST_F(ActiveKeysOnModel, OnlyKeysExactlyActiveAreListedAndCounted) {
  // With no keys at all the card still has a subtitle, "0 in use", and an empty list.
  EXPECT_EQ(ActiveKeysCardState::make(ActiveKeysCardInputs::read(model)),
            (ActiveKeysCardState{.subtitle = "0 in use", .keys = {}}));
  test::writable(model.masterKeys) = {test::key("k1"), test::key("k2", "Active"), test::key("k3", "revoked"),
                                      test::key("k4")};
  const ActiveKeysCardState state = ActiveKeysCardState::make(ActiveKeysCardInputs::read(model));
  EXPECT_EQ(state.subtitle, "2 in use");
  ASSERT_EQ(state.keys.size(), 2u);
  EXPECT_EQ(state.keys[0].id, "k1");
  EXPECT_EQ(state.keys[1].id, "k4");
}

// Every case uses the same key for profile "hermes-tolve-orv". A report or running action for
// another profile, such as "codex-tolve-orv", leaves this row as if there were none. A report with
// no steps counts as verified, while a failing step turns the dot amber and keeps "Verify setup".
TEST_F(ActiveKeysOnModel, TheRowTable) {
  const MasterKeySummary hermes = namedKey("k1", "hermes", "Hermes Agent", {"connector:github"});
  const std::string verifyHelp = "Run a harmless local handoff check before copying this setup";
  const std::string copyHelp = "Copy this verified agent setup (MCP config) — no provider secret is copied";
  const struct {
    const char* name;
    std::optional<AgentHandoffVerificationReport> report;
    std::string running;
    bool copied;
    QColor dot;
    bool receipt;
    bool hint;
    std::string title;
    std::string symbol;
    std::optional<QColor> tint;
    bool enabled;
    std::string accessibility;
    std::string help;
  } cases[] = {
      {"no report", std::nullopt, "", false, BrandPalette::success, false, false, "Verify setup", "checkmark.seal",
       std::nullopt, true, "Verify setup for Hermes Agent", verifyHelp},
      {"a failing broker step", test::handoffReport("hermes-tolve-orv", {true, false}), "", false, BrandPalette::amber,
       true, true, "Verify setup", "checkmark.seal", std::nullopt, true, "Verify setup for Hermes Agent", verifyHelp},
      {"verified", test::handoffReport("hermes-tolve-orv", {true, true}), "", false, BrandPalette::success, true, false,
       "Copy setup", "doc.on.doc", std::nullopt, true, "Copy setup for Hermes Agent", copyHelp},
      {"a report without steps", test::handoffReport("hermes-tolve-orv", {}), "", false, BrandPalette::success, true,
       false, "Copy setup", "doc.on.doc", std::nullopt, true, "Copy setup for Hermes Agent", copyHelp},
      {"copied", test::handoffReport("hermes-tolve-orv", {true}), "", true, BrandPalette::success, true, false,
       "Copied ✓", "checkmark.circle.fill", BrandPalette::success, true, "Copy setup for Hermes Agent", copyHelp},
      {"copying", test::handoffReport("hermes-tolve-orv", {true}), "copyAgentSetup:hermes-tolve-orv", false,
       BrandPalette::success, true, false, "Copy setup", "doc.on.doc", std::nullopt, false,
       "Copy setup for Hermes Agent", copyHelp},
      {"verifying", std::nullopt, "verifyAgentHandoff:hermes-tolve-orv", false, BrandPalette::success, false, false,
       "Verify setup", "checkmark.seal", std::nullopt, false, "Verify setup for Hermes Agent", verifyHelp},
      {"another profile's failing report and copy", test::handoffReport("codex-tolve-orv", {false}),
       "copyAgentSetup:codex-tolve-orv", false, BrandPalette::success, false, false, "Verify setup", "checkmark.seal",
       std::nullopt, true, "Verify setup for Hermes Agent", verifyHelp},
  };
  // SCOPED_TRACE tags any failure with the case's name, since all cases share one loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writable(model.lastAgentHandoffVerification) = c.report;
    // The running set is replaced rather than added to, so each case sees only its own action. An
    // empty string means nothing is running.
    test::writable(model.runningActions) =
        c.running.empty() ? std::set<std::string>{} : std::set<std::string>{c.running};
    // Only the model's report, the running set and the copied flag change between cases; the key
    // itself stays the same.
    const ActiveKeyRowState state = row(hermes, c.copied);
    EXPECT_EQ(state.dotTint, c.dot);
    // A report is kept on the row only when it belongs to this row's profile.
    EXPECT_EQ(state.report.has_value(), c.receipt);
    EXPECT_EQ(state.needsAttention, c.hint);
    // In every case the replacement hint shows exactly when the row needs attention.
    EXPECT_EQ(state.showsReplacementHint, c.hint);
    EXPECT_EQ(state.setup.title, c.title);
    EXPECT_EQ(state.setup.symbol, c.symbol);
    EXPECT_EQ(state.setup.tint, c.tint);
    EXPECT_EQ(state.setup.enabled, c.enabled);
    // In every case the setup button is disabled exactly when it shows a spinner, which happens
    // only while a copy or verify for this row's own profile runs.
    EXPECT_EQ(state.setup.inFlight, !c.enabled);
    EXPECT_EQ(state.setup.accessibilityLabel, c.accessibility);
    EXPECT_EQ(state.setup.help, c.help);
    // No case runs a revokeKey action, so the row never shows as revoking here.
    EXPECT_FALSE(state.revoking);
  }
}

// A single scope is "app" and zero or two are "apps". A name holding markup is carried through
// unchanged into the name, the accessible labels and the dialog message.
TEST_F(ActiveKeysOnModel, TheKeyLineTheLabelsAndTheDialogMessage) {
  const struct {
    std::vector<std::string> scopes;
    std::string line;
  } cases[] = {
      {{"connector:github"}, "hermes · 1 allowed app"},
      {{}, "hermes · 0 allowed apps"},
      {{"connector:github", "connector:gmail"}, "hermes · 2 allowed apps"},
  };
  // Each case has a different scope list under the same marked-up name, so only the count line
  // should change.
  for (const auto& c : cases) {
    const ActiveKeyRowState state = row(namedKey("k1", "hermes", "<b>Hermes</b>", c.scopes));
    EXPECT_EQ(state.scopeLine, c.line);
    EXPECT_EQ(state.name, "<b>Hermes</b>");
    EXPECT_EQ(state.revokeAccessibility, "Revoke <b>Hermes</b>");
    EXPECT_EQ(state.templateAccessibility, "Use <b>Hermes</b> as replacement template");
    EXPECT_EQ(state.confirmationMessage,
              "<b>Hermes</b> stops working immediately for hermes. Your connected apps stay linked.");
  }
}

// A row spins only for "revokeKey:" followed by exactly its id. "revokeKey:k12" does not match k1
// by prefix, and "revokeProxy:k1" spins no key row.
TEST_F(ActiveKeysOnModel, OnlyTheRowsOwnRevokeKeySpins) {
  const MasterKeySummary k1 = namedKey("k1", "hermes", "One", {});
  const MasterKeySummary k2 = namedKey("k2", "hermes", "Two", {});
  const struct {
    std::string running;
    bool k1Revoking;
    bool k2Revoking;
  } cases[] = {
      {"revokeKey:k1", true, false},
      {"revokeProxy:k1", false, false},
      {"revokeKey:k12", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.running);
    // Each case runs a single action, so the outcome for k1 and k2 depends on that string alone.
    test::writable(model.runningActions) = std::set<std::string>{c.running};
    EXPECT_EQ(row(k1).revoking, c.k1Revoking);
    EXPECT_EQ(row(k2).revoking, c.k2Revoking);
    // The same helper with the proxy prefix is in flight only for "revokeProxy:k1", which shows
    // that the prefix separates the two kinds of revoke.
    EXPECT_EQ(RevokeLabelState::make(model.runningActions(), "revokeProxy:", "k1").inFlight,
              c.running == "revokeProxy:k1");
  }
}

// --- Drawn on the agent keys screen

class ActiveKeyRows : public test::HandoffOnBroker {
 protected:
  // Destroys the screen in the destructor body, while the model and clock it was built over still
  // exist.
  ~ActiveKeyRows() override { screen.reset(); }

  // Each call builds a fresh screen over the same model and clock. The tall size gives room for
  // every row, and the settle lets pending events run before widgets are read.
  void show() {
    screen = std::make_unique<AgentKeysScreen>(model(), clock);
    screen->resize(960, 1300);
    screen->show();
    test::settle();
  }
  ActiveKeysCard* card() const { return screen->findChild<ActiveKeysCard*>(u"orv-active-keys-card"_s); }
  // Finds a row by key id and returns null when there is none; the revoke test waits on that null
  // to see a key leave the list.
  ActiveKeyRow* keyRow(const std::string& id) const {
    for (ActiveKeyRow* row : card()->rows()) {
      if (row->id() == id) return row;
    }
    return nullptr;
  }
  static LabelButton* setup(const ActiveKeyRow* row) { return row->findChild<LabelButton*>(u"orv-active-key-setup"_s); }
  static QString setupTitle(const ActiveKeyRow* row) { return setup(row)->label()->text(); }
  static RevokeLabelButton* revokeButton(const ActiveKeyRow* row) {
    return row->findChild<RevokeLabelButton*>(u"orv-active-key-revoke"_s);
  }

  // Time advances only through advance(), so the copied flash ends exactly when a test moves the
  // clock.
  test::ManualClock clock;
  std::unique_ptr<AgentKeysScreen> screen;
};

TEST_F(ActiveKeyRows, EmptyThenTwoRowsThatARefreshKeepsWithTheirFlashAndDialog) {
  // Refreshing before the screen exists means its first drawing already shows the broker's empty
  // key list.
  ASSERT_NO_FATAL_FAILURE(refresh());
  show();
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->findChild<SectionHeader*>(u"orv-active-keys-header"_s)->subtitle(), u"0 in use"_s);
  EXPECT_TRUE(card()->findChild<QWidget*>(u"orv-empty-state"_s)->isVisibleTo(card()));
  EXPECT_EQ(card()->findChild<QLabel*>(u"orv-empty-state-title"_s)->text(), u"No agent keys yet"_s);
  test::saveScreenshot(*card(), u"agent-keys-active-keys-empty"_s);

  // The broker is scripted with two keys, and the refresh loads them. Cursor's key has no allowed
  // apps, as its detail line shows.
  listKeys({agentKey("k1", "hermes", "Hermes Agent"), agentKey("k2", "cursor", "Cursor Agent", 0)});
  ASSERT_NO_FATAL_FAILURE(refresh());
  test::settle();
  EXPECT_FALSE(card()->findChild<QWidget*>(u"orv-empty-state"_s)->isVisibleTo(card()));
  ASSERT_EQ(card()->rows().size(), 2u);
  EXPECT_EQ(card()->rows()[0]->id(), "k1");
  EXPECT_EQ(card()->rows()[1]->findChild<QLabel*>(u"orv-active-key-detail"_s)->text(), u"cursor · 0 allowed apps"_s);

  // Cursor's key has no saved profile: its check fails, and only its row asks for a replacement.
  setup(keyRow("k2"))->click();
  // Waits until a report exists and no action is running, so the dot and hint are read after the
  // whole check has finished.
  ASSERT_TRUE(waitFor([&] { return model().lastAgentHandoffVerification().has_value() && idle(); }));
  ActiveKeyRow* cursor = keyRow("k2");
  EXPECT_EQ(cursor->findChild<StatusDot*>(u"orv-active-key-dot"_s)->tint(), BrandPalette::amber);
  EXPECT_TRUE(cursor->findChild<QWidget*>(u"orv-active-key-hint"_s)->isVisibleTo(cursor));
  EXPECT_EQ(keyRow("k1")->findChild<StatusDot*>(u"orv-active-key-dot"_s)->tint(), BrandPalette::success);
  EXPECT_FALSE(keyRow("k1")->findChild<QWidget*>(u"orv-active-key-hint"_s)->isVisibleTo(keyRow("k1")));
  test::saveScreenshot(*card(), u"agent-keys-active-keys-two-rows"_s);

  // "Use as template" fills the create form and leaves the row as it was.
  const ActiveKeyRowState before = cursor->state();
  cursor->findChild<LabelButton*>(u"orv-active-key-template"_s)->click();
  test::settle();
  EXPECT_EQ(model().newMasterKeyAgentID(), "cursor");
  EXPECT_EQ(model().newMasterKeyName(), "Cursor Agent");
  // The same pointer means the row object was kept, not rebuilt.
  EXPECT_EQ(keyRow("k2"), cursor);
  EXPECT_EQ(cursor->state(), before);

  // A copy's flash on hermes and an open dialog on cursor outlast a refresh that renames both keys.
  test::writable(model().lastAgentSetupCopyProfile) = "hermes-tolve-orv";
  test::writable(model().agentSetupCopySeq) = model().agentSetupCopySeq() + 1;
  revokeButton(cursor)->click();
  test::settle();
  ASSERT_NE(cursor->confirmation(), nullptr);
  ActiveKeyRow* hermes = keyRow("k1");
  ASSERT_TRUE(hermes->copied());
  // A refresh with renamed keys must reuse both rows by id. The name label updates while the flash
  // and the open dialog stay.
  listKeys({agentKey("k1", "hermes", "Hermes"), agentKey("k2", "cursor", "Cursor", 0)});
  ASSERT_NO_FATAL_FAILURE(refresh());
  test::settle();
  EXPECT_EQ(keyRow("k1"), hermes);
  EXPECT_EQ(keyRow("k2"), cursor);
  EXPECT_EQ(hermes->findChild<QLabel*>(u"orv-active-key-name"_s)->text(), u"Hermes"_s);
  EXPECT_EQ(setupTitle(hermes), u"Copied ✓"_s);
  ASSERT_NE(cursor->confirmation(), nullptr);
  EXPECT_TRUE(cursor->confirmation()->isVisible());
  cursor->confirmation()->findChild<QPushButton*>(u"orv-active-key-revoke-cancel"_s)->click();
  test::settle();
  // Cancelling the dialog that survived the refresh still sends no revocation.
  EXPECT_EQ(broker.count("POST /v1/master-keys/k2/revoke"), 0u);
}

TEST_F(ActiveKeyRows, TheSetupPressAsksTheModelAtTheClick) {
  listKeys({agentKey("k1", "hermes", "Hermes Agent")});
  ASSERT_NO_FATAL_FAILURE(refresh());
  show();
  ActiveKeyRow* row = keyRow("k1");
  EXPECT_EQ(setupTitle(row), u"Verify setup"_s);
  EXPECT_EQ(setup(row)->accessibleName(), u"Verify setup for Hermes Agent"_s);

  // Unverified: the press verifies and copies nothing.
  setup(row)->click();
  ASSERT_TRUE(waitFor([&] { return model().lastAgentHandoffVerification().has_value() && idle(); }));
  // The first press only verifies, so the clipboard stays empty until a report exists.
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  EXPECT_EQ(setupTitle(row), u"Copy setup"_s);
  EXPECT_EQ(setup(row)->accessibleName(), u"Copy setup for Hermes Agent"_s);

  // Verified: the press copies the MCP configuration, never the key, and flashes.
  setup(row)->click();
  // Waiting for both the flash title and idle means the copy's whole action has ended before the
  // clipboard is read. On failure the status message is printed.
  ASSERT_TRUE(waitFor([&] { return setupTitle(row) == u"Copied ✓"_s && idle(); })) << model().statusMessage();
  ASSERT_EQ(fakes.clipboard->texts.size(), 1);
  // The clipboard holds exactly the model's handoff config text for this profile.
  EXPECT_EQ(fakes.clipboard->texts.last().toStdString(),
            model().makeAgentHandoffConfig("hermes-tolve-orv").clipboardText());
  EXPECT_FALSE(fakes.clipboard->texts.last().contains(QLatin1String(kStoredKey)));
  // Two seconds on the manual clock end the flash, and the title goes back to "Copy setup".
  clock.advance(2s);
  test::settle();
  EXPECT_EQ(setupTitle(row), u"Copy setup"_s);

  // The drawing lags the model: a report gone since the last draw makes the press verify, not copy.
  test::writable(model().lastAgentHandoffVerification) = std::nullopt;
  setup(row)->click();
  ASSERT_TRUE(waitFor([&] { return model().lastAgentHandoffVerification().has_value() && idle(); }));
  // The count stays at one, which shows the press verified instead of copying again.
  EXPECT_EQ(fakes.clipboard->texts.size(), 1);
}

// The row shows "Copy setup" because the report is for the fallback profile, but the copy looks
// for "<agent>-tolve-orv". It fails with the missing-profile message, and nothing is copied or
// flashed.
TEST_F(ActiveKeyRows, AFallbackProfileSharesTheReportButNeverCopiesAnotherKeysSetup) {
  const std::string longAgent(55, 'a');
  listKeys({agentKey("k1", longAgent, "Long Agent")});
  ASSERT_NO_FATAL_FAILURE(refresh());
  // The key stored under the fallback name is another agent's.
  LocalAgentProfileStore(stateDirectory(), *fakes.keyBackend).storeOrvane(kStoredKey, "agent-tolve-orv");
  test::writable(model().lastAgentHandoffVerification) = test::handoffReport("agent-tolve-orv", {true, true});
  show();
  ActiveKeyRow* row = keyRow("k1");
  ASSERT_EQ(setupTitle(row), u"Copy setup"_s);

  setup(row)->click();
  // Waits for idle together with the message prefix, so the full message is compared only once the
  // copy has given up.
  ASSERT_TRUE(waitFor([&] {
    return idle() && model().statusMessage().starts_with("Local setup profile missing for ");
  })) << model().statusMessage();
  EXPECT_EQ(model().statusMessage(), "Local setup profile missing for " + longAgent +
                                         "-tolve-orv. Recreate the agent key or save its one-time key before "
                                         "copying setup.");
  EXPECT_TRUE(fakes.clipboard->texts.isEmpty());
  // A sequence still at zero means no copy was recorded, so no row can flash.
  EXPECT_EQ(model().agentSetupCopySeq(), 0);
  EXPECT_FALSE(row->copied());
}

// Revoke asks first, spins only its own row, and after the broker answers the refreshed list no
// longer holds the key.
TEST_F(ActiveKeyRows, RevokeAsksFirstSpinsOnlyItsRowAndTheKeyLeavesTheList) {
  listKeys({agentKey("k1", "hermes", "Hermes Agent"), agentKey("k2", "codex", "Codex Agent")});
  ASSERT_NO_FATAL_FAILURE(refresh());
  show();
  ActiveKeyRow* row = keyRow("k1");
  RevokeLabelButton* revoke = revokeButton(row);
  EXPECT_EQ(revoke->accessibleName(), u"Revoke Hermes Agent"_s);
  EXPECT_EQ(revoke->label()->text(), u"Revoke"_s);
  EXPECT_EQ(revoke->label()->symbol(), u"minus.circle"_s);
  EXPECT_EQ(revoke->tintColor(), BrandPalette::danger);

  // "Cancel" sends nothing.
  revoke->click();
  test::settle();
  QMessageBox* box = row->confirmation();
  ASSERT_NE(box, nullptr);
  // Window-modal, so the dialog blocks only its own window.
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->text(), u"Revoke this agent key?"_s);
  EXPECT_EQ(box->informativeText(),
            u"Hermes Agent stops working immediately for hermes. Your connected apps stay linked."_s);
  // The name comes from the broker: never read as markup.
  EXPECT_EQ(box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s)->textFormat(), Qt::PlainText);
  test::saveScreenshot(*box, u"agent-keys-revoke-dialog"_s);
  box->findChild<QPushButton*>(u"orv-active-key-revoke-cancel"_s)->click();
  test::settle();
  // Cancelling clears the row's dialog pointer.
  EXPECT_EQ(row->confirmation(), nullptr);
  EXPECT_EQ(broker.count("POST /v1/master-keys/k1/revoke"), 0u);

  // "Revoke" sends one revocation; while it runs only this row's button spins, at its size.
  const QSize size = revoke->size();
  // Holding back the answer keeps the revoke running until release, so the spinner and the other
  // row can be checked meanwhile. The key list is scripted first so the next load returns only k2.
  broker.holdBack("POST /v1/master-keys/k1/revoke");
  broker.answer("POST /v1/master-keys/k1/revoke", 200, "{}");
  listKeys({agentKey("k2", "codex", "Codex Agent")});
  scriptRun(serviceStatus("ready", "listening"));
  revoke->click();
  test::settle();
  row->confirmation()->findChild<QPushButton*>(u"orv-active-key-revoke-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return revoke->inFlight(); }));
  EXPECT_FALSE(revoke->isEnabled());
  EXPECT_EQ(revoke->size(), size);
  // k2's button neither spins nor is disabled, because the running action names k1 only.
  EXPECT_FALSE(revokeButton(keyRow("k2"))->inFlight());
  EXPECT_TRUE(revokeButton(keyRow("k2"))->isEnabled());
  broker.release("POST /v1/master-keys/k1/revoke");
  // Waits for idle and for k1's row to vanish, which happens only once the list reloads after the
  // revocation.
  ASSERT_TRUE(waitFor([&] { return idle() && keyRow("k1") == nullptr; })) << model().statusMessage();
  EXPECT_EQ(broker.count("POST /v1/master-keys/k1/revoke"), 1u);
  // Only k2's row remains.
  EXPECT_EQ(card()->rows().size(), 1u);
}

}  // namespace
}  // namespace orv
