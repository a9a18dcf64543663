// The proxy section drawn offscreen over the model on the test fakes and a loopback broker double: the
// pickers and what a pick writes, the custom fields and the route caption, Create, the rows with their
// copy line and revoke confirmation, and the revoked history; controls found by object name.
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/StatusDot.h"
#include "app/screens/advanced/ProxySection.h"
#include "app/screens/common/RevokeLabelButton.h"
#include "core/ProviderAPIOrigins.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

ProxyProfileSummary profile(std::string id, std::string name, std::string agentId,
                            std::optional<std::string> revokedAt = std::nullopt,
                            std::vector<std::string> serviceIds = {}) {
  ProxyProfileSummary record = test::proxyProfile(std::move(id), std::move(revokedAt), std::move(agentId));
  record.name = std::move(name);
  record.serviceIds = std::move(serviceIds);
  return record;
}

MasterKeySummary namedKey(std::string id, std::string status, std::string name) {
  MasterKeySummary record = test::key(std::move(id), std::move(status), "hermes");
  record.name = std::move(name);
  return record;
}

class ProxySectionTest : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
  }
  ~ProxySectionTest() override { section_.reset(); }

  ProxySection& show() {
    section_ = std::make_unique<ProxySection>(model());
    section_->setReduceMotion(true);
    // Drawn as on the advanced screen, which sets the palette.
    section_->setPalette(brandPalette());
    section_->resize(880, 700);
    section_->show();
    test::settle();
    return *section_;
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    T* found = section_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QComboBox* picker(const char* name) const { return find<QComboBox>(QString::fromLatin1(name)); }
  LabelButton* create() const { return find<LabelButton>(u"orv-proxy-create"_s); }
  bool shown(const QString& name) const { return find(name)->isVisibleTo(section_.get()); }

  // What a user's pick does: the item chosen, then the picker's `activated`.
  static void pick(QComboBox* menu, const QString& title) {
    const int index = menu->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    menu->setCurrentIndex(index);
    Q_EMIT menu->activated(index);
    test::settle();
  }
  static QStringList titles(const QComboBox* menu) {
    QStringList found;
    for (int index = 0; index < menu->count(); ++index) found.append(menu->itemText(index));
    return found;
  }

  ProxyRowView* row(const std::vector<ProxyRowView*>& rows, const std::string& id) const {
    for (ProxyRowView* candidate : rows) {
      if (candidate->id() == id) return candidate;
    }
    return nullptr;
  }

  static bool waitFor(const std::function<bool()>& done) { return test::waitThenSettle(done); }
  bool idle() { return test::modelIdle(model()); }

  std::unique_ptr<ProxySection> section_;
};

