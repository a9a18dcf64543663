/*
 * Tests the dashboard web-view coordinator against a fake page, a manual clock and recording
 * services, checking what it lets the page load, request, post and show, and which outcome signals
 * it emits. The fixture builds services that share their clock, URL opener, dialog presenter and
 * log writer with the test, so each can be inspected afterwards. It also records the coordinator's
 * signals by name into `events`. Signals and callbacks arrive only after `test::settle()`, so
 * every driving step is followed by it. Time moves only through `clock->advance`, so the 10 s
 * readiness watch, the 3 s occlusion check, snapshots and retries fire at exact instants that the
 * tests compare.
 */
#include "app/dashboard/DashboardSeedScripts.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "tests/app/dashboard/FakeDashboardPage.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RecordingLogWriter.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test::FakeDashboardPage;
using test::ManualClock;
using test::RecordingDialogPresenter;
using Coordinator = DashboardWebViewCoordinator;

// Any port will do: the trust rule judges against the coordinator's identity.
constexpr int64_t kPort = 51234;
// The trusted page URL the inputs carry, and the same address without a path, which is the form
// message and dialog origins take. Origins are compared by scheme, host and port, so `localhost`
// or port 51235 count as foreign even though they may reach the same listener.
const QUrl kBroker(QStringLiteral("http://127.0.0.1:51234/"));
const QUrl kBrokerOrigin(QStringLiteral("http://127.0.0.1:51234"));

// Builds the map the page's readiness probe answers with: whether a root element exists, root and
// body text lengths, the document's ready state and the page's own ready flag.
QVariantMap probe(bool hasRoot, int rootText, int bodyText, const char* readyState, bool ready) {
  return {{u"hasRoot"_s, hasRoot},
          {u"rootTextLength"_s, rootText},
          {u"textLength"_s, bodyText},
          {u"readyState"_s, QString::fromUtf8(readyState)},
          {u"ready"_s, ready}};
}

// A value of a message member, written as a plain literal in the tables.
struct Value {
  // Implicit constructors let one table mix strings, integers, 64-bit values, doubles, bools and a
  // raw QVariant. A default `QVariant()` stands for a missing member, because cases insert a
  // member only when its value is valid.
  QVariant value;
  Value(const char* text) : value(QString::fromUtf8(text)) {}
  Value(int number) : value(number) {}
  Value(qlonglong number) : value(number) {}
  Value(double number) : value(number) {}
  Value(bool flag) : value(flag) {}
  Value(QVariant given) : value(std::move(given)) {}
};

// A repeated key keeps the last value, since `QVariantMap::insert` replaces an existing entry.
QVariantMap msg(std::initializer_list<std::pair<const char*, Value>> members) {
  QVariantMap made;
  for (const auto& [key, member] : members) made.insert(QString::fromUtf8(key), member.value);
  return made;
}
// Root text length decides rendering here: with zero root text the page counts as unrendered
// although the body has 10 characters and the document is complete. With the flag, a rendered page
// is revealed at the watch without snapshots; without it, the page goes through snapshot
// confirmation.
const QVariantMap kUnrendered = probe(true, 0, 10, "complete", false);
const QVariantMap kRenderedWithFlag = probe(true, 5, 10, "complete", true);
const QVariantMap kRenderedWithoutFlag = probe(true, 5, 10, "complete", false);

