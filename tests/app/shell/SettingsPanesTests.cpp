// The Agents, Providers, Updates, Recovery and Support tabs: each drawn offscreen on a model over a broker
// double (the Updates tab on the build, the updater and the user defaults alone), read back through its
// status lines, and driven by its buttons.
#include "app/design/BrandPalette.h"
#include "app/design/SettingsButton.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsKeyValueGrid.h"
#include "app/design/SettingsStatusLine.h"
#include "app/model/AppMetadata.h"
#include "app/screens/settings/AgentsSettingsPane.h"
#include "app/screens/settings/ProvidersSettingsPane.h"
#include "app/screens/settings/RecoverySettingsPane.h"
#include "app/screens/settings/SettingsLines.h"
#include "app/screens/settings/SupportSettingsPane.h"
#include "app/screens/settings/UpdatesSettingsPane.h"
#include "app/shell/CrashReporter.h"
#include "app/shell/SettingsWindowRoot.h"
#include "tests/app/shell/SettingsAppearances.h"
#include "tests/app/shell/SettingsFixture.h"
#include "tests/support/AccessibleControls.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/RunTask.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Lines = std::vector<std::pair<QString, QString>>;

// The title and value of every status line shown in `within`, top to bottom.
Lines shownLines(const QWidget& within) {
  // Only lines visible relative to `within` are kept, so the lines of a hidden card drop out. The
  // order is the one findChildren returns.
  Lines lines;
  for (const SettingsStatusLine* line : within.findChildren<SettingsStatusLine*>()) {
    if (line->isVisibleTo(&within)) lines.emplace_back(line->title(), line->value());
  }
  return lines;
}

// Goes through shownLines, so a line that exists but is hidden in `within` reads as "(no line)".
// With duplicate titles, the first visible one wins.
QString valueOf(const QWidget& within, const QString& title) {
  for (const auto& [shownTitle, value] : shownLines(within)) {
    if (shownTitle == title) return value;
  }
  return u"(no line)"_s;
}

// Collects visible help texts the same way. Tests compare the whole list, so an extra visible help
// block fails them.
QStringList shownHelp(const QWidget& within) {
  QStringList texts;
  for (const SettingsHelpText* help : within.findChildren<SettingsHelpText*>()) {
    if (help->isVisibleTo(&within)) texts << help->text();
  }
  return texts;
}

