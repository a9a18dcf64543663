// The connector screen drawn offscreen against the model and a loopback broker double: the key form's
// submit, focus and failure line, the method picker, the account rows' buttons and the disconnect
// dialog, "Add another account", "Rotate key", the key page, and a late link answer that must not touch
// another app's form.
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/SectionHeader.h"
#include "app/screens/connector/ConnectForm.h"
#include "app/screens/connector/ConnectedAccounts.h"
#include "app/screens/connector/ConnectorScreen.h"
#include "app/screens/connector/RotateKeyButton.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

// This is the whole sentence the form shows under the field when the broker answers the credential
// post with 400, matched in full below.
constexpr const char* rejectedKeyText =
    "The provider rejected that key. Check that it is active and has the required permissions, then try again.";

// An app with four tools and a ready runtime.
ConnectorSummary app(std::string id, std::string name) {
  // A "complete" runtime and four tools match the connector list the broker double serves in
  // SetUp.
  ConnectorSummary record = test::app(std::move(id), std::move(name), "complete");
  record.tools = 4;
  return record;
}

// An account as the connect sheet links it.
ConnectionSummary link(std::string connectorId, std::string accountId, std::optional<std::string> alias,
                       std::string status = "connected") {
  // The fields connectionsJSON writes are filled here, so an account served by the double and the
  // one the model holds carry the same values.
  ConnectionSummary record = test::link(std::move(connectorId), std::move(accountId), std::move(status));
  record.alias = std::move(alias);
  record.authType = "api_key";
  record.source = "mac-app";
  record.linkedAt = "2026-12-14T10:00:00Z";
  record.updatedAt = "2026-12-14T10:00:00Z";
  return record;
}

// The accounts are serialised as the {"connections": [...]} body the double answers with. alias is
// written only when set, so an account without one comes back without the key.
std::string connectionsJSON(const std::vector<ConnectionSummary>& connections) {
  JSON list = JSON::array();
  for (const ConnectionSummary& connection : connections) {
    JSON entry{{"connectorId", connection.connectorId}, {"accountId", connection.accountId},
               {"authType", connection.authType},       {"source", connection.source},
               {"status", connection.status},           {"linkedAt", connection.linkedAt},
               {"updatedAt", connection.updatedAt}};
    if (connection.alias) entry["alias"] = *connection.alias;
    list.push_back(entry);
  }
  return JSON{{"connections", list}}.dump();
}

// lastErrorCode is always "none" here, which is why the degraded result below reads "degraded ·
// none".
std::string healthJSON(const std::string& connectorId, const std::string& accountId, const std::string& status) {
  return JSON{{"tenantId", "local"},       {"providerId", connectorId}, {"accountId", accountId}, {"status", status},
              {"checkedAt", "2026-12-14"}, {"consecutiveFailures", 0},  {"lastErrorCode", "none"}}
      .dump();
}

class ConnectorScreenTest : public test::ModelWithBroker {
 protected:
  // Every gate is opened before a screen exists: the health record reads unlocked, the broker
  // identity is verified, and both connectors are in the model. The double also serves the same
  // two connectors on GET /v1/connectors.
  void SetUp() override {
    ModelWithBroker::SetUp();
    broker.answer(
        "GET /v1/connectors", 200,
        R"({"connectors":[{"id":"github","displayName":"GitHub","status":"ready","tools":4,"authType":"api_key",)"
        R"("runtime":{"status":"complete","healthCheck":true,"liveTools":[],"missingTools":[]}},)"
        R"({"id":"telegram","displayName":"Telegram","status":"ready","tools":2,"authType":"api_key"}]})");
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = true;
    test::writable(model().connectors) = {app("github", "GitHub"), app("telegram", "Telegram")};
  }

  void TearDown() override {
    // Nothing may stay in flight past the test.
    EXPECT_TRUE(waitFor([&] { return model().runningActions().empty(); }));
  }