// A uniform 120×90 image; `snapshotLooksRendered` accepts the bright, coloured one and never the
// dark one.
QImage filled(QColor colour) {
  QImage image(120, 90, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}
const QImage kDrawnPage = filled(QColor(200, 100, 50));
const QImage kDarkPage = filled(QColor(16, 18, 20));

// Each test gets a fresh clock, page, recorders and inputs. The page is constructed from `*clock`,
// so `clock` must stay declared before `page`, because members are initialised in declaration
// order.
class DashboardWebViewCoordinatorTest : public ::testing::Test {
 protected:
  // Every test starts from the same trusted inputs, with the broker URL and an empty session id.
  // Cases then flip single members such as `brokerIdentityVerified` or `brokerHealthReady` to make
  // the view untrusted.
  static DashboardInputs makeInputs() { return {kBroker, "", false, true, true}; }
  // The identity's broker port equals kBroker's port, so the trust rule and the listener rule both
  // judge URLs on 51234. `externalLinkHosts` are the only hosts an `open-external-url` message may
  // open.
  DashboardWebViewServices services() const {
    DashboardWebViewServices made;
    made.identity.brokerPort = kPort;
    made.clock = clock;
    made.urlOpener = opener;
    made.dialogPresenter = presenter;
    made.externalLinkHosts = {QStringLiteral("orvane.app"), QStringLiteral("www.orvane.app")};
    made.log = log;
    return made;
  }
  // Signals become names in `events` ("pending", "ready", "failed", "listener-distrusted" and the
  // callback names), so tests compare whole sequences.
  std::unique_ptr<Coordinator> makeCoordinator() {
    auto made = std::make_unique<Coordinator>(inputs, services());
    test::recordDashboardSignals(*made, events);
    return made;
  }

  // Creates the coordinator and the page as the host does.
  void open() {
    // The coordinator is constructed before `open` gets the page. Settling then delivers the
    // "pending" of the first load, and open arms one 10 s watch and one 3 s check.
    coordinator = makeCoordinator();
    coordinator->open(*page);
    test::settle();
  }
  // Passes the current inputs; the coordinator compares them with what it last applied to decide
  // between a reload, an in-place update or nothing.
  void update() {
    coordinator->update(inputs);
    test::settle();
  }
  long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
  // Defaults to a main-frame message from the broker's origin, the only source the coordinator
  // accepts. It settles because dispatch happens later, not inside the call.
  void post(const QVariantMap& body, const QUrl& origin = kBrokerOrigin, bool mainFrame = true) {
    coordinator->didReceiveScriptMessage(body, origin, mainFrame);
    test::settle();
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
  std::shared_ptr<RecordingDialogPresenter> presenter = std::make_shared<RecordingDialogPresenter>();
  std::shared_ptr<test::RecordingLogWriter> log = std::make_shared<test::RecordingLogWriter>();
  // The fake page reads the shared clock, so its `elapsed()` and its recorded probe and snapshot
  // times follow `clock->advance`.
  std::unique_ptr<FakeDashboardPage> page = std::make_unique<FakeDashboardPage>(*clock);
  DashboardInputs inputs = makeInputs();
  std::unique_ptr<Coordinator> coordinator;
  // Signal names in the order they were delivered; tests clear it after setup so only the step
  // under test remains.
  std::vector<std::string> events;
};

// ---- navigation and load failures ----

struct NavigationCase {
  // An absent `url` is a navigation without a URL; an absent `targetFrameIsMainFrame` is a
  // new-window request, judged by origin like a main frame.
  const char* name;
  std::optional<QUrl> url;
  std::optional<bool> targetFrameIsMainFrame;
  DashboardNavigationPolicy policy;
};

// Each row starts a fresh pending load, decides one navigation, then fails the load provisionally,
// and must end with exactly one "failed". A cancelled row reports at the decision, so the
// following -1004 adds nothing. An allowed row like "about:blank" reports only through the -1004.
TEST_F(DashboardWebViewCoordinatorTest, NavigationStaysOnTheTrustedOriginAndReportsOneFailurePerLoad) {
  const auto allow = DashboardNavigationPolicy::allow;
  const auto cancel = DashboardNavigationPolicy::cancel;
  const std::vector<NavigationCase> cases = {
      {"same origin, other path", QUrl(u"http://127.0.0.1:51234/keys?x=1"_s), true, allow},
      {"about:blank", QUrl(u"about:blank"_s), true, allow},
      {"ABOUT scheme in capitals", QUrl(u"ABOUT:srcdoc"_s), true, allow},
      {"sub-frame of any origin", QUrl(u"https://ads.example.com/"_s), false, allow},
      {"localhost against 127.0.0.1", QUrl(u"http://localhost:51234/"_s), true, cancel},
      {"another port", QUrl(u"http://127.0.0.1:51235/"_s), true, cancel},
      {"https", QUrl(u"https://127.0.0.1:51234/"_s), true, cancel},
      {"foreign site", QUrl(u"https://example.com/"_s), true, cancel},
      {"new window on the origin", QUrl(u"http://127.0.0.1:51234/x"_s), std::nullopt, allow},
      {"new window elsewhere", QUrl(u"https://example.com/"_s), std::nullopt, cancel},
      {"no URL", std::nullopt, true, cancel},
  };
  open();
  for (const NavigationCase& navigation : cases) {
    SCOPED_TRACE(navigation.name);
    // Each row needs its own pending load: the coordinator reports at most one failure per load,
    // so without this only the first row could emit "failed".
    coordinator->markDashboardPending();
    test::settle();
    events.clear();
    EXPECT_EQ(coordinator->decidePolicyFor({navigation.url, navigation.targetFrameIsMainFrame}), navigation.policy);
    // A second failure of the same load stays silent.
    coordinator->didFailProvisionalNavigation(-1004);
    // Settling here collects a "failed" queued by either the decision or the provisional failure
    // before the comparison.
    test::settle();
    const std::vector<std::string> expected = {"failed"};
    EXPECT_EQ(events, expected);
  }
}

// Every failure path writes one log line whose message is the fixed prefix plus a reason naming
// the path. The repeated `didFail` of the same load writes nothing more, and a cancelled load
// writes nothing at all.
TEST_F(DashboardWebViewCoordinatorTest, AReportedLoadFailureWritesItsReasonToTheSystemLog) {
  struct Case {
    const char* name;
    std::function<void(Coordinator&)> fail;
    std::string reason;
  };
  // Each row drives one failure path: provisional failure, failure, a main-frame navigation to a
  // foreign origin, a navigation without a URL, and an explicit rejection of an untrusted URL.
  const std::vector<Case> cases = {
      {"provisional failure", [](Coordinator& c) { c.didFailProvisionalNavigation(-1004); },
       "provisional navigation failed"},
      {"failure", [](Coordinator& c) { c.didFail(-1004); }, "navigation failed"},
      {"foreign origin",
       [](Coordinator& c) {
         c.decidePolicyFor({QUrl(u"https://example.com/"_s), true});
       },
       "navigation left the trusted origin"},
      {"no URL",
       [](Coordinator& c) {
         c.decidePolicyFor({std::nullopt, true});
       },
       "navigation without URL"},
      {"untrusted URL", [](Coordinator& c) { c.rejectUntrustedDashboardURL(); }, "untrusted dashboard URL"},
  };
  open();
  for (const Case& failure : cases) {
    SCOPED_TRACE(failure.name);
    coordinator->markDashboardPending();
    test::settle();
    log->entries.clear();
    // Log entries are written when the failure is reported, so the entry appears here only once
    // the queued work is settled below.
    failure.fail(*coordinator);
    // A second failure of the same load is not reported, and not written either.
    coordinator->didFail(-1004);
    test::settle();
    // The entry's first two fields are the fixed subsystem and category; only the message varies
    // with the case.
    const std::vector<platform::SystemLogEntry> expected = {
        {"com.orvane.mac", "dashboard", "Dashboard load failed: " + failure.reason}};
    EXPECT_EQ(log->entries, expected);
  }
  // A cancelled load is no failure.
  coordinator->markDashboardPending();
  test::settle();
  log->entries.clear();
  // The cancelled-load code is excluded from failures; the load stays pending and nothing is
  // logged.
  coordinator->didFail(Coordinator::kCancelledLoadErrorCode);
  test::settle();
  EXPECT_TRUE(log->entries.empty());
}

// With the identity unverified there is no trusted URL to compare against, so even the broker URL
// and `about:blank` are cancelled. The two cancels of one load still give one "failed".
TEST_F(DashboardWebViewCoordinatorTest, NavigationWithoutTrustedURLIsCancelled) {
  inputs.brokerIdentityVerified = false;
  open();
  coordinator->markDashboardPending();
  test::settle();
  events.clear();
  EXPECT_EQ(coordinator->decidePolicyFor({kBroker, true}), DashboardNavigationPolicy::cancel);
  EXPECT_EQ(coordinator->decidePolicyFor({QUrl(u"about:blank"_s), true}), DashboardNavigationPolicy::cancel);
  test::settle();
  EXPECT_EQ(count("failed"), 1);
}

// ---- requests the engine sends ----

TEST_F(DashboardWebViewCoordinatorTest, EveryRequestToTheBrokerPortOnThisMachineGoesOnlyWhileItsListenersAreOurs) {
  // Requests whose host is a loopback, `localhost`-style or unspecified name or address and whose
  // port is the broker port go to the listener rule. Every other request is allowed without
  // asking. The expected result is allowed when the listeners are ours or the rule doesn't apply.
  // For example, "another port" on 51235 is allowed even with a foreign listener, while
  // "localhost" on 51234 is refused.
  struct Case {
    const char* name;
    QUrl url;
    bool brokerPort;  // whether the listener rule decides it
  };
  const std::vector<Case> cases = {
      {"the page's origin", QUrl(u"http://127.0.0.1:51234/v1/credentials/github"_s), true},
      {"localhost, another origin on the same listener", QUrl(u"http://localhost:51234/v1/master-keys"_s), true},
      {"IPv6 loopback", QUrl(u"http://[::1]:51234/v1/killswitch"_s), true},
      {"a web socket", QUrl(u"ws://127.0.0.1:51234/events"_s), true},
      {"https", QUrl(u"https://localhost:51234/"_s), true},
      {"another loopback address", QUrl(u"http://127.0.0.2:51234/"_s), true},
      {"a name under localhost, in capitals with a final dot", QUrl(u"http://api.LOCALHOST.:51234/"_s), true},
      {"the unspecified address", QUrl(u"http://0.0.0.0:51234/"_s), true},
      {"IPv4-mapped loopback", QUrl(u"http://[::ffff:127.0.0.1]:51234/"_s), true},
      {"another port", QUrl(u"http://127.0.0.1:51235/"_s), false},
      {"no port, so 80", QUrl(u"http://localhost/"_s), false},
      {"a remote name on the same port", QUrl(u"http://example.com:51234/"_s), false},
      {"a remote address on the same port", QUrl(u"http://192.0.2.1:51234/"_s), false},
  };
  // Every port the rule was asked about for the current request; an empty list proves the rule was
  // not consulted.
  std::vector<int> checks;
  bool ours = true;
  DashboardWebViewServices faked = services();
  // The fake rule records each question and answers with `ours`, which the outer loop switches
  // from true to false between passes.
  faked.brokerListenersAreOurs = [&](int port) {
    checks.push_back(port);
    return ours;
  };
  // Built directly and never opened: request checks need no page, so no load or "pending" is
  // involved.
  Coordinator gate(inputs, faked);
  test::recordDashboardSignals(gate, events);
  for (const bool listenersOurs : {true, false}) {
    ours = listenersOurs;
    for (const Case& request : cases) {
      SCOPED_TRACE(std::string(request.name) + (listenersOurs ? ", our listener" : ", a foreign listener"));
      checks.clear();
      // "no port, so 80" shows the default port is used when the URL has none, so the request is
      // not a broker-port request.
      EXPECT_EQ(gate.allowsRequest(request.url), listenersOurs || !request.brokerPort);
      // Asked at every request, never from a cache; other requests are not looked at.
      EXPECT_EQ(checks, request.brokerPort ? std::vector<int>{51234} : std::vector<int>{});
      // A broker request closes its connection after the answer; a web socket keeps its upgrade.
      EXPECT_EQ(gate.asksBrokerToCloseConnection(request.url), request.brokerPort && request.url.scheme() != u"ws");
    }
  }
  // Reported later, once however many requests were stopped; the page is no load failure.
  EXPECT_TRUE(events.empty());
  // The first pass is all allowed; the second refuses the nine broker-port rows, yet settling
  // delivers a single "listener-distrusted".
  test::settle();
  EXPECT_EQ(events, std::vector<std::string>{"listener-distrusted"});
  // A further refusal after that report does not report again, and all of this leaves exactly one
  // log entry.
  EXPECT_FALSE(gate.allowsRequest(kBroker));
  test::settle();
  EXPECT_EQ(count("listener-distrusted"), 1);
  EXPECT_EQ(log->entries.size(), 1U);
}

// With no listener rule the coordinator cannot confirm the listener, so broker-port requests are
// refused. Requests to other ports still pass, and the distrust is reported once.
TEST_F(DashboardWebViewCoordinatorTest, WithoutAListenerRuleNoRequestReachesTheBrokerPort) {
  DashboardWebViewServices unchecked = services();
  unchecked.brokerListenersAreOurs = nullptr;
  Coordinator gate(inputs, unchecked);
  test::recordDashboardSignals(gate, events);
  EXPECT_FALSE(gate.allowsRequest(kBroker));
  EXPECT_TRUE(gate.allowsRequest(QUrl(u"http://127.0.0.1:51235/"_s)));
  test::settle();
  EXPECT_EQ(count("listener-distrusted"), 1);
}

// The rendered page with its flag becomes ready at the 10 s watch. Cancelled-load codes before
// that report nothing, and an ordinary failure after ready reports nothing either.
TEST_F(DashboardWebViewCoordinatorTest, CancelledLoadsAndFailuresAfterReadyReportNothing) {
  page->probeResult = kRenderedWithFlag;
  open();
  coordinator->didFail(Coordinator::kCancelledLoadErrorCode);
  coordinator->didFailProvisionalNavigation(Coordinator::kCancelledLoadErrorCode);
  test::settle();
  EXPECT_EQ(count("failed"), 0);
  clock->advance(10s);
  EXPECT_EQ(count("ready"), 1);
  coordinator->didFail(-1001);
  test::settle();
  EXPECT_EQ(count("failed"), 0);
  // Marking a new pending load re-arms failure reporting, so the same failure now yields one
  // "failed".
  coordinator->markDashboardPending();
  coordinator->didFail(-1001);
  test::settle();
  EXPECT_EQ(count("failed"), 1);
}

// ---- seeds ----

TEST(DashboardSeedScripts, SessionSeedEscapesBackslashesFirstThenApostrophes) {
  // An empty id removes the storage key instead of storing an empty string. The two-character id
  // `\'` must become `\\\'`: the backslash is doubled first, then the apostrophe gets its own
  // backslash. Escaping apostrophes first would double that new backslash too. Double quotes and
  // slashes pass unchanged inside the apostrophe-quoted literal.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "sessionStorage.removeItem('orvane.operator-session');"},
      {"abc", "sessionStorage.setItem('orvane.operator-session','abc');"},
      {"\\'", "sessionStorage.setItem('orvane.operator-session','\\\\\\'');"},
      {"a\"b/c", "sessionStorage.setItem('orvane.operator-session','a\"b/c');"},
  };
  for (const auto& [id, script] : cases) EXPECT_EQ(DashboardSeedScripts::sessionSeedScript(id), script) << id;
}

// The session statement and the first-run statements are joined by newlines. `true` sets the
// first-run key in both session and local storage, and `false` removes it from both. Each storage
// call sits in its own try/catch so one storage throwing doesn't stop the other.
TEST(DashboardSeedScripts, SeedJoinsSessionAndFirstRunStatements) {
  EXPECT_EQ(DashboardSeedScripts::seedScript("", true),
            "sessionStorage.removeItem('orvane.operator-session');\n"
            "try { sessionStorage.setItem('orvane.first-run-complete', 'true'); } catch (_) {}\n"
            "try { localStorage.setItem('orvane.first-run-complete', 'true'); } catch (_) {}");
  EXPECT_EQ(DashboardSeedScripts::firstRunCompletionSeedScript(false),
            "try { sessionStorage.removeItem('orvane.first-run-complete'); } catch (_) {}\n"
            "try { localStorage.removeItem('orvane.first-run-complete'); } catch (_) {}");
}

// The update script is the seed script followed by two window events that carry the new session id
// and completion flag to the already loaded page.
TEST(DashboardSeedScripts, UpdateScriptAnnouncesBothValues) {
  EXPECT_EQ(DashboardSeedScripts::dashboardUpdateScript("abc", true),
            DashboardSeedScripts::seedScript("abc", true) +
                "\nwindow.dispatchEvent(new CustomEvent('orv-operator-session-updated', {\n"
                "  detail: { sessionId: \"abc\" }\n}));\n"
                "window.dispatchEvent(new CustomEvent('orv-native-first-run-updated', {\n"
                "  detail: { completed: true }\n}));");
  // In the event detail the id is a double-quoted literal: `a/b"c\` is written as `"a\/b\"c\\"`.
  // The last id is expected to come out as the empty apostrophe literal `''`.
  const std::vector<std::pair<std::string, std::string>> literals = {
      {"", "sessionId: \"\" }"},
      {"a/b\"c\\", "sessionId: \"a\\/b\\\"c\\\\\" }"},
      {"\xff\xfe", "sessionId: '' }"},
  };
  for (const auto& [id, literal] : literals) {
    EXPECT_NE(DashboardSeedScripts::dashboardUpdateScript(id, false).find(literal), std::string::npos) << literal;
  }
  EXPECT_TRUE(DashboardSeedScripts::dashboardUpdateScript("abc", false).ends_with("completed: false }\n}));"));
}

// ---- what the page is given ----

TEST_F(DashboardWebViewCoordinatorTest, TrustedViewSeedsLoadsAndWatches) {
  // A trusted open installs the seed matching the inputs, loads the broker URL once and records
  // the values it applied. It emits one "pending" and arms exactly one 10 s watch and one 3 s
  // check.
  inputs.sessionId = "s-1";
  inputs.firstRunCompleted = true;
  open();
  EXPECT_EQ(page->seed, QString::fromStdString(DashboardSeedScripts::seedScript("s-1", true)));
  EXPECT_EQ(page->loads, std::vector<QUrl>{kBroker});
  EXPECT_EQ(coordinator->webView(), page.get());
  EXPECT_EQ(coordinator->expectedBrokerURL(), kBroker);
  EXPECT_EQ(coordinator->lastSessionId(), "s-1");
  EXPECT_TRUE(coordinator->lastFirstRunCompleted());
  EXPECT_EQ(events, std::vector<std::string>{"pending"});
  EXPECT_EQ(clock->sleepsOf(10s), 1u);
  EXPECT_EQ(clock->sleepsOf(3s), 1u);
}

// Each row makes the inputs untrusted in one way. The https scheme, a missing port and a different
// host each make the URL untrusted, so `expectedBrokerURL` is empty. Open plus three updates must
// load nothing, leave no seed, remove the seed three times and emit a single "failed".
TEST_F(DashboardWebViewCoordinatorTest, UntrustedViewLoadsNothingAndFailsOnceHoweverOftenUpdated) {
  const std::vector<std::pair<const char*, std::function<void(DashboardInputs&)>>> cases = {
      {"unverified", [](DashboardInputs& made) { made.brokerIdentityVerified = false; }},
      // Verified once, but another program holds the port now.
      {"health not ready", [](DashboardInputs& made) { made.brokerHealthReady = false; }},
      {"https", [](DashboardInputs& made) { made.brokerURL = QUrl(u"https://127.0.0.1:51234/"_s); }},
      {"no port", [](DashboardInputs& made) { made.brokerURL = QUrl(u"http://127.0.0.1/"_s); }},
      {"another host", [](DashboardInputs& made) { made.brokerURL = QUrl(u"http://0.0.0.0:51234/"_s); }},
  };
  for (const auto& [name, untrust] : cases) {
    SCOPED_TRACE(name);
    // A separate page per row, so loads and seed removals counted here belong to this row alone.
    FakeDashboardPage fresh(*clock);
    events.clear();
    inputs = makeInputs();
    untrust(inputs);
    coordinator = makeCoordinator();
    coordinator->open(fresh);
    for (int round = 0; round < 3; ++round) coordinator->update(inputs);
    test::settle();
    EXPECT_TRUE(fresh.loads.empty());
    EXPECT_FALSE(fresh.seed);
    EXPECT_EQ(fresh.seedRemovals, 3);
    EXPECT_FALSE(coordinator->expectedBrokerURL());
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
  }
}

// Going from no session to a session reloads the page so the new seed applies. Every other change
// evaluates the update script in the open page instead, and equal values do nothing. In every row
// the stored seed and `lastSessionId` move to the new values, and no second load happens.
TEST_F(DashboardWebViewCoordinatorTest, SessionAndFlagChangesReloadOrUpdateTheOpenPage) {
  struct Case {
    const char* name;
    std::string fromSession;
    bool fromFlag;
    std::string toSession;
    bool toFlag;
    int reloads;
    std::optional<std::string> evaluated;
  };
  const std::vector<Case> cases = {
      {"login reloads", "", false, "abc", false, 1, std::nullopt},
      {"logout updates", "abc", true, "", true, 0, DashboardSeedScripts::dashboardUpdateScript("", true)},
      {"flag alone updates", "abc", false, "abc", true, 0, DashboardSeedScripts::dashboardUpdateScript("abc", true)},
      {"new session updates", "abc", false, "def", false, 0, DashboardSeedScripts::dashboardUpdateScript("def", false)},
      {"equal values do nothing", "abc", true, "abc", true, 0, std::nullopt},
  };
  for (const Case& change : cases) {
    SCOPED_TRACE(change.name);
    page = std::make_unique<FakeDashboardPage>(*clock);
    inputs = makeInputs();
    inputs.sessionId = change.fromSession;
    inputs.firstRunCompleted = change.fromFlag;
    open();
    events.clear();
    inputs.sessionId = change.toSession;
    inputs.firstRunCompleted = change.toFlag;
    update();
    // Only an actual change starts a new pending cycle; the "equal values" row must stay silent.
    const bool changed = change.fromSession != change.toSession || change.fromFlag != change.toFlag;
    EXPECT_EQ(page->reloads, change.reloads);
    EXPECT_EQ(page->loads.size(), 1u);
    if (change.evaluated) {
      EXPECT_EQ(page->evaluated, std::vector<QString>{QString::fromStdString(*change.evaluated)});
    } else {
      EXPECT_TRUE(page->evaluated.empty());
    }
    EXPECT_EQ(page->seed, QString::fromStdString(DashboardSeedScripts::seedScript(change.toSession, change.toFlag)));
    EXPECT_EQ(coordinator->lastSessionId(), change.toSession);
    EXPECT_EQ(events, changed ? std::vector<std::string>{"pending"} : std::vector<std::string>{});
  }
}

// Whatever path emits "pending" must also arm one 10 s watch and one 3 s check, so no pending load
// can be left without an outcome. Counts are taken as differences because the clock is shared by
// every row.
TEST_F(DashboardWebViewCoordinatorTest, EveryPathThatMarksPendingAlsoArmsTheWatch) {
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"creation", [this] { open(); }},
      {"page without URL",
       [this] {
         // Opening untrusted loads nothing; becoming trusted on the next update is what loads the
         // page and marks it pending.
         inputs.brokerIdentityVerified = false;
         open();
         inputs.brokerIdentityVerified = true;
         update();
       }},
      {"page left the origin",
       [this] {
         open();
         page->navigatedTo(QUrl(u"http://localhost:51234/"_s));
         update();
       }},
      {"login",
       [this] {
         open();
         inputs.sessionId = "abc";
         update();
       }},
      {"flag change",
       [this] {
         open();
         inputs.firstRunCompleted = true;
         update();
       }},
      {"rewatch",
       [this] {
         open();
         coordinator->rewatch();
         test::settle();
       }},
  };
  // Each row gets a new page and fresh inputs, then runs its path from a clean `events`.
  for (const auto& [name, run] : paths) {
    SCOPED_TRACE(name);
    page = std::make_unique<FakeDashboardPage>(*clock);
    inputs = makeInputs();
    events.clear();
    const size_t watches = clock->sleepsOf(10s);
    const size_t checks = clock->sleepsOf(3s);
    run();
    EXPECT_EQ(clock->sleepsOf(10s) - watches, static_cast<size_t>(count("pending")));
    EXPECT_EQ(clock->sleepsOf(3s) - checks, static_cast<size_t>(count("pending")));
    EXPECT_GE(count("pending"), 1);
  }
}