// A missing child is reported with its name, but the null is still returned. Callers dereference
// it directly.
template <class T = QWidget>
T* part(const QWidget& within, const QString& name) {
  T* found = within.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

// Builds each pane on the broker-double model with the fixture's opener. Only one pane lives at a
// time, held in `window`.
class Panes : public test::SettingsFixture<test::ModelWithBroker> {
 protected:
  template <class Pane>
  Pane& show(std::unique_ptr<Pane> made) {
    Pane& pane = *made;
    pane.resize(620, 900);
    pane.show();
    test::settleLayouts();
    window = std::move(made);
    return pane;
  }
  AgentsSettingsPane& agents() { return show(std::make_unique<AgentsSettingsPane>(model())); }
  ProvidersSettingsPane& providers() { return show(std::make_unique<ProvidersSettingsPane>(model())); }
  RecoverySettingsPane& recovery() {
    // The app metadata comes from services() built with an empty environment.
    return show(std::make_unique<RecoverySettingsPane>(model(), services().appMetadata, fakes.home, opener));
  }
  // This pane does not take the model. It is built from an updater for `lane` and `updateMode`,
  // metadata over the fakes' info dictionary, the preferences and the opener. By default it uses
  // the development lane with no update mode.
  UpdatesSettingsPane& updates(ORVRuntimeLane lane = ORVRuntimeLane::development,
                               std::optional<std::string> updateMode = std::nullopt) {
    return show(std::make_unique<UpdatesSettingsPane>(
        AppUpdater(lane, std::move(updateMode)), AppMetadata(fakes.infoDictionary, lane), fakes.preferences, opener));
  }
  // Erasing first means std::nullopt leaves no channel key at all. Tests call this before building
  // the pane that should read the channel.
  void useChannel(const std::optional<std::string>& channel) {
    fakes.infoDictionary.erase("ORVBuildChannel");
    if (channel) fakes.infoDictionary["ORVBuildChannel"] = *channel;
  }
  // Writes the status, the health and the verification flag straight into the model's values. It
  // then settles the layouts so shown panes have reacted before the test reads them.
  void useHealthyBroker(bool verified) {
    test::writable(model().localServiceStatus) = serviceStatus("ready", "listening");
    test::writable(model().health) = test::healthRecord(true, "tarnlink-broker", std::nullopt, "unlocked");
    test::writable(model().brokerIdentityVerified) = verified;
    test::settleLayouts();
  }

  // Owns the pane shown last and is replaced by each show.
  std::unique_ptr<QWidget> window;
};

TEST_F(Panes, AgentsCountsOnlyActiveKeysAndFollowsTheModel) {
  // The second case shows that the count matches the status word exactly: a key whose status is
  // "Active" is not counted. The last case shows that twelve copies of one key ID count as twelve,
  // so duplicates are not merged.
  const struct {
    const char* name;
    std::vector<MasterKeySummary> keys;
    QString count;
  } cases[] = {
      {"no key", {}, u"0"_s},
      {"only keys that are not active", {test::key("mk_1", "revoked"), test::key("mk_2", "Active")}, u"0"_s},
      {"one active among others", {test::key("mk_1", "revoked"), test::key("mk_2")}, u"1"_s},
      {"twelve active", std::vector<MasterKeySummary>(12, test::key("mk_1")), u"12"_s},
  };
  // One pane serves every case, so it must follow each model change without being rebuilt.
  AgentsSettingsPane& pane = agents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writable(model().masterKeys) = c.keys;
    test::settleLayouts();
    // The two fixed lines stay the same in every case; only the count changes.
    EXPECT_EQ(
        shownLines(pane),
        (Lines{{u"Active agent keys"_s, c.count},
               {u"Revocation"_s, u"Enforced while the local service is running"_s},
               {u"Agent write access"_s, u"Reviewed tool changes stay bounded by selected apps and broker policy"_s}}));
  }
  EXPECT_EQ(shownHelp(pane), QStringList{u"Agents should receive scoped ORV router keys. They should not receive raw "
                                         u"GitHub, Gmail, Telegram, or other provider credentials. Higher access still "
                                         u"stays bounded by the selected apps and ORV policy."_s});
  test::shootInEveryAppearance(pane, u"shell-settings-agents"_s);
}

TEST_F(Panes, ProvidersCountsExactlyConnectedAccountsAndEveryConnector) {
  // "Connected" with a capital letter and "expired" are not counted as linked. The catalog counts
  // entries: five copies of one connector read "5 available".
  const struct {
    const char* name;
    std::vector<ConnectionSummary> connections;
    size_t connectors;
    QString linked;
    QString catalog;
  } cases[] = {
      {"nothing loaded", {}, 0, u"0"_s, u"0 available"_s},
      {"two connected, one spelled otherwise",
       {test::link("github"), test::link("gmail"), test::link("telegram", "default", "Connected")},
       5,
       u"2"_s,
       u"5 available"_s},
      {"an expired account", {test::link("github", "default", "expired")}, 1, u"0"_s, u"1 available"_s},
  };
  ProvidersSettingsPane& pane = providers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writable(model().connections) = c.connections;
    // Filling the catalog with copies of one summary checks that entries are counted, not distinct
    // apps.
    test::writable(model().connectors) = std::vector<ConnectorSummary>(c.connectors, test::app("github"));
    test::settleLayouts();
    EXPECT_EQ(shownLines(pane), (Lines{{u"Linked provider records"_s, c.linked}, {u"Connector catalog"_s, c.catalog}}));
  }
  test::shootInEveryAppearance(pane, u"shell-settings-providers"_s);
}