TEST_F(ProxySectionTest, TheFormPicksTemplatesConnectionsAndKeysAndCreateFollowsIt) {
  test::writable(model().masterKeys) = {namedKey("k1", "active", "Hermes Agent"), namedKey("k2", "revoked", "Old"),
                                        namedKey("k3", "active", "Codex Agent")};
  test::writable(model().connections) = {test::link("sentry", "work"), test::link("slack"),
                                         test::link("vercel", "team", "error")};
  ProxySection& section = show();

  // No profiles: the empty state and no toggle.
  EXPECT_EQ(find<QLabel>(u"orv-empty-state-title"_s)->text(), u"No proxy profiles"_s);
  EXPECT_FALSE(shown(u"orv-proxy-history-toggle"_s));
  test::saveScreenshot(section, u"advanced-proxy-empty"_s);

  // Each picker has its name shown beside it, as its label's buddy, and keeps it as its accessible name.
  const struct {
    const char* picker;
    QString name;
  } named[] = {{"orv-proxy-key-picker", u"Agent key"_s},
               {"orv-proxy-connection-picker", u"Connection"_s},
               {"orv-proxy-template-picker", u"Route template"_s}};
  for (const auto& c : named) {
    const auto* label = find<QLabel>(QString::fromLatin1(c.picker) + u"-label"_s);
    ASSERT_NE(label, nullptr) << c.picker;
    EXPECT_EQ(label->text(), c.name);
    EXPECT_TRUE(label->isVisibleTo(&section));
    EXPECT_EQ(label->buddy(), picker(c.picker));
    EXPECT_EQ(picker(c.picker)->accessibleName(), c.name);
  }

  // Only active keys, only connected accounts of connectors with defaults. The starting GitHub connection
  // is not listed: no selection, and the model keeps it; the empty key is "Choose key".
  EXPECT_EQ(titles(picker("orv-proxy-key-picker")),
            (QStringList{u"Choose key"_s, u"Hermes Agent"_s, u"Codex Agent"_s}));
  EXPECT_EQ(picker("orv-proxy-key-picker")->currentIndex(), 0);
  EXPECT_EQ(titles(picker("orv-proxy-connection-picker")), (QStringList{u"Choose account"_s, u"sentry/work"_s}));
  EXPECT_EQ(picker("orv-proxy-connection-picker")->currentIndex(), -1);
  EXPECT_EQ(model().proxyConnectorID(), "github");
  EXPECT_EQ(picker("orv-proxy-template-picker")->currentText(), u"Custom route…"_s);
  EXPECT_TRUE(shown(u"orv-proxy-origin"_s));
  EXPECT_FALSE(shown(u"orv-proxy-route-caption"_s));
  EXPECT_FALSE(create()->isEnabled());

  // A template fills the route, hides the two fields and shows the caption.
  pick(picker("orv-proxy-template-picker"), u"GitHub — list my repositories"_s);
  EXPECT_EQ(model().proxyAllowedOrigin(), ProviderAPIOrigins::github);
  EXPECT_EQ(model().proxyAllowedPath(), "/user/repos");
  EXPECT_EQ(model().proxyAllowedMethods(), "GET");
  EXPECT_EQ(model().proxyCredentialPlacement(), "authorization_bearer");
  EXPECT_FALSE(shown(u"orv-proxy-origin"_s));
  EXPECT_FALSE(shown(u"orv-proxy-path"_s));
  EXPECT_EQ(find<QLabel>(u"orv-proxy-route-caption"_s)->text(), u"Route: GET https://api.github.com/user/repos"_s);

  // The custom route afterwards shows the fields holding those values.
  pick(picker("orv-proxy-template-picker"), u"Custom route…"_s);
  EXPECT_TRUE(shown(u"orv-proxy-origin"_s));
  EXPECT_EQ(find<QLineEdit>(u"orv-proxy-origin"_s)->text(), u"https://api.github.com"_s);
  EXPECT_EQ(find<QLineEdit>(u"orv-proxy-path"_s)->text(), u"/user/repos"_s);
  EXPECT_FALSE(shown(u"orv-proxy-route-caption"_s));

  // A connection after a template: the connector's defaults replace the route, the template stays.
  pick(picker("orv-proxy-template-picker"), u"GitHub — list my repositories"_s);
  pick(picker("orv-proxy-connection-picker"), u"sentry/work"_s);
  EXPECT_EQ(model().proxyConnectorID(), "sentry");
  EXPECT_EQ(model().proxyAccountID(), "work");
  EXPECT_EQ(model().proxyAllowedPath(), "/api/0/organizations/");
  EXPECT_EQ(picker("orv-proxy-template-picker")->currentText(), u"GitHub — list my repositories"_s);
  EXPECT_EQ(find<QLabel>(u"orv-proxy-route-caption"_s)->text(), u"Route: GET https://sentry.io/api/0/organizations/"_s);

  pick(picker("orv-proxy-key-picker"), u"Codex Agent"_s);
  EXPECT_EQ(model().proxyMasterKeyID(), "k3");
  EXPECT_TRUE(create()->isEnabled());

  // A model change reselects without running a pick's steps.
  model().proxyMasterKeyID = "gone";
  test::settle();
  EXPECT_EQ(picker("orv-proxy-key-picker")->currentIndex(), -1);
  EXPECT_EQ(model().proxyMasterKeyID(), "gone");
  model().proxyMasterKeyID = "k1";
  test::settle();
  EXPECT_EQ(picker("orv-proxy-key-picker")->currentText(), u"Hermes Agent"_s);

  // Typing writes the model; a blank profile name leaves Create usable, a blank origin does not.
  pick(picker("orv-proxy-template-picker"), u"Custom route…"_s);
  find<QLineEdit>(u"orv-proxy-profile-name"_s)->selectAll();
  QTest::keyClicks(find<QLineEdit>(u"orv-proxy-profile-name"_s), u"  "_s);
  test::settle();
  EXPECT_EQ(model().proxyProfileName(), "  ");
  EXPECT_TRUE(create()->isEnabled());
  find<QLineEdit>(u"orv-proxy-origin"_s)->selectAll();
  QTest::keyClicks(find<QLineEdit>(u"orv-proxy-origin"_s), u"   "_s);
  test::settle();
  EXPECT_EQ(model().proxyAllowedOrigin(), "   ");
  EXPECT_FALSE(create()->isEnabled());
  model().proxyAllowedOrigin = ProviderAPIOrigins::sentry;
  model().proxyProfileName = "Sentry proxy";
  test::settle();
  EXPECT_EQ(find<QLineEdit>(u"orv-proxy-origin"_s)->text(), QString::fromLatin1(ProviderAPIOrigins::sentry));

  // "Choose account" empties the connector and disables Create.
  pick(picker("orv-proxy-connection-picker"), u"Choose account"_s);
  EXPECT_EQ(model().proxyConnectorID(), "");
  EXPECT_EQ(model().proxyAccountID(), "default");
  EXPECT_FALSE(create()->isEnabled());

  // Create spins and cannot be pressed again while the create runs.
  pick(picker("orv-proxy-connection-picker"), u"sentry/work"_s);
  ASSERT_TRUE(create()->isEnabled());
  broker.holdBack("POST /v1/proxy/services");
  broker.answer("POST /v1/proxy/services", 200, "{}");
  broker.answer("POST /v1/proxy/profiles", 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));
  const QSize size = create()->size();
  create()->click();
  ASSERT_TRUE(waitFor([&] { return create()->inFlight(); }));
  EXPECT_FALSE(create()->isEnabled());
  EXPECT_EQ(create()->size(), size);
  create()->click();
  broker.release("POST /v1/proxy/services");
  ASSERT_TRUE(waitFor([&] { return idle(); })) << model().statusMessage();
  EXPECT_EQ(broker.count("POST /v1/proxy/services"), 1u);
  EXPECT_EQ(broker.count("POST /v1/proxy/profiles"), 1u);
  EXPECT_FALSE(create()->inFlight());
  EXPECT_TRUE(create()->isEnabled());
}