// After the page wandered to another origin, the update reloads the broker URL but keeps the seed
// applied before. So the new session "def" is not applied by this reload, and `lastSessionId`
// stays "abc".
TEST_F(DashboardWebViewCoordinatorTest, PageThatLeftTheOriginIsLoadedAgainWithTheSameSeed) {
  inputs.sessionId = "abc";
  open();
  page->navigatedTo(QUrl(u"http://localhost:51234/"_s));
  inputs.sessionId = "def";
  update();
  EXPECT_EQ(page->loads, (std::vector<QUrl>{kBroker, kBroker}));
  EXPECT_EQ(page->seed, QString::fromStdString(DashboardSeedScripts::seedScript("abc", false)));
  EXPECT_EQ(coordinator->lastSessionId(), "abc");
}

// After the first load is ready, a flag change updates the page and opens a new pending cycle. The
// page now stays unrendered, so the cycle's 10 s watch ends it with "failed" rather than leaving
// it pending.
TEST_F(DashboardWebViewCoordinatorTest, SeedChangeCycleOfASilentPageStillEndsInAnOutcome) {
  page->probeResult = kRenderedWithFlag;
  open();
  clock->advance(10s);
  ASSERT_EQ(count("ready"), 1);
  page->probeResult = kUnrendered;
  inputs.firstRunCompleted = true;
  update();
  clock->advance(10s);
  const std::vector<std::string> expected = {"pending", "ready", "pending", "failed"};
  EXPECT_EQ(events, expected);
}