  // The broker's and the model's list of accounts, so refreshes keep them.
  void linked(const std::vector<ConnectionSummary>& connections) {
    // Both sides are set because an action's refresh reads the double's list. Setting only the
    // model would let the next refresh replace it with whatever the double answers.
    broker.answer("GET /v1/connections", 200, connectionsJSON(connections));
    test::writable(model().connections) = connections;
  }

  // The link's broker side succeeds with `after` listed afterwards; the refresh and the health check of
  // `account` follow.
  void acceptLink(const std::string& connectorId, const std::string& account,
                  const std::vector<ConnectionSummary>& after) {
    // All three answers are queued before the submit: the credential post, the connections refresh
    // listing `after`, and the health check of `account`, marked healthy. A ready, listening
    // service status is scripted as well.
    broker.answer("POST /v1/credentials/" + connectorId, 200, R"({"ok":true})");
    broker.answer("GET /v1/connections", 200, connectionsJSON(after));
    broker.answer("GET /v1/connections/" + connectorId + "/" + account + "/health", 200,
                  healthJSON(connectorId, account, "healthy"));
    scriptRun(serviceStatus("ready", "listening"));
  }

  ConnectorScreen& open(const ConnectorSummary& connector) {
    // The old screen is destroyed before the next one is built, so only one ConnectorScreen is
    // alive at a time, as the late-answer test needs.
    screen_.reset();
    screen_ = std::make_unique<ConnectorScreen>(model(), connector, nullptr, opener);
    screen_->resize(900, 760);
    screen_->show();
    screen_->activateWindow();
    // The window must be active, or the focus checks on the key field could not succeed.
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    test::settle();
    return *screen_;
  }

  // Every wait in these tests shares the same limit, 10000, passed to waitUntil.
  static bool waitFor(const std::function<bool()>& done) { return test::waitUntil(done, 10000); }

  // The visible control named `name`, or none.
  template <typename T = QWidget>
  T* shown(const QString& name, QWidget* within = nullptr) const {
    // The search runs inside `within` (a row) or the whole screen. Visibility is judged against
    // the screen, so a field in a collapsed section or on a hidden stacked page is skipped. The
    // first visible match wins.
    QWidget* root = within ? within : screen_.get();
    for (T* found : root->findChildren<T*>(name)) {
      if (found->isVisibleTo(screen_.get())) return found;
    }
    return nullptr;
  }
  QString text(const QString& name) const {
    const QLabel* label = shown<QLabel>(name);
    return label ? label->text() : QString();
  }
  QLineEdit* secret() const { return shown<QLineEdit>(u"orv-connect-secret"_s); }
  LabelButton* submit() const { return shown<LabelButton>(u"orv-connect-submit"_s); }
  // Rows are named after their row id, for example "orv-account-row-github:work".
  QWidget* row(const std::string& id) const { return shown(u"orv-account-row-"_s + QString::fromStdString(id)); }
  LabelButton* rowButton(const std::string& id, const char* name) const {
    QWidget* found = row(id);
    return found ? shown<LabelButton>(QString::fromLatin1(name), found) : nullptr;
  }
  // Replaces the key field's text by typing, as the user would.
  void type(QLineEdit* field, const QString& text) {
    // The field is selected and erased before typing, so the new text replaces the old one instead
    // of adding to it. The key clicks go through the field as real input would.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    test::settle();
  }
  QMessageBox* confirmation() const {
    // The dialog is found by its object name and counts only while visible, so a closed box still
    // parented to the screen reads as none.
    QMessageBox* box = screen_->findChild<QMessageBox*>(u"orv-disconnect-confirmation"_s);
    return box && box->isVisible() ? box : nullptr;
  }

  // The opener records URLs instead of opening them, so the key-page test can read the scheme and
  // path.
  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
  std::unique_ptr<ConnectorScreen> screen_;
};