TEST_F(ProxySectionTest, RowsCopyAskBeforeRevokingAndSpinAlone) {
  test::writable(model().proxyProfiles) = {
      profile("pp_a_1", "Hermes GitHub proxy", "hermes"),
      profile("pp_b_2", "Codex repos", "codex", std::nullopt, {"svc_github_2", "svc_github_3"}),
      profile("pp_r_3", "Old proxy", "hermes", "2026-12-15T11:00:00Z"),
  };
  ProxySection& section = show();
  ASSERT_EQ(section.activeRows().size(), 2u);
  ASSERT_EQ(section.revokedRows().size(), 1u);
  EXPECT_TRUE(shown(u"orv-proxy-history-toggle"_s));
  EXPECT_FALSE(shown(u"orv-proxy-history"_s));
  EXPECT_EQ(find(u"orv-proxy-history-toggle"_s)->accessibleName(), u"1 revoked proxy profile, hidden"_s);
  EXPECT_FALSE(shown(u"orv-proxy-empty-slot"_s));
  test::saveScreenshot(section, u"advanced-proxy-two-active"_s);

  // The revoked profile: pewter dot, "revoked", both buttons unusable.
  ProxyRowView* revoked = row(section.revokedRows(), "pp_r_3");
  ASSERT_NE(revoked, nullptr);
  EXPECT_EQ(revoked->objectName(), u"orv-proxy-row-pp_r_3"_s);
  EXPECT_EQ(revoked->findChild<StatusDot*>(u"orv-proxy-row-dot"_s)->tint(), BrandPalette::pewter);
  EXPECT_EQ(revoked->findChild<QLabel*>(u"orv-proxy-row-detail"_s)->text(), u"hermes · revoked"_s);
  EXPECT_FALSE(revoked->findChild<LabelButton*>(u"orv-proxy-row-copy"_s)->isEnabled());
  EXPECT_FALSE(revoked->findChild<RevokeLabelButton*>(u"orv-proxy-row-revoke"_s)->isEnabled());

  // "Copy run" puts exactly one line on the clipboard, the placeholder without services, else the first.
  ProxyRowView* first = row(section.activeRows(), "pp_a_1");
  ProxyRowView* second = row(section.activeRows(), "pp_b_2");
  EXPECT_EQ(first->findChild<StatusDot*>(u"orv-proxy-row-dot"_s)->tint(), BrandPalette::success);
  EXPECT_EQ(first->findChild<QLabel*>(u"orv-proxy-row-detail"_s)->text(), u"hermes · active"_s);
  first->findChild<LabelButton*>(u"orv-proxy-row-copy"_s)->click();
  second->findChild<LabelButton*>(u"orv-proxy-row-copy"_s)->click();
  ASSERT_EQ(fakes.clipboard->texts.size(), 2);
  EXPECT_EQ(fakes.clipboard->texts[0],
            u"TARNLINK_API_KEY=<ORV_API_KEY> tarnlink proxy request --profile pp_a_1 "
            u"--service <service_id> --method GET --path /user"_s);
  EXPECT_EQ(fakes.clipboard->texts[1],
            u"TARNLINK_API_KEY=<ORV_API_KEY> tarnlink proxy request --profile pp_b_2 "
            u"--service svc_github_2 --method GET --path /user"_s);

  // "Cancel" sends nothing and changes nothing; the dialog names the name and the agent, not the id.
  RevokeLabelButton* revoke = first->findChild<RevokeLabelButton*>(u"orv-proxy-row-revoke"_s);
  EXPECT_EQ(revoke->label()->text(), u"Revoke"_s);
  const std::string status = model().statusMessage();
  revoke->click();
  test::settle();
  QMessageBox* box = first->confirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName(), u"orv-proxy-row-revoke-confirmation"_s);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->text(), u"Revoke this proxy profile?"_s);
  EXPECT_EQ(box->informativeText(), u"Hermes GitHub proxy stops routing proxy requests for hermes."_s);
  EXPECT_FALSE(box->informativeText().contains(u"pp_a_1"_s));
  box->findChild<QPushButton*>(u"orv-proxy-row-revoke-cancel"_s)->click();
  test::settle();
  EXPECT_EQ(first->confirmation(), nullptr);
  EXPECT_TRUE(broker.requests().empty());
  EXPECT_TRUE(model().runningActions().empty());
  EXPECT_EQ(model().statusMessage(), status);

  // An agent key's revoke with the same id spins nothing here.
  test::writable(model().runningActions) = {"revokeKey:pp_a_1"};
  test::settle();
  EXPECT_FALSE(revoke->inFlight());
  EXPECT_TRUE(revoke->isEnabled());
  test::writable(model().runningActions) = {};
  test::settle();

  // "Revoke" sends one revocation; only this row's label spins, at its size, and its copy stays usable.
  const QSize size = revoke->size();
  broker.holdBack("POST /v1/proxy/profiles/pp_a_1/revoke");
  broker.answer("POST /v1/proxy/profiles/pp_a_1/revoke", 200, "{}");
  scriptRun(serviceStatus("ready", "listening"));
  revoke->click();
  test::settle();
  first->confirmation()->findChild<QPushButton*>(u"orv-proxy-row-revoke-confirm"_s)->click();
  ASSERT_TRUE(waitFor([&] { return revoke->inFlight(); }));
  EXPECT_FALSE(revoke->isEnabled());
  EXPECT_EQ(revoke->size(), size);
  EXPECT_TRUE(first->findChild<LabelButton*>(u"orv-proxy-row-copy"_s)->isEnabled());
  RevokeLabelButton* other = second->findChild<RevokeLabelButton*>(u"orv-proxy-row-revoke"_s);
  EXPECT_FALSE(other->inFlight());
  EXPECT_TRUE(other->isEnabled());
  broker.release("POST /v1/proxy/profiles/pp_a_1/revoke");
  ASSERT_TRUE(waitFor([&] { return idle(); })) << model().statusMessage();
  EXPECT_EQ(broker.count("POST /v1/proxy/profiles/pp_a_1/revoke"), 1u);
}