// ---- messages ----

TEST_F(DashboardWebViewCoordinatorTest, MessagesDispatchToTheirCallbacks) {
  // Each message type on the left must reach exactly the callback named on the right.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"vault-security-updated", "vault-security-updated"},
      {"request-operator-unlock", "operator-unlock"},
      {"request-vault-reset", "vault-reset"},
      {"first-run-completed", "first-run-completed"},
      {"first-run-reset", "first-run-reset"},
  };
  open();
  for (const auto& [type, callback] : cases) {
    events.clear();
    // Called without `post` on purpose, so events can be checked before settling.
    coordinator->didReceiveScriptMessage(msg({{"type", type}}), kBrokerOrigin, true);
    // Never from inside the call that caused it.
    EXPECT_TRUE(events.empty()) << type;
    test::settle();
    EXPECT_EQ(events, std::vector<std::string>{callback}) << type;
  }
  // Two identical unlock requests are both dispatched; repeated messages are not merged.
  events.clear();
  post(msg({{"type", "request-operator-unlock"}}));
  post(msg({{"type", "request-operator-unlock"}}));
  EXPECT_EQ(count("operator-unlock"), 2);
}

TEST_F(DashboardWebViewCoordinatorTest, MessagesFromElsewhereOrOfAnotherShapeAreIgnored) {
  open();
  events.clear();
  const QVariantMap unlock = msg({{"type", "request-operator-unlock"}});
  // Each of these is ignored: a sub-frame, another host, another port, another scheme, an origin
  // with no port, a non-string type, a missing `type` key, an unknown type, and a body that isn't
  // a map.
  post(unlock, kBrokerOrigin, false);
  post(unlock, QUrl(u"http://localhost:51234"_s));
  post(unlock, QUrl(u"http://127.0.0.1:51235"_s));
  post(unlock, QUrl(u"https://127.0.0.1:51234"_s));
  post(unlock, QUrl(u"http://127.0.0.1"_s));
  post(msg({{"type", 7}}));
  post(msg({{"kind", "request-operator-unlock"}}));
  post(msg({{"type", "unknown"}}));
  coordinator->didReceiveScriptMessage(QVariant(QStringLiteral("request-operator-unlock")), kBrokerOrigin, true);
  test::settle();
  EXPECT_TRUE(events.empty());

  // Without a trusted URL nothing is accepted, even from the broker's origin.
  inputs.brokerIdentityVerified = false;
  // Losing identity verification removes the trusted URL, so afterwards even the broker's own
  // origin is refused.
  update();
  events.clear();
  post(unlock);
  EXPECT_TRUE(events.empty());
}