TEST_F(ConnectorScreenTest, TheKeyFormSubmitsOnlyAKeyAndShowsARefusalUnderTheField) {
  open(app("github", "GitHub"));
  // Opening the screen prepared the form.
  EXPECT_EQ(model().connectorConnectSheetID(), "github");
  // The screen records which connector it set its form up for.
  EXPECT_EQ(screen_->initializedID(), "github");
  ASSERT_NE(secret(), nullptr);
  EXPECT_TRUE(waitFor([&] { return secret()->hasFocus(); }));
  EXPECT_EQ(secret()->placeholderText(), u"GitHub key"_s);
  EXPECT_EQ(text(u"orv-connect-prompt"_s), u"Paste your GitHub API key"_s);
  EXPECT_FALSE(shown(u"orv-connect-cancel"_s));
  EXPECT_FALSE(shown(u"orv-connect-methods"_s));

  // Blanks are no key: Connect stays off and Return leaves the form's connector alone.
  type(secret(), u"   "_s);
  // The model holds the blanks exactly as typed, but the button still treats them as no key.
  EXPECT_EQ(test::secret(model().connectSecret).text(), "   ");
  EXPECT_FALSE(submit()->isEnabled());
  // The sheet id is cleared first, so the check after Return shows that a blank key does not set
  // it again.
  test::writable(model().connectorConnectSheetID) = std::nullopt;
  QTest::keyClick(secret(), Qt::Key_Return);
  test::settle();
  EXPECT_FALSE(model().connectorConnectSheetID());
  EXPECT_EQ(broker.count("POST /v1/credentials/github"), 0u);

  // A key goes on Return, for this form's app, though no form was named.
  broker.answer("POST /v1/credentials/github", 400, R"({"error":"Credential validation failed"})");
  type(secret(), u"ghp_wrong"_s);
  EXPECT_TRUE(submit()->isEnabled());
  QTest::keyClick(secret(), Qt::Key_Return);
  // Return with a real key names this form's app as the sheet again right away, before the broker
  // answers.
  EXPECT_EQ(model().connectorConnectSheetID(), "github");
  // Both conditions are awaited, because the action can finish a moment before the error line is
  // drawn.
  ASSERT_TRUE(waitFor([&] { return model().runningActions().empty() && !text(u"orv-connect-error"_s).isEmpty(); }));
  // The key travels under "token" in the JSON body of the last request.
  EXPECT_EQ(parseJSON(broker.requests().back().body)["token"], "ghp_wrong");
  EXPECT_EQ(text(u"orv-connect-error"_s), QString::fromUtf8(rejectedKeyText));
  // After a refusal, the typed key stays in the field so the user can correct it.
  EXPECT_EQ(secret()->text(), u"ghp_wrong"_s);
  EXPECT_EQ(model().connectorConnectSheetID(), "github");
  test::saveScreenshot(*screen_, u"connector-form-alone"_s);
}

TEST_F(ConnectorScreenTest, ARefusalInHostileWordsShowsAsOneShortLine) {
  open(app("github", "GitHub"));
  // One character of two megabytes: a letter under a million accents.
  std::string words = "Refused a";
  // A single base letter is followed by a million combining accents. The checks below expect the
  // start to survive and the line to be cut to at most 640 UTF-8 bytes.
  for (int index = 0; index < 1'000'000; ++index) words += "\u0301";
  // Writing connectError straight into the model skips the broker, so only the form's handling of
  // the text is tested.
  test::writable(model().connectError) = words;
  test::settle();
  const QString shown = text(u"orv-connect-error"_s);
  EXPECT_TRUE(shown.startsWith(u"Refused a"_s));
  EXPECT_LE(shown.toUtf8().size(), 640);
  test::saveScreenshot(*screen_, u"connector-form-hostile-error"_s);
}

TEST_F(ConnectorScreenTest, APastedKeyReachesTheBrokerExactlyAsTyped) {
  open(app("github", "GitHub"));
  ASSERT_NE(secret(), nullptr);
  broker.answer("POST /v1/credentials/github", 400, R"({"error":"Credential validation failed"})");
  // The keys have outer spaces, non-ASCII letters with an emoji, and a quote with a backslash.
  // Each must arrive in the body unchanged, without trimming.
  const char* const keys[] = {" ghp_spaced ", "cl\u00e9-\u043a\u043b\u044e\u0447-\U0001F511", R"(quote" back\slash)"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const size_t before = broker.count("POST /v1/credentials/github");
    // insert over a full selection behaves like a paste, replacing the field's text in one step.
    secret()->selectAll();
    secret()->insert(QString::fromUtf8(key));
    test::settle();
    submit()->click();
    // The count must reach exactly before + 1, so each round waits for its own post and not an
    // earlier one.
    ASSERT_TRUE(waitFor(
        [&] { return broker.count("POST /v1/credentials/github") == before + 1 && model().runningActions().empty(); }));
    EXPECT_EQ(parseJSON(broker.requests().back().body)["token"], key);
    EXPECT_EQ(secret()->text(), QString::fromUtf8(key));
  }
}