TEST_F(ProxySectionTest, TheHistoryOpensAndABuiltAnewSectionStartsClosedOnTheCustomRoute) {
  test::writable(model().proxyProfiles) = {profile("pp_r_1", "Old proxy", "hermes", "2026-12-15T11:00:00Z"),
                                           profile("pp_r_2", "Older proxy", "codex", "2026-12-14T11:00:00Z")};
  ProxySection& section = show();
  EXPECT_EQ(find<QLabel>(u"orv-empty-state-title"_s)->text(), u"No active proxy profiles"_s);
  EXPECT_EQ(find<QLabel>(u"orv-empty-state-message"_s)->text(),
            u"All proxy profiles have been revoked. 2 revoked proxy profiles hidden below for audit history."_s);
  EXPECT_EQ(find(u"orv-proxy-history-toggle"_s)->accessibleName(), u"2 revoked proxy profiles, hidden"_s);
  EXPECT_EQ(find<QLabel>(u"orv-proxy-history-toggle-trailing"_s)->text(), u"Hidden"_s);

  // With motion, the history eases open.
  section.setReduceMotion(false);
  find<QPushButton>(u"orv-proxy-history-toggle"_s)->click();
  test::settle();
  EXPECT_TRUE(section.historyMoving());
  ASSERT_TRUE(waitFor([&] { return !section.historyMoving(); }));
  EXPECT_TRUE(shown(u"orv-proxy-history"_s));
  EXPECT_EQ(find(u"orv-proxy-history"_s)->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_EQ(find<QLabel>(u"orv-proxy-history-toggle-trailing"_s)->text(), u"Shown"_s);
  EXPECT_EQ(find(u"orv-proxy-history-toggle"_s)->accessibleName(), u"2 revoked proxy profiles, shown"_s);
  // The message keeps "hidden".
  EXPECT_TRUE(find<QLabel>(u"orv-empty-state-message"_s)->text().contains(u"hidden below"_s));
  ASSERT_EQ(section.revokedRows().size(), 2u);
  test::saveScreenshot(section, u"advanced-proxy-history-open"_s);

  // Reduced motion closes it at once.
  section.setReduceMotion(true);
  find<QPushButton>(u"orv-proxy-history-toggle"_s)->click();
  test::settle();
  EXPECT_FALSE(section.historyMoving());
  EXPECT_FALSE(shown(u"orv-proxy-history"_s));

  // Open again and pick a template; a section built anew starts over, the model's form stays.
  find<QPushButton>(u"orv-proxy-history-toggle"_s)->click();
  pick(picker("orv-proxy-template-picker"), u"GitHub — list my repositories"_s);
  ASSERT_TRUE(shown(u"orv-proxy-history"_s));
  show();
  EXPECT_FALSE(shown(u"orv-proxy-history"_s));
  EXPECT_EQ(picker("orv-proxy-template-picker")->currentText(), u"Custom route…"_s);
  EXPECT_TRUE(shown(u"orv-proxy-origin"_s));
  EXPECT_EQ(model().proxyAllowedPath(), "/user/repos");
}

// A profile that moves to the history is drawn by a new row; a row that stays keeps its open dialog.
TEST_F(ProxySectionTest, RowsAreKeptByIdAndARevokedProfileGetsANewRow) {
  test::writable(model().proxyProfiles) = {profile("pp_a_1", "One", "hermes"), profile("pp_b_2", "Two", "codex")};
  ProxySection& section = show();
  ProxyRowView* one = row(section.activeRows(), "pp_a_1");
  ProxyRowView* two = row(section.activeRows(), "pp_b_2");
  two->findChild<RevokeLabelButton*>(u"orv-proxy-row-revoke"_s)->click();
  test::settle();
  ASSERT_NE(two->confirmation(), nullptr);

  test::writable(model().proxyProfiles) = {profile("pp_a_1", "One", "hermes", "2026-12-15T11:00:00Z"),
                                           profile("pp_b_2", "Two renamed", "codex")};
  test::settle();
  ASSERT_EQ(section.activeRows().size(), 1u);
  EXPECT_EQ(section.activeRows()[0], two);
  EXPECT_EQ(two->findChild<QLabel*>(u"orv-proxy-row-name"_s)->text(), u"Two renamed"_s);
  ASSERT_NE(two->confirmation(), nullptr);
  EXPECT_TRUE(two->confirmation()->isVisible());
  ASSERT_EQ(section.revokedRows().size(), 1u);
  EXPECT_NE(section.revokedRows()[0], one);
  EXPECT_EQ(section.revokedRows()[0]->id(), "pp_a_1");
  two->confirmation()->findChild<QPushButton*>(u"orv-proxy-row-revoke-cancel"_s)->click();
  test::settle();
}

}  // namespace
}  // namespace orv