TEST_F(DashboardWebViewCoordinatorTest, DashboardReadyStartsTheConfirmationOnlyForRealContent) {
  struct Case {
    const char* name;
    Value textLength;
    Value surface;
    bool confirms;
  };
  // Text length is read with `intValue`, so 5.7 passes as 5 while 0.9 truncates to 0 and fails. A
  // numeric string is not read as a number, and a surface must be a string of an accepted kind:
  // "settings" is not one.
  const std::vector<Case> cases = {
      {"5.7 on home", 5.7, "home", true},
      {"integer on first-run-security", 3, "first-run-security", true},
      {"0 on home", 0, "home", false},
      {"0.9 on home", 0.9, "home", false},
      {"settings", 5, "settings", false},
      {"text length as text", "5", "home", false},
      {"text length missing", QVariant(), "home", false},
      {"surface missing", 5, QVariant(), false},
      {"surface not text", 5, 1, false},
  };
  for (const Case& message : cases) {
    SCOPED_TRACE(message.name);
    page = std::make_unique<FakeDashboardPage>(*clock);
    page->snapshotImage = kDrawnPage;
    open();
    events.clear();
    QVariantMap body = msg({{"type", "dashboard-ready"}});
    // Missing members are left out of the body altogether rather than sent as null values.
    if (message.textLength.value.isValid()) body.insert(u"textLength"_s, message.textLength.value);
    if (message.surface.value.isValid()) body.insert(u"surface"_s, message.surface.value);
    // Snapshot times are compared against the page's own clock reading, taken before the message
    // arrives.
    const auto start = page->elapsed();
    post(body);
    // The confirming snapshot waits exactly 150 ms after the message: none at 149 ms, one at 150
    // ms. Because the snapshot is drawn, it gives "ready".
    clock->advance(149ms);
    EXPECT_TRUE(page->snapshotTimes.empty());
    clock->advance(1ms);
    if (message.confirms) {
      EXPECT_EQ(page->snapshotTimes, std::vector<std::chrono::milliseconds>{start + 150ms});
      EXPECT_EQ(events, std::vector<std::string>{"ready"});
    } else {
      EXPECT_TRUE(page->snapshotTimes.empty());
      EXPECT_TRUE(events.empty());
    }
  }
}

TEST_F(DashboardWebViewCoordinatorTest, DashboardReadyWithoutPageFailsTheLoad) {
  // No `open` call: with no page there is nothing to snapshot, so a valid ready message fails the
  // load.
  coordinator = makeCoordinator();
  post(msg({{"type", "dashboard-ready"}, {"textLength", 4}, {"surface", "home"}}));
  EXPECT_EQ(events, std::vector<std::string>{"failed"});
}

TEST_F(DashboardWebViewCoordinatorTest, ExternalLinksOpenOnlyTheProductSite) {
  // Only https URLs whose host matches a listed host, in any letter case and on any port, open.
  // Plain http, subdomains, names that merely end or start with a listed host, unparsable text, an
  // empty string, a number and a missing member are refused.
  const std::vector<std::pair<Value, bool>> cases = {
      {"https://orvane.app/pricing?x=1", true},
      {"https://www.orvane.app", true},
      {"https://ORVANE.app:8443/a", true},
      {"http://orvane.app/", false},
      {"https://docs.orvane.app/", false},
      {"https://orvane.app.example.com/", false},
      {"https://evilorvane.app/", false},
      {"https://exa mple .app/", false},
      {"", false},
      {42, false},
      {QVariant(), false},
  };
  open();
  for (const auto& [url, opens] : cases) {
    opener->opened.clear();
    QVariantMap body = msg({{"type", "open-external-url"}});
    if (url.value.isValid()) body.insert(u"url"_s, url.value);
    post(body);
    EXPECT_EQ(opener->opened.size(), opens ? 1u : 0u) << url.value.toString().toStdString();
  }
  // A valid product link from the `localhost` origin is ignored, because messages from a foreign
  // origin are dropped before any dispatch.
  opener->opened.clear();
  post(msg({{"type", "open-external-url"}, {"url", "https://orvane.app/"}}), QUrl(u"http://localhost:51234"_s));
  EXPECT_TRUE(opener->opened.empty());
}