TEST_F(ConnectorScreenTest, TwoMethodsSwitchTheBodyAndTheKeyBodyTakesTheFocusBack) {
  ConnectorSummary telegram = app("telegram", "Telegram");
  // Two options make the method picker appear. The first has steps only, so its instruction line
  // is the joined steps. The second has instructions with markup, to check that broker text is
  // shown as text.
  telegram.authOptions = std::vector<ConnectorAuthOptionSummary>{
      {.id = "bot", .label = "Bot token", .type = "api_key", .setupInstructions = std::vector<std::string>{"a", "b"}},
      {.id = "local", .label = "Local session", .type = "local_adapter", .instructions = "Runs <b>locally</b>"}};
  test::writable(model().connectors) = {app("github", "GitHub"), telegram};
  open(telegram);
  auto* bodies = shown<QStackedWidget>(u"orv-connect-bodies"_s);
  ASSERT_NE(bodies, nullptr);
  auto* first = shown<QAbstractButton>(u"orv-connect-method-0"_s);
  auto* second = shown<QAbstractButton>(u"orv-connect-method-1"_s);
  ASSERT_TRUE(first && second);
  // The first option starts selected, showing the api-key page of the stacked bodies.
  EXPECT_TRUE(first->isChecked());
  EXPECT_EQ(bodies->currentWidget()->objectName(), u"orv-connect-api-key"_s);
  EXPECT_EQ(text(u"orv-connect-instructions"_s), u"a\nb"_s);
  EXPECT_EQ(text(u"orv-connect-prompt"_s), u"Paste your Telegram Bot token"_s);

  second->click();
  test::settle();
  // Clicking a segment stores that option's id in the model's connectAuthModeID, and the body
  // follows it.
  EXPECT_EQ(model().connectAuthModeID(), "local");
  EXPECT_TRUE(second->isChecked());
  EXPECT_FALSE(first->isChecked());
  EXPECT_EQ(bodies->currentWidget()->objectName(), u"orv-connect-adapter"_s);
  // Broker text stays text.
  EXPECT_EQ(text(u"orv-connect-adapter-description"_s), u"Runs <b>locally</b>"_s);
  EXPECT_EQ(shown<QLabel>(u"orv-connect-adapter-description"_s)->textFormat(), Qt::PlainText);
  EXPECT_EQ(shown<SectionHeader>(u"orv-connect-header"_s)->title(), u"Connect Telegram"_s);

  first->click();
  test::settle();
  EXPECT_EQ(bodies->currentWidget()->objectName(), u"orv-connect-api-key"_s);
  EXPECT_EQ(shown<SectionHeader>(u"orv-connect-header"_s)->title(), u"Add your Telegram key"_s);
  // Going back to the key body puts focus on the secret field again; the wait also allows for the
  // field being rebuilt.
  EXPECT_TRUE(waitFor([&] { return secret() && secret()->hasFocus(); }));
}