TEST_F(Panes, UpdatesLeavesOutTheDistributionLinesOnlyForTheExactReleaseChannel) {
  // Only the exact lowercase "release" drops "Launch lane" and "Download readiness". "Release" and
  // "internal-alpha" keep all four lines.
  const struct {
    std::optional<std::string> channel;
    std::vector<QString> titles;
  } cases[] = {
      {std::nullopt, {u"Current version"_s, u"Launch lane"_s, u"Automatic updater"_s, u"Download readiness"_s}},
      {"release", {u"Current version"_s, u"Automatic updater"_s}},
      {"Release", {u"Current version"_s, u"Launch lane"_s, u"Automatic updater"_s, u"Download readiness"_s}},
      {"internal-alpha", {u"Current version"_s, u"Launch lane"_s, u"Automatic updater"_s, u"Download readiness"_s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel.value_or("(none)"));
    useChannel(c.channel);
    // A new pane is built after useChannel in each case, so it reads that case's channel. The pane
    // from the case before is destroyed by show.
    UpdatesSettingsPane& pane = updates();
    std::vector<QString> titles;
    // Reads only the version card, so titles from other cards in the pane cannot mix in.
    for (const auto& line : shownLines(*part(pane, u"orv-settings-version"_s))) titles.push_back(line.first);
    EXPECT_EQ(titles, c.titles);
    // The expected version is built from metadata on the same dictionary, so the test does not fix
    // the version format.
    EXPECT_EQ(valueOf(pane, u"Current version"_s),
              QString::fromStdString(AppMetadata(fakes.infoDictionary, ORVRuntimeLane::development).versionDisplay()));
    EXPECT_EQ(valueOf(pane, u"Automatic updater"_s), u"Updates disabled for this build"_s);
    // In the development lane the check button stays disabled whatever the channel.
    EXPECT_FALSE(part(pane, u"orv-settings-check-updates"_s)->isEnabled());
    EXPECT_TRUE(shownHelp(pane).contains(u"Updates come from the signed feed at "_s + AppMetadata::websiteURL().host() +
                                         u" and are verified against the key built into the app. Nothing installs "
                                         u"without your approval."_s));
  }
  // The store's mode in the production lane still cannot check here.
  UpdatesSettingsPane& store = updates(ORVRuntimeLane::production, "app-store");
  EXPECT_EQ(valueOf(store, u"Automatic updater"_s), u"Managed by the App Store"_s);
  EXPECT_FALSE(part(store, u"orv-settings-check-updates"_s)->isEnabled());
  // Clears the channel so the screenshots show the default four lines.
  useChannel(std::nullopt);
  test::shootInEveryAppearance(updates(), u"shell-settings-updates"_s);
}

TEST_F(Panes, UpdatesOffersCrashReportsUntilSwitchedOffAndOpensTheChangelogAndWebsite) {
  UpdatesSettingsPane& pane = updates();
  auto* offer = part<QCheckBox>(pane, u"orv-settings-offer-crash-reports"_s);
  EXPECT_TRUE(offer->isChecked()) << "nothing stored reads as on";
  // Each click writes the new state to the preferences at once: false after the first click, true
  // after the second.
  offer->click();
  EXPECT_EQ(fakes.preferences->value(CrashReporter::offerEnabledKey), QVariant(false));
  EXPECT_FALSE(offer->isChecked());
  offer->click();
  EXPECT_EQ(fakes.preferences->value(CrashReporter::offerEnabledKey), QVariant(true));

  // Written elsewhere while the pane was hidden: shown again, the pane reads it.
  pane.hide();
  fakes.preferences->setValue(CrashReporter::offerEnabledKey, false);
  // Showing the pane again re-reads the stored value, so the checkbox turns off without being
  // clicked.
  pane.show();
  EXPECT_FALSE(offer->isChecked());

  // Named as the About window's link buttons are ("Open Open Changelog" is their rule applied as it is).
  const struct {
    // For each link the accessible name is the title, the tooltip is "Open " plus the title, and
    // the description is "Opens " plus the title.
    QString name, title;
  } links[] = {{u"orv-settings-changelog"_s, u"Open Changelog"_s}, {u"orv-settings-website"_s, u"Open Website"_s}};
  for (const auto& link : links) {
    auto* button = part<SettingsButton>(pane, link.name);
    EXPECT_EQ(button->accessibleName(), link.title);
    EXPECT_EQ(button->toolTip(), u"Open "_s + link.title);
    EXPECT_EQ(button->accessibleDescription(), u"Opens "_s + link.title);
    button->click();
  }
  // The URLs are recorded in click order: the changelog first, then the website.
  EXPECT_EQ(opener->opened, (std::vector<QUrl>{AppMetadata::changelogURL(), AppMetadata::websiteURL()}));
  EXPECT_EQ(AppMetadata::changelogURL().path(), u"/changelog"_s);
}

TEST_F(Panes, RecoveryShowsTheServiceCardUntilTheBrokerIsHealthyAndVerified) {
  // Each case builds a new pane. A case with no `verified` value leaves the model as it was before
  // any status read.
  const struct {
    const char* name;
    std::optional<bool> verified;  // nothing: the broker was never read
    bool serviceCard;
  } cases[] = {
      {"before any status read", std::nullopt, true},
      {"healthy but unverified", false, true},
      {"healthy and verified", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecoverySettingsPane& pane = recovery();
    // Healthy status and health are written in both verified cases, so only the verification flag
    // decides whether the card hides.
    if (c.verified) useHealthyBroker(*c.verified);
    // The install and paths cards stay visible in every case; only the service card depends on the
    // broker.
    EXPECT_EQ(part(pane, u"orv-settings-service"_s)->isVisibleTo(&pane), c.serviceCard);
    EXPECT_TRUE(part(pane, u"orv-settings-install"_s)->isVisibleTo(&pane));
    EXPECT_TRUE(part(pane, u"orv-settings-paths"_s)->isVisibleTo(&pane));
    if (c.serviceCard) {
      const QWidget& card = *part(pane, u"orv-settings-service"_s);
      // The card shows the expected broker address and the model's status title, and one help text
      // equal to the model's status detail.
      EXPECT_EQ(shownLines(card),
                (Lines{{u"Expected local address"_s, model().brokerURL().toString()},
                       {u"Current status"_s, QString::fromStdString(model().localServiceStatusTitle())}}));
      EXPECT_EQ(shownHelp(card), QStringList{QString::fromStdString(model().localServiceStatusDetail())});
    }
    // The screenshot is taken only in the first case, where the service card is shown.
    if (!c.verified) test::shootInEveryAppearance(pane, u"shell-settings-recovery"_s);
  }
}

TEST_F(Panes, RecoveryInstallCardAndPathsFollowTheBuildAndTheIdentity) {
  // With no channel or with "Release", the install card has six lines starting with "Launch lane".
  // With the exact "release", it has three starting with "Repair/update". In every case the last
  // line is "Clean reset".
  const struct {
    std::optional<std::string> channel;
    int lines;
  } cases[] = {{std::nullopt, 6}, {"release", 3}, {"Release", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel.value_or("(none)"));
    useChannel(c.channel);
    RecoverySettingsPane& pane = recovery();
    const Lines lines = shownLines(*part(pane, u"orv-settings-install"_s));
    // An ASSERT rather than an EXPECT, so front() and back() are never reached on an empty list.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines));
    EXPECT_EQ(lines.front().first, c.lines == 6 ? u"Launch lane"_s : u"Repair/update"_s);
    EXPECT_EQ(lines.back(), (std::pair{u"Clean reset"_s, u"Backup first; intentional only"_s}));
  }

  // Before the first status read the State and Logs rows are the identity's folders.
  RecoverySettingsPane& pane = recovery();
  const SettingsKeyValueGrid::Rows expected = {
      {u"LaunchAgent"_s,
       QString::fromStdString((fakes.home / "Library/LaunchAgents/com.orvane.local.dev.plist").string())},
      {u"State"_s, QString::fromStdString(fakes.identity.stateDirectoryURL.string())},
      {u"Logs"_s, QString::fromStdString(fakes.identity.logDirectoryURL.string())},
  };
  EXPECT_EQ(part<SettingsKeyValueGrid>(pane, u"orv-settings-path-rows"_s)->rows(), expected);
  // Joins the home folder, "Library/LaunchAgents" and the label plus ".plist". For example,
  // "/home/al" with "com.orvane.local" gives
  // "/home/al/Library/LaunchAgents/com.orvane.local.plist".
  EXPECT_EQ(RecoverySettingsPaneState::launchAgentPath("/home/al", "com.orvane.local"),
            "/home/al/Library/LaunchAgents/com.orvane.local.plist");
}

TEST(RecoverySettingsPaneState, TheServiceDetailShowsTheServicesWordsAsOneParagraph) {
  const struct {
    std::string detail;
    std::string shown;
  } cases[] = {
      {"Startup needs attention: \u202Erefused\u2028trace", "Startup needs attention: refused"},
      {std::string(200, 'x'), std::string(200, 'x')},  // longer than a line, not than a paragraph
  };
  for (const auto& c : cases) {
    RecoverySettingsPaneState::Inputs inputs;
    inputs.statusDetail = c.detail;
    EXPECT_EQ(RecoverySettingsPaneState::make(inputs).serviceLines.back(), SettingsLine::help(c.shown));
  }
}

TEST_F(Panes, RecoveryChecklistIsTenLinesNamingTheVersionAndTheLanesBrokerAndCopiesThroughTheModel) {
  // The development lane's own address.
  const std::string checklist =
      RecoverySettingsPaneState::recoveryChecklist("v1.4 (Dev, build 7)", "http://127.0.0.1:47382");
  // Split on '\n' gives ten entries. The check below that the text does not end with '\n' also
  // rules out an empty last entry being counted.
  const QStringList lines = QString::fromStdString(checklist).split(u'\n');
  ASSERT_EQ(lines.size(), 10);
  EXPECT_FALSE(checklist.ends_with('\n'));
  // Entry 0 is the heading and entry n is step n. The checks pin the version in step 3, the broker
  // address in step 5 and the last step, 9.
  EXPECT_EQ(lines[0], u"Orvane Recovery Checklist"_s);
  EXPECT_EQ(lines[3], u"3. Check the current version: v1.4 (Dev, build 7)."_s);
  EXPECT_EQ(lines[5], u"5. If the local service is offline, check the local service at http://127.0.0.1:47382."_s);
  EXPECT_EQ(lines[9], u"9. Contact support with version, macOS version, and redacted proof/log context only."_s);

  RecoverySettingsPane& pane = recovery();
  auto* copy = part<SettingsButton>(pane, u"orv-settings-copy-checklist"_s);
  EXPECT_EQ(copy->title(), u"Copy Recovery Checklist"_s);
  EXPECT_EQ(copy->systemImage(), u"doc.on.doc"_s);
  // Two clicks copy twice. Each copy is recorded with the sensitive flag off, and after the first
  // click the button shows "Copied" with a checkmark.
  copy->click();
  copy->click();
  // The expected text is built from the same metadata and broker URL the pane uses, so the
  // clipboard must hold exactly the checklist.
  const QString expected = QString::fromStdString(RecoverySettingsPaneState::recoveryChecklist(
      AppMetadata(fakes.infoDictionary, fakes.identity.lane).versionDisplay(),
      model().brokerURL().toString().toStdString()));
  EXPECT_EQ(fakes.clipboard->texts, (QStringList{expected, expected}));
  EXPECT_EQ(fakes.clipboard->sensitiveFlags, (QList<bool>{false, false}));
  EXPECT_EQ(copy->title(), u"Copied"_s);
  EXPECT_EQ(copy->systemImage(), u"checkmark"_s);

  part<SettingsButton>(pane, u"orv-settings-open-support"_s)->click();
  // Only the support URL was opened, because nothing else in this test used the opener.
  EXPECT_EQ(opener->opened, std::vector<QUrl>{AppMetadata::supportURL()});
}

TEST_F(Panes, EachCheckOfTheLocalServiceRunsOneStatusRead) {
  RecoverySettingsPane& pane = recovery();
  auto* check = part<SettingsButton>(pane, u"orv-settings-check-service"_s);
  for (size_t press = 1; press <= 2; ++press) {
    // A listening broker settles the read: nothing is awaited after the record is stored.
    LocalServiceStatus record = serviceStatus("ready", "listening");
    // Each press gets its own log folder, so the wait can tell the second read from the first.
    record.logDir = (fakes.home / ("logs-" + std::to_string(press))).string();
    scriptRun(record);
    check->click();
    // Waits up to 10 seconds for the model to hold this press's log folder.
    ASSERT_TRUE(test::waitUntil([&] { return model().localServiceStatus().logDir == record.logDir; }, 10000));
    test::settleLayouts();
    // The run count equals the press count, so each press starts exactly one status run and no
    // more.
    EXPECT_EQ(fakes.service->runs.size(), press);
    EXPECT_EQ(fakes.service->runs.back().command, LocalServiceCommand::status);
    // The Logs row, the last path row, follows the log folder from the latest status read.
    EXPECT_EQ(part<SettingsKeyValueGrid>(pane, u"orv-settings-path-rows"_s)->rows().back().second,
              QString::fromStdString(record.logDir));
  }
  // After both reads the button can be pressed again.
  EXPECT_TRUE(check->isEnabled());
  EXPECT_EQ(valueOf(*part(pane, u"orv-settings-service"_s), u"Current status"_s),
            QString::fromStdString(model().localServiceStatusTitle()));
}

TEST_F(Panes, SupportReadsTheSameWithTheBrokerDownAndDraftsAMailOnEveryPress) {
  // The lines and the help text are expected to be the same whether the broker answers or not.
  const Lines expectedLines = {
      {u"Support inbox"_s, QString::fromStdString(AppMetadata::supportEmailAddress())},
      {u"Support mode"_s, u"Human review; not auto-sent"_s},
      {u"Launch gate"_s, u"Support proof required before beta"_s},
  };
  const QString help =
      u"Support and diagnostics must be redacted. ORV support should ask for proof reports and version info, never "
      u"raw secrets. Opening support from here drafts or opens a page; it does not send a message for you or prove "
      u"delivery."_s;
  for (const bool brokerDown : {false, true}) {
    SCOPED_TRACE(brokerDown ? "broker down" : "broker up");
    // On the second pass the health request answers 503. The pane is built from the opener alone,
    // so it must read the same.
    if (brokerDown) broker.answer("GET /health", 503, "{}");
    SupportSettingsPane& pane = show(std::make_unique<SupportSettingsPane>(opener));
    EXPECT_EQ(shownLines(pane), expectedLines);
    EXPECT_EQ(shownHelp(pane).front(), help);
  }
  // The cast is valid because the last show stored a SupportSettingsPane.
  SupportSettingsPane& pane = *static_cast<SupportSettingsPane*>(window.get());
  const QUrl mail(u"mailto:"_s + QString::fromStdString(AppMetadata::supportEmailAddress()) +
                  u"?subject=Orvane%20Support"_s);
  // Clears the opener so only the presses below are counted.
  opener->opened.clear();
  part<SettingsButton>(pane, u"orv-settings-support-email"_s)->click();
  part<SettingsButton>(pane, u"orv-settings-support-email"_s)->click();
  // Each press opens the draft again; nothing stops a second one.
  EXPECT_EQ(opener->opened, (std::vector<QUrl>{mail, mail}));
  part<SettingsButton>(pane, u"orv-settings-support-page"_s)->click();
  EXPECT_EQ(opener->opened.back(), AppMetadata::supportURL());
  test::shootInEveryAppearance(pane, u"shell-settings-support"_s);
}

TEST_F(Panes, TheSettingsWindowHoldsEveryPane) {
  SettingsWindowRoot root(model(), services());
  SettingsView& view = *root.settingsView();
  // The tab index of each pane is the numeric value of its SettingsSection.
  EXPECT_EQ(view.tabs()->widget(static_cast<int>(SettingsSection::agents)), view.pane<AgentsSettingsPane>());
  EXPECT_EQ(view.tabs()->widget(static_cast<int>(SettingsSection::providers)), view.pane<ProvidersSettingsPane>());
  EXPECT_EQ(view.tabs()->widget(static_cast<int>(SettingsSection::updates)), view.pane<UpdatesSettingsPane>());
  EXPECT_EQ(view.tabs()->widget(static_cast<int>(SettingsSection::recovery)), view.pane<RecoverySettingsPane>());
  EXPECT_EQ(view.tabs()->widget(static_cast<int>(SettingsSection::support)), view.pane<SupportSettingsPane>());
  EXPECT_EQ(view.pane<RecoverySettingsPane>()->objectName(), u"orv-settings-recovery"_s);
}

// The widgets that hold the focus as Tab (or Shift+Tab) is pressed from where the focus is, until the
// walk comes back to where it began or has gone `limit` steps.
std::vector<QWidget*> tabWalk(Qt::Key key, size_t limit = 200) {
  // The walk starts with the widget that has focus now. It stops when focus comes back to that
  // widget, or once it holds limit + 1 entries, so a cycle that never returns to the start still
  // ends.
  std::vector<QWidget*> walk{QApplication::focusWidget()};
  while (walk.size() <= limit) {
    QTest::keyClick(QApplication::focusWidget(), key);
    QWidget* now = QApplication::focusWidget();
    if (now == walk.front()) break;
    walk.push_back(now);
  }
  return walk;
}

// Each section is selected, then its tab button is focused as the start of both walks.
TEST_F(Panes, EveryTabOfTheSettingsWindowIsWalkedWithTabFromItsStartAndBackWithShiftTab) {
  SettingsWindowRoot root(model(), services());
  root.resize(680, 720);
  root.show();
  root.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  SettingsView& view = *root.settingsView();
  // The window starts on the first section's button, not on the hidden bar of the tab widget.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
  EXPECT_EQ(QApplication::focusWidget(), view.tabButton(SettingsSection::general));

  for (const SettingsSection section : SettingsSection::allCases()) {
    SCOPED_TRACE(section.rawValue());
    view.tabButton(section)->click();
    // Focus is set with the tab reason, as if the button had been reached by Tab.
    view.tabButton(section)->setFocus(Qt::TabFocusReason);
    test::settleLayouts();
    std::vector<QWidget*> forward = tabWalk(Qt::Key_Tab);
    // Every control that takes the focus, the pane's included, comes once, and the walk goes round.
    std::set<QWidget*> expected;
    // The expected set is every widget that takes Tab focus, is visible and enabled, and has no
    // focus proxy. A widget with a proxy hands its focus to the proxy.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
          !widget->focusProxy()) {
        expected.insert(widget);
      }
    }
    // Equal sets and equal sizes together mean each expected widget is visited exactly once.
    EXPECT_EQ(std::set<QWidget*>(forward.begin(), forward.end()), expected);
    EXPECT_EQ(forward.size(), expected.size());
    for (QWidget* widget : forward) {
      // Neither the tab bar nor the tab widget may ever hold the focus.
      EXPECT_EQ(qobject_cast<QTabBar*>(widget), nullptr);
      EXPECT_EQ(qobject_cast<QTabWidget*>(widget), nullptr);
    }
    std::vector<QWidget*> backward = tabWalk(Qt::Key_Backtab);
    ASSERT_EQ(backward.size(), forward.size());
    // The backward walk must be the forward walk reversed after their common start. For example,
    // forward A, B, C and backward A, C, B: forward from index 1 is B, C, and backward reversed
    // without its first A is also B, C.
    EXPECT_TRUE(std::equal(forward.begin() + 1, forward.end(), backward.rbegin(), backward.rend() - 1));
  }
}