TEST(DashboardNumbers, IntValueReadsNumbersOnly) {
  // Integers come back whole, and 2^40 shows 64-bit values are not cut to 32 bits. Doubles
  // truncate toward zero (5.7 → 5, -5.7 → -5, 0.4 → 0), while strings, bools and invalid values
  // give 0.
  const std::vector<std::pair<Value, int64_t>> cases = {
      {7, 7},          {qlonglong(1) << 40, int64_t(1) << 40}, {5.7, 5}, {-5.7, -5}, {0.4, 0}, {"5", 0}, {true, 0},
      {QVariant(), 0},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Coordinator::intValue(value.value), expected) << value.value.toString().toStdString();
  }
}

// ---- readiness ----

TEST_F(DashboardWebViewCoordinatorTest, UnrenderedPageInAVisibleWindowFailsAtTenSeconds) {
  // A visible, unrendered page is probed once, at the 10 s watch, and fails right then; at 9999 ms
  // nothing has happened.
  page->probeResult = kUnrendered;
  open();
  clock->advance(9999ms);
  EXPECT_EQ(count("failed"), 0);
  clock->advance(1ms);
  EXPECT_EQ(page->probeTimes, std::vector<std::chrono::milliseconds>{10s});
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "failed"}));
}

TEST_F(DashboardWebViewCoordinatorTest, HiddenWindowDefersTheProbeThreeTimes) {
  // However the hidden page answers (an unrendered map, nothing, or a plain string), the verdict
  // is deferred three times at 2 s steps. That gives probes at 10, 12, 14 and 16 s, and the
  // failure comes with the last one.
  for (const QVariant& result : {QVariant(kUnrendered), QVariant(), QVariant(QStringLiteral("not an object"))}) {
    page = std::make_unique<FakeDashboardPage>(*clock);
    page->visible = false;
    page->probeResult = result;
    events.clear();
    const auto start = page->elapsed();
    open();
    clock->advance(16s - 1ms);
    EXPECT_EQ(count("failed"), 0);
    clock->advance(30s);
    const std::vector<std::chrono::milliseconds> probes = {start + 10s, start + 12s, start + 14s, start + 16s};
    EXPECT_EQ(page->probeTimes, probes);
    EXPECT_EQ(events, (std::vector<std::string>{"pending", "failed"}));
  }
}

TEST_F(DashboardWebViewCoordinatorTest, HiddenPageThatNeverAnswersFailsWhenTheOcclusionBudgetEnds) {
  // The watch's probe never returns, so it defers nothing and only the occlusion check ends the cycle:
  // 3 s + 20 × 2 s.
  page->visible = false;
  // Probe callbacks are held and never answered, so the readiness watch never reaches a verdict on
  // its own.
  page->holdProbes = true;
  open();
  clock->advance(43s - 1ms);
  EXPECT_EQ(count("failed"), 0);
  clock->advance(1ms);
  EXPECT_EQ(count("failed"), 1);
}

// A rendered page with its flag is revealed at the watch without a snapshot. No later timer adds
// another event, even a minute on.
TEST_F(DashboardWebViewCoordinatorTest, RenderedPageWithItsFlagIsRevealedAtTheWatchWithoutSnapshot) {
  page->probeResult = kRenderedWithFlag;
  open();
  clock->advance(10s);
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "ready"}));
  EXPECT_TRUE(page->snapshotTimes.empty());
  EXPECT_TRUE(coordinator->didReceiveDashboardReady());
  clock->advance(60s);
  EXPECT_EQ(events.size(), 2u);
}

// Without the flag, the 10 s probe starts six snapshots, the first 150 ms later and then every 450
// ms. That is 10150 ms, then 10600 ms, up to 10150 + 5 × 450 = 12400 ms. A final probe at 12400 ms
// still finds root text, so the page is revealed whether the snapshots were dark or missing.
TEST_F(DashboardWebViewCoordinatorTest, RenderedPageWithoutItsFlagTakesSixSnapshotsThenAFinalProbe) {
  for (const std::optional<QImage>& snapshot : {std::optional<QImage>(kDarkPage), std::optional<QImage>()}) {
    page = std::make_unique<FakeDashboardPage>(*clock);
    page->probeResult = kRenderedWithoutFlag;
    page->snapshotImage = snapshot;
    events.clear();
    const auto start = page->elapsed();
    open();
    clock->advance(20s);
    const std::vector<std::chrono::milliseconds> snapshots = {start + 10150ms, start + 10600ms, start + 11050ms,
                                                              start + 11500ms, start + 11950ms, start + 12400ms};
    EXPECT_EQ(page->snapshotTimes, snapshots);
    EXPECT_EQ(page->probeTimes, (std::vector<std::chrono::milliseconds>{start + 10s, start + 12400ms}));
    EXPECT_EQ(events, (std::vector<std::string>{"pending", "ready"}));
  }
}

// The ready message starts the snapshot run at 150 ms, and its sixth snapshot falls at 150 + 5 ×
// 450 = 2400 ms, inside the 3 s advanced. All are dark, and the final probe reports a loading
// document, so the load fails.
TEST_F(DashboardWebViewCoordinatorTest, SnapshotsThatNeverLookRenderedFailWhenTheDocumentIsNotRenderedEither) {
  page->probeResult = kRenderedWithoutFlag;
  page->snapshotImage = kDarkPage;
  open();
  post(msg({{"type", "dashboard-ready"}, {"textLength", 3}, {"surface", "home"}}));
  page->probeResult = probe(true, 5, 10, "loading", false);
  clock->advance(3s);
  EXPECT_EQ(page->snapshotTimes.size(), 6u);
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "failed"}));
}

TEST_F(DashboardWebViewCoordinatorTest, LateSnapshotAndItsWatchdogRaceToOneOutcome) {
  // Snapshot callbacks are held, so the test decides when and in which order they answer.
  page->holdSnapshots = true;
  open();
  post(msg({{"type", "dashboard-ready"}, {"textLength", 3}, {"surface", "home"}}));
  // 150 ms to the first snapshot plus 1200 ms for its watchdog, which gives up on the unanswered
  // snapshot and retries.
  clock->advance(150ms + 1200ms);
  // The watchdog retried: the next attempt comes 0.45 s later.
  clock->advance(450ms);
  // Two snapshots are outstanding: the late first one and the retry. Answering both with a drawn
  // page must still yield a single "ready".
  ASSERT_EQ(page->heldSnapshots.size(), 2u);
  page->heldSnapshots[0](kDrawnPage);
  page->heldSnapshots[1](kDrawnPage);
  test::settle();
  clock->advance(20s);
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "ready"}));
}

TEST_F(DashboardWebViewCoordinatorTest, TwoQuickLoadsDoNotCross) {
  page->probeResult = kUnrendered;
  open();
  clock->advance(5s);
  // At 5 s the page leaves the origin and the update reloads it, starting a second cycle. The
  // first cycle's 10 s watch must not probe or fail on behalf of the new load.
  page->navigatedTo(QUrl(u"http://localhost:51234/"_s));
  update();
  clock->advance(5s);
  EXPECT_EQ(count("failed"), 0);
  // No probe at 10 s shows the stale watch was ignored; the new load's own watch probes at 15 s
  // and fails once.
  EXPECT_EQ(page->probeTimes.size(), 0u);
  clock->advance(5s);
  EXPECT_EQ(page->probeTimes, std::vector<std::chrono::milliseconds>{15s});
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "pending", "failed"}));
}