TEST_F(ConnectorScreenTest, HealthSpinsEveryRowRevocationOnlyItsOwnAndNothingGoesBeforeTheDialogIsConfirmed) {
  // The "telegram" account must not become a row here. "Work <b>" carries markup so the dialog can
  // show that it stays text. Only two "github" accounts count toward the badge.
  linked({link("github", "work", "Work <b>"), link("github", "home", std::nullopt), link("telegram", "bot", "Bot")});
  open(app("github", "GitHub"));
  ASSERT_TRUE(row("github:work") && row("github:home"));
  EXPECT_FALSE(row("telegram:bot"));
  EXPECT_EQ(shown<ORVBadge>(u"orv-connector-connected-badge"_s)->title(), u"2 connected"_s);
  // With accounts listed and nothing being added, the form stays hidden behind the add-another
  // button.
  EXPECT_FALSE(shown(u"orv-connect-form"_s));
  EXPECT_TRUE(shown(u"orv-connector-add-another"_s));

  // Every Health button spins while one account's health is asked.
  const std::string healthRoute = "GET /v1/connections/github/home/health";
  broker.answer(healthRoute, 200, healthJSON("github", "home", "degraded"));
  // Holding the answer back keeps the health action in flight until release, so the spinning
  // buttons can be inspected.
  broker.holdBack(healthRoute);
  rowButton("github:home", "orv-account-health")->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(healthRoute) == 1; }));
  test::settle();
  for (const char* id : {"github:work", "github:home"}) {
    EXPECT_TRUE(rowButton(id, "orv-account-health")->inFlight()) << id;
    EXPECT_FALSE(rowButton(id, "orv-account-health")->isEnabled()) << id;
    EXPECT_FALSE(rowButton(id, "orv-account-disconnect")->inFlight()) << id;
  }
  broker.release(healthRoute);
  ASSERT_TRUE(waitFor([&] { return shown(u"orv-health-result"_s) != nullptr; }));
  EXPECT_EQ(text(u"orv-health-title"_s), u"github / home"_s);
  // The detail shows the "none" error code that healthJSON always sends.
  EXPECT_EQ(text(u"orv-health-detail"_s), u"degraded \u00B7 none"_s);
  EXPECT_TRUE(rowButton("github:work", "orv-account-health")->isEnabled());
  test::saveScreenshot(*screen_, u"connector-health-result"_s);

  // Disconnect only asks; Cancel leaves everything as it was.
  const std::string revokeRoute = "POST /v1/connections/github/work/revoke";
  // The request count is taken here, so the dialog can be shown to send nothing on its own or on
  // Cancel.
  const size_t sent = broker.requests().size();
  rowButton("github:work", "orv-account-disconnect")->click();
  test::settle();
  QMessageBox* box = confirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->informativeText(),
            u"Work <b> becomes unavailable to all agents. Your other connections are unaffected."_s);
  // The informative label is found by the name Qt gives it. Plain text format keeps "<b>" from
  // being read as markup.
  EXPECT_EQ(box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s)->textFormat(), Qt::PlainText);
  EXPECT_EQ(broker.requests().size(), sent);
  box->findChild<QPushButton*>(u"orv-disconnect-cancel"_s)->click();
  test::settle();
  EXPECT_FALSE(confirmation());
  EXPECT_EQ(broker.requests().size(), sent);

  // Confirmed, the revocation goes; only that row's Disconnect spins.
  broker.answer(revokeRoute, 200, "{}");
  broker.holdBack(revokeRoute);
  scriptRun(serviceStatus("ready", "listening"));
  rowButton("github:work", "orv-account-disconnect")->click();
  test::settle();
  ASSERT_NE(confirmation(), nullptr);
  confirmation()->findChild<QPushButton*>(u"orv-disconnect-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(revokeRoute) == 1; }));
  test::settle();
  EXPECT_TRUE(rowButton("github:work", "orv-account-disconnect")->inFlight());
  EXPECT_FALSE(rowButton("github:work", "orv-account-disconnect")->isEnabled());
  // The other row's Disconnect stays on and idle, so a revocation blocks only its own row.
  EXPECT_FALSE(rowButton("github:home", "orv-account-disconnect")->inFlight());
  EXPECT_TRUE(rowButton("github:home", "orv-account-disconnect")->isEnabled());
  broker.release(revokeRoute);
  ASSERT_TRUE(waitFor([&] { return model().runningActions().empty(); }));
}