// Switch access, voice control and a screen reader's "activate" pick a tab through its accessible actions,
// which a click never passes: the pane must follow the tab that is selected, however it was selected.
TEST_F(Panes, EachSectionTabsAccessibleActionsShowItsPane) {
  SettingsWindowRoot root(model(), services());
  root.resize(680, 720);
  root.show();
  test::settleLayouts();
  SettingsView& view = *root.settingsView();
  // Both actions are tried for every section, each time starting from a different section.
  const QString actions[] = {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()};
  for (const SettingsSection section : SettingsSection::allCases()) {
    for (const QString& action : actions) {
      SCOPED_TRACE(std::string(section.rawValue()) + " " + action.toStdString());
      // From another tab, each time.
      const SettingsSection other =
          section == SettingsSection::general ? SettingsSection::support : SettingsSection::general;
      view.tabButton(other)->click();
      ASSERT_EQ(view.selectedSection(), other);
      QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(view.tabButton(section));
      ASSERT_NE(tab, nullptr);
      ASSERT_NE(tab->actionInterface(), nullptr);
      // The action it offers; a press is taken too, as the accessibility bus passes on any.
      ASSERT_TRUE(tab->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
      tab->actionInterface()->doAction(action);
      // Waits up to 5 seconds for the selection. Then only the chosen tab button may be checked,
      // and its pane must become visible.
      EXPECT_TRUE(test::waitUntil([&] { return view.selectedSection() == section; }, 5000));
      EXPECT_TRUE(view.tabButton(section)->isChecked());
      EXPECT_FALSE(view.tabButton(other)->isChecked());
      EXPECT_TRUE(test::waitUntil([&] { return view.pane(section)->isVisible(); }, 5000));
    }
  }
}

TEST_F(Panes, EveryActionableControlOfTheSettingsWindowHasANameInEveryTab) {
  SettingsWindowRoot root(model(), services());
  root.resize(680, 720);
  root.show();
  test::settleLayouts();
  for (const SettingsSection section : SettingsSection::allCases()) {
    root.settingsView()->tabButton(section)->click();
    test::settleLayouts();
    // unnamedControls must return an empty list in every section; the failure message names the
    // section.
    EXPECT_EQ(test::unnamedControls(root), QStringList()) << section.rawValue();
  }
}

}  // namespace
}  // namespace orv