TEST_F(DashboardWebViewCoordinatorTest, WatchAfterAnOutcomeDoesNothing) {
  page->probeResult = kUnrendered;
  open();
  clock->advance(10s);
  ASSERT_EQ(count("failed"), 1);
  const QUuid token = coordinator->dashboardReadinessToken();
  // Once an outcome has been reached, starting another watch by hand leaves the readiness token
  // unchanged, so no new cycle begins.
  coordinator->beginDashboardReadinessWatch(page.get(), 10, 3);
  EXPECT_EQ(coordinator->dashboardReadinessToken(), token);
}

TEST_F(DashboardWebViewCoordinatorTest, RewatchLetsAConfirmedPageBeRevealedAgain) {
  page->probeResult = kRenderedWithFlag;
  page->snapshotImage = kDrawnPage;
  open();
  clock->advance(10s);
  coordinator->rewatch();
  test::settle();
  // After `rewatch` the page is still loaded, so a fresh ready message confirms it with a 150 ms
  // snapshot. This happens without reloading or evaluating any script.
  post(msg({{"type", "dashboard-ready"}, {"textLength", 3}, {"surface", "overview"}}));
  clock->advance(150ms);
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "ready", "pending", "ready"}));
  EXPECT_TRUE(page->evaluated.empty());
  EXPECT_EQ(page->loads.size(), 1u);
}

// A rewatch without a trusted page still opens a pending cycle, and ends it with "failed" at once.
TEST_F(DashboardWebViewCoordinatorTest, RewatchWithoutTrustedPageFails) {
  inputs.brokerIdentityVerified = false;
  open();
  events.clear();
  coordinator->rewatch();
  test::settle();
  EXPECT_EQ(events, (std::vector<std::string>{"pending", "failed"}));
}

// A page whose render process ended shows nothing until it is loaded again; a page whose process keeps
// ending is given up on rather than reloaded without end.
TEST_F(DashboardWebViewCoordinatorTest, AnEndedRenderProcessIsANewLoadUntilItEndsTooOften) {
  // The fixture's first load is ready at 10 s before each row's steps run.
  struct Case {
    const char* name;
    // What happens after the first load is ready at 10 s; the render process ends at each `end()`.
    std::function<void(const std::function<void()>& end)> steps;
    std::vector<std::string> events;
    size_t loads;
  };
  const auto ready = [&] { clock->advance(10s); };
  // In the spaced row the ends come 35 s apart (a 10 s ready plus 25 s), so the first and third
  // are 70 s apart and every end is reloaded. In "a third end within a minute" they fall 10 s
  // apart, so the third fails instead. An end before the reload's outcome fails at once, and an
  // end after trust is lost or while closing loads nothing.
  const std::vector<Case> cases = {
      {"an end after ready reloads, and the reload is watched as any load",
       [&](auto end) { end(), ready(); },
       {"pending", "ready", "pending", "ready"},
       2},
      {"an end before the reload's outcome fails at once",
       [&](auto end) {
         end();
         clock->advance(5s);
         end();
         clock->advance(60s);
       },
       {"pending", "ready", "pending", "pending", "failed"},
       2},
      {"a third end within a minute fails",
       [&](auto end) {
         end(), ready(), end(), ready(), end();
         clock->advance(60s);
       },
       {"pending", "ready", "pending", "ready", "pending", "ready", "pending", "failed"},
       3},
      {"ends more than a minute apart each reload",
       [&](auto end) { end(), ready(), clock->advance(25s), end(), ready(), clock->advance(25s), end(), ready(); },
       {"pending", "ready", "pending", "ready", "pending", "ready", "pending", "ready"},
       4},
      {"an end once trust is lost does nothing",
       [&](auto end) {
         inputs.brokerIdentityVerified = false;
         update();
         end();
         clock->advance(60s);
       },
       {"pending", "ready"},
       1},
      {"an end while closing does nothing",
       [&](auto end) {
         coordinator->close();
         end();
         clock->advance(60s);
       },
       {"pending", "ready"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page = std::make_unique<FakeDashboardPage>(*clock);
    page->probeResult = kRenderedWithFlag;
    inputs = makeInputs();
    events.clear();
    open();
    ready();
    log->entries.clear();
    int ends = 0;
    // Counts ends so the log check can require one line for each, whether it reloaded, failed or
    // did nothing.
    c.steps([&] {
      ++ends;
      // The reason and exit code are copied into the log message as given.
      coordinator->renderProcessTerminated("crashed", 139);
      test::settle();
    });
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(page->loads, std::vector<QUrl>(c.loads, kBroker));
    // One line for each end, whatever was done about it.
    const auto endLines = std::count_if(log->entries.begin(), log->entries.end(), [](const auto& entry) {
      return entry.message == "Dashboard render process ended: crashed, exit code 139";
    });
    EXPECT_EQ(endLines, ends);
  }
}

// Without a trusted URL there is no page to bring back.
TEST_F(DashboardWebViewCoordinatorTest, AnEndedRenderProcessWithoutTrustedURLLoadsNothing) {
  // Opening untrusted already reported the single "failed"; the ended process adds no load and no
  // second failure.
  inputs.brokerIdentityVerified = false;
  open();
  coordinator->renderProcessTerminated("killed", 9);
  clock->advance(60s);
  EXPECT_EQ(events, std::vector<std::string>{"failed"});
  EXPECT_TRUE(page->loads.empty());
}

TEST_F(DashboardWebViewCoordinatorTest, TimersOfAGoneCoordinatorOrPageDoNothing) {
  page->probeResult = kUnrendered;
  open();
  // Destroying the coordinator while its watch is armed must leave the page unprobed, emit nothing
  // more and leave no sleep outstanding on the clock.
  coordinator.reset();
  clock->advance(60s);
  EXPECT_EQ(events, std::vector<std::string>{"pending"});
  EXPECT_TRUE(page->probeTimes.empty());
  EXPECT_EQ(clock->pendingSleeps(), 0u);
}

// ---- pixels ----

struct Pixels {
  // An RGBA buffer with alpha forced to 255, rows packed with no padding.
  int width;
  int height;
  std::vector<uint8_t> bytes;

  // Sizes are widened to `size_t` before multiplying, so the byte count can't overflow `int`.
  Pixels(int w, int h, std::array<uint8_t, 3> fill) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) set(x, y, fill);
    }
  }
  void set(int x, int y, std::array<uint8_t, 3> colour) {
    // Byte offset of a pixel: for width 30, x = 2 and y = 1 it is (1 × 30 + 2) × 4 = 128.
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    bytes[at] = colour[0];
    bytes[at + 1] = colour[1];
    bytes[at + 2] = colour[2];
    bytes[at + 3] = 255;
  }
  bool looksRendered() const {
    // The pixel view is width, height, bytes per row (width × 4) and the buffer.
    return Coordinator::snapshotLooksRendered(RGBAPixels{width, height, size_t(width) * 4, bytes});
  }
};

// Dark is below the brightness needed; bright grey is bright with equal channels, so it is bright
// but not colourful.
constexpr std::array<uint8_t, 3> kDark = {16, 18, 20};
constexpr std::array<uint8_t, 3> kBrightColourful = {200, 100, 50};
constexpr std::array<uint8_t, 3> kBrightGrey = {200, 200, 200};