TEST_F(ConnectorScreenTest, AddAnotherAccountOpensACancellableFormThatASuccessfulLinkCloses) {
  const std::vector<ConnectionSummary> one{link("github", "work", "Work")};
  linked(one);
  open(app("github", "GitHub"));
  shown<QAbstractButton>(u"orv-connector-add-another"_s)->click();
  test::settle();
  EXPECT_TRUE(screen_->addingAnother());
  ASSERT_NE(secret(), nullptr);
  EXPECT_TRUE(shown(u"orv-connected-accounts"_s));
  // The form opened by add-another starts with account id "default" until the user changes it.
  EXPECT_EQ(model().connectAccountID(), "default");
  test::saveScreenshot(*screen_, u"connector-accounts-with-form"_s);

  // Cancel closes it again.
  shown<QAbstractButton>(u"orv-connect-cancel"_s)->click();
  test::settle();
  EXPECT_FALSE(screen_->addingAnother());
  // Cancel also clears the sheet id in the model, not just the screen's adding flag.
  EXPECT_FALSE(model().connectorConnectSheetID());
  EXPECT_FALSE(shown(u"orv-connect-form"_s));

  shown<QAbstractButton>(u"orv-connector-add-another"_s)->click();
  test::settle();
  // The account id field sits inside options that start collapsed, so they are opened before
  // typing "home".
  shown<QAbstractButton>(u"orv-connect-account-options"_s)->click();
  type(shown<QLineEdit>(u"orv-connect-account-id"_s), u"home"_s);
  type(secret(), u"ghp_home"_s);
  EXPECT_EQ(model().connectAccountID(), "home");
  // The answers are queued before the click, so the post, the refresh and the health check of
  // "home" all have replies.
  acceptLink("github", "home", {link("github", "work", "Work"), link("github", "home", "GitHub default")});
  submit()->click();
  ASSERT_TRUE(waitFor([&] { return !screen_->addingAnother() && model().runningActions().empty(); }));
  test::settle();
  EXPECT_FALSE(shown(u"orv-connect-form"_s));
  EXPECT_TRUE(shown(u"orv-connector-add-another"_s));
  // The new row comes from the refreshed list served by acceptLink.
  EXPECT_TRUE(row("github:home"));
  EXPECT_EQ(parseJSON(broker.requests().front().body)["accountId"], "home");
}

TEST_F(ConnectorScreenTest, RotateKeyShowsTheAccountsOwnIdAndLabelAndPostsTheNewKeyForIt) {
  const std::vector<ConnectionSummary> accounts{link("github", "work", "Work key"),
                                                link("github", "old", std::nullopt, "revoked")};
  linked(accounts);
  open(app("github", "GitHub"));
  // A revoked account's Rotate button is off.
  EXPECT_FALSE(rowButton("github:old", "orv-account-rotate")->isEnabled());
  LabelButton* rotate = rowButton("github:work", "orv-account-rotate");
  ASSERT_TRUE(rotate && rotate->isEnabled());
  EXPECT_EQ(rotate->toolTip(), u"Paste a new key for this account \u2014 all agent keys keep working unchanged"_s);
  // Rotate opens the same cancellable form as add-another, prefilled for this account.
  rotate->click();
  test::settle();
  EXPECT_TRUE(screen_->addingAnother());
  ASSERT_NE(secret(), nullptr);
  // The account options stay collapsed; the fields behind them hold the rotated account.
  EXPECT_EQ(shown<QLineEdit>(u"orv-connect-account-id"_s), nullptr);
  auto* form = shown<ConnectForm>(u"orv-connect-form"_s);
  EXPECT_EQ(form->findChild<QLineEdit*>(u"orv-connect-account-id"_s)->text(), u"work"_s);
  EXPECT_EQ(form->findChild<QLineEdit*>(u"orv-connect-label"_s)->text(), u"Work key"_s);

  // The new key goes to the rotated account; the count stays, the form closes all the same.
  type(secret(), u"ghp_rotated"_s);
  // The refreshed list is unchanged, so the connected count stays the same, yet the form still
  // closes after success.
  acceptLink("github", "work", accounts);
  QTest::keyClick(secret(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !screen_->addingAnother() && model().runningActions().empty(); }));
  test::settle();
  const JSON body = parseJSON(broker.requests().front().body);
  EXPECT_EQ(body["accountId"], "work");
  EXPECT_EQ(body["alias"], "Work key");
  EXPECT_EQ(body["token"], "ghp_rotated");
  EXPECT_FALSE(model().connectorConnectSheetID());
  EXPECT_FALSE(shown(u"orv-connect-form"_s));
  // Exactly one health check of the rotated account follows the link.
  EXPECT_EQ(broker.count("GET /v1/connections/github/work/health"), 1u);
}

TEST_F(ConnectorScreenTest, ALateLinkAnswerLeavesTheNextAppsFormAndItsKeyAlone) {
  // The same steps run once with an accepted link and once with a refused one; both late answers
  // must leave the next form untouched.
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "accepted" : "refused");
    // The request count is taken first, so routes(before) lists only this round's traffic.
    const size_t before = broker.requests().size();
    if (accepted) {
      acceptLink("github", "default", {link("github", "default", "GitHub default")});
    } else {
      broker.answer("POST /v1/credentials/github", 400, R"({"error":"Credential validation failed"})");
    }
    open(app("github", "GitHub"));
    type(secret(), u"ghp_1"_s);
    broker.holdBack("POST /v1/credentials/github");
    submit()->click();
    // The held credential post is the only route so far, so the answer is still pending when the
    // screen changes.
    ASSERT_TRUE(waitFor([&] { return broker.routes(before).size() == 1; }));

    // The user moves on to another app and types its key while the answer is held back.
    open(app("telegram", "Telegram"));
    type(secret(), u"tg_typed"_s);
    broker.release("POST /v1/credentials/github");
    ASSERT_TRUE(waitFor([&] { return model().runningActions().empty(); }));
    test::settle();
    // The typed key, the model's secret, the sheet id and the empty error line all belong to
    // "telegram", showing the late answer changed none of them.
    EXPECT_EQ(secret()->text(), u"tg_typed"_s);
    EXPECT_EQ(test::secret(model().connectSecret).text(), "tg_typed");
    EXPECT_EQ(model().connectorConnectSheetID(), "telegram");
    EXPECT_TRUE(text(u"orv-connect-error"_s).isEmpty());
    // No health check of either app: the linked one is no longer selected.
    for (const std::string& route : broker.routes(before)) {
      EXPECT_EQ(route.find("/v1/connections/"), std::string::npos) << route;
    }
    // Both lists are cleared, so the refused round starts with no accounts left from the accepted
    // one.
    linked({});
  }
}

TEST_F(ConnectorScreenTest, GetAKeyOpensTheProvidersPageAndAGateHidesTheAccounts) {
  open(app("telegram", "Telegram"));
  auto* getKey = shown<QAbstractButton>(u"orv-connect-get-key"_s);
  ASSERT_NE(getKey, nullptr);
  getKey->click();
  // The URL is recorded by the opener, with its path and scheme checked, instead of being opened.
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened.front().path(), u"/botfather"_s);
  EXPECT_EQ(opener->opened.front().scheme(), u"https"_s);

  // No page for an id in another case.
  test::writable(model().connectors) = {app("GitHub", "GitHub")};
  open(app("GitHub", "GitHub"));
  EXPECT_FALSE(shown(u"orv-connect-get-key"_s));
  EXPECT_EQ(text(u"orv-locked-notice-title"_s), u"Not available yet"_s);

  // The service going down replaces the form by the notice alone.
  test::writable(model().connectors) = {app("github", "GitHub")};
  open(app("github", "GitHub"));
  // Once the broker identity is unverified, the service gate closes on the next settle and its
  // notice replaces the form.
  test::writable(model().brokerIdentityVerified) = false;
  test::writable(model().operatorStatus) = test::operatorStatusRecord(true, "local-file");
  test::settle();
  EXPECT_EQ(text(u"orv-locked-notice-title"_s), u"Turn on Orvane first"_s);
  EXPECT_FALSE(shown(u"orv-connect-form"_s));
  test::saveScreenshot(*screen_, u"connector-gate-notice"_s);
}

}  // namespace
}  // namespace orv