// A snapshot counts as drawn with at least eight bright samples, at least four of them colourful.
// Four colourful plus four grey passes; three plus five fails; twenty grey fail.
TEST(DashboardSnapshotPixels, RenderedNeedsEightBrightAndFourColourfulSamples) {
  struct Case {
    const char* name;
    int colourful;
    int grey;
    bool rendered;
  };
  const std::vector<Case> cases = {
      {"uniform dark", 0, 0, false},          {"7 bright", 7, 0, false}, {"8 bright, 4 colourful", 4, 4, true},
      {"8 bright, 3 colourful", 3, 5, false}, {"20 grey", 0, 20, false}, {"all colourful", 30, 0, true},
  };
  for (const Case& sample : cases) {
    // A 30-pixel row is narrow enough that every column is sampled, so each pixel set here is
    // seen.
    Pixels pixels(30, 1, kDark);
    int x = 0;
    for (int n = 0; n < sample.colourful; ++n) pixels.set(x++, 0, kBrightColourful);
    for (int n = 0; n < sample.grey; ++n) pixels.set(x++, 0, kBrightGrey);
    EXPECT_EQ(pixels.looksRendered(), sample.rendered) << sample.name;
  }
  EXPECT_FALSE(Pixels(400, 300, kDark).looksRendered());
}

TEST(DashboardSnapshotPixels, SamplesACoarseGrid) {
  // Bright pixels only in odd columns: every column is read below 80 pixels, every other one at 80.
  for (const auto& [width, rendered] : std::vector<std::pair<int, bool>>{{79, true}, {80, false}}) {
    // With bright pixels at columns 1, 3, …, 15, width 79 reads all eight and passes. Width 80
    // reads only even columns, which are all dark.
    Pixels pixels(width, 1, kDark);
    for (int x = 1; x < 17; x += 2) pixels.set(x, 0, kBrightColourful);
    EXPECT_EQ(pixels.looksRendered(), rendered) << width;
  }
  // 64 rows are read every second row.
  Pixels rows(10, 64, kDark);
  // Only odd rows are bright, and 64 rows are sampled every second row from row 0, so none of them
  // is seen.
  for (int y = 1; y < 64; y += 2) {
    for (int x = 0; x < 10; ++x) rows.set(x, y, kBrightColourful);
  }
  EXPECT_FALSE(rows.looksRendered());
  // A single bright sample at row 0 is still far below eight.
  rows.set(0, 0, kBrightColourful);
  EXPECT_FALSE(rows.looksRendered());
  // Row 2 is sampled and adds ten bright, colourful pixels, enough to pass.
  for (int x = 0; x < 10; ++x) rows.set(x, 2, kBrightColourful);
  EXPECT_TRUE(rows.looksRendered());

  // An empty buffer and a null image are never drawn.
  EXPECT_FALSE(Pixels(0, 0, kDark).looksRendered());
  EXPECT_FALSE(Coordinator::snapshotLooksRendered(QImage()));
  EXPECT_TRUE(Coordinator::snapshotLooksRendered(kDrawnPage));
}

// ---- dialogs ----

TEST_F(DashboardWebViewCoordinatorTest, DialogsOfUntrustedFramesGetTheRefusalValue) {
  // Each row breaks one condition: no trusted URL, a foreign or `localhost` origin, or a
  // sub-frame.
  struct Case {
    const char* name;
    bool verified;
    QUrl origin;
    bool mainFrame;
  };
  const std::vector<Case> cases = {
      {"no expected URL", false, kBrokerOrigin, true},
      {"foreign origin", true, QUrl(u"https://example.com"_s), true},
      {"localhost origin", true, QUrl(u"http://localhost:51234"_s), true},
      {"sub-frame", true, kBrokerOrigin, false},
  };
  // The presenter would answer with the second button and text, so any dialog shown would show up
  // as a true confirm or typed text.
  presenter->answer = {1, QStringLiteral("typed")};
  for (const Case& dialog : cases) {
    SCOPED_TRACE(dialog.name);
    inputs = makeInputs();
    inputs.brokerIdentityVerified = dialog.verified;
    open();
    int alerts = 0;
    std::optional<bool> confirmed;
    std::vector<std::optional<QString>> typed;
    // Untrusted dialogs still complete: the alert's callback runs, confirm gets false and text
    // input gets no value. The presenter is never asked.
    coordinator->runJavaScriptAlertPanel(u"hi"_s, dialog.origin, dialog.mainFrame, [&] { ++alerts; });
    coordinator->runJavaScriptConfirmPanel(u"sure?"_s, dialog.origin, dialog.mainFrame,
                                           [&](bool answer) { confirmed = answer; });
    coordinator->runJavaScriptTextInputPanel(u"name?"_s, QStringLiteral("x"), dialog.origin, dialog.mainFrame,
                                             [&](std::optional<QString> answer) { typed.push_back(answer); });
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(confirmed, false);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_FALSE(typed[0]);
    EXPECT_TRUE(presenter->requests.empty());
  }
}

TEST_F(DashboardWebViewCoordinatorTest, TrustedDialogsAreShownAndAnsweredByTheirSecondButton) {
  open();
  // Asks a confirm and then a text input under one preset answer, returning what the page
  // received.
  const auto ask = [&](int button, const QString& field) {
    presenter->answer = {button, field};
    std::optional<bool> confirmed;
    // Each answer the page got, in order: one confirm answer and one text answer.
    std::vector<std::optional<QString>> typed;
    coordinator->runJavaScriptConfirmPanel(u"Delete?"_s, kBrokerOrigin, true, [&](bool answer) { confirmed = answer; });
    coordinator->runJavaScriptTextInputPanel(u"Name?"_s, std::nullopt, kBrokerOrigin, true,
                                             [&](std::optional<QString> answer) { typed.push_back(answer); });
    return std::make_pair(confirmed, typed);
  };
  using Typed = std::vector<std::optional<QString>>;
  // Button 1, the second button, means consent: confirm returns true and text input returns the
  // typed field. Button 0 returns false and no value.
  EXPECT_EQ(ask(1, u"typed"_s), std::make_pair(std::optional<bool>(true), Typed{QStringLiteral("typed")}));
  EXPECT_EQ(ask(0, u"typed"_s), std::make_pair(std::optional<bool>(false), Typed{std::nullopt}));

  int alerts = 0;
  coordinator->runJavaScriptAlertPanel(u"Saved"_s, kBrokerOrigin, true, [&] { ++alerts; });
  EXPECT_EQ(alerts, 1);
  // Confirms are warnings with Cancel and Continue. Text inputs are informational with Cancel and
  // OK, and a missing default is shown as an empty field.
  const std::vector<DashboardDialogRequest> expected = {
      {DashboardDialogStyle::warning, u"Confirm action"_s, u"Delete?"_s, {u"Cancel"_s, u"Continue"_s}, std::nullopt},
      {DashboardDialogStyle::informational, u"Orvane"_s, u"Name?"_s, {u"Cancel"_s, u"OK"_s}, QString()},
  };
  // Two rounds of `ask` give four requests, and the alert is the fifth.
  ASSERT_EQ(presenter->requests.size(), 5u);
  EXPECT_EQ(presenter->requests[0], expected[0]);
  EXPECT_EQ(presenter->requests[1], expected[1]);
  // An alert is informational with a single OK, and its callback runs once.
  EXPECT_EQ(
      presenter->requests[4],
      (DashboardDialogRequest{DashboardDialogStyle::informational, u"Orvane"_s, u"Saved"_s, {u"OK"_s}, std::nullopt}));
}

}  // namespace
}  // namespace orv
