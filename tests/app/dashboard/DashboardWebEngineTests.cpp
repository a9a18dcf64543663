#include "app/dashboard/DashboardEngine.h"
#include "app/dashboard/DashboardWebView.h"
#include "tests/app/dashboard/FakeDashboardPage.h"
#include "tests/support/ForeignLoopbackListener.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RawLoopbackServer.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/RunTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StandInModel.h"
#include "tests/support/StandInService.h"
#include "tests/support/TestTime.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Real time for the page's short steps (snapshot attempts and their watchdog); the long timers of a
// load never fire, so only the page's own "dashboard-ready" can make it ready.
class ShortStepsClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  QCoro::Task<void> sleep(std::chrono::milliseconds duration, const Cancellation& cancellation) override {
    return sleepUnlessCancelled(duration < 2s ? duration : std::chrono::milliseconds(24h), cancellation);
  }
};

// A page of another origin (another loopback port) that, framed by the dashboard, tries every way
// to reach the application, and tells its parent what it saw.
constexpr const char* kForeignFrame = R"HTML(<!doctype html>
<html><body><p>Another origin</p><script>
const report = (text) => parent.postMessage({ frameReport: text }, '*');
parent.postMessage({ __orvNativeEnvelope: { type: 'request-operator-unlock' } }, '*');
try {
  parent.webkit.messageHandlers.orvNative.postMessage({ type: 'request-vault-reset' });
  report('parent shim reached');
} catch (_) {
  report('parent shim blocked');
}
report(window.webkit === undefined ? 'no shim of its own' : 'a shim of its own');
report('confirm ' + window.confirm('From the frame'));
</script></body></html>)HTML";

// What a screen reader announces for the keyboard focus.
QString focusedName() {
  QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QApplication::focusObject());
  return focused != nullptr ? focused->text(QAccessible::Name) : u"(nothing focused)"_s;
}

// A dashboard view shown offscreen, recording its callbacks.
class DashboardEngineTest : public ::testing::Test {
 protected:
  // A loopback server standing in for the broker, serving a plain page.
  static std::unique_ptr<test::LoopbackHttpServer> brokerPage() {
    return std::make_unique<test::LoopbackHttpServer>([](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><p>Broker</p>", "text/html; charset=utf-8");
    });
  }

  // Whether the open view's page finished loading.
  bool waitForLoad() {
    bool finished = false;
    const QObject scope;  // the connection ends with this call
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, &scope, [&finished] { finished = true; });
    return waitFor([&] { return finished; });
  }

  DashboardWebViewServices viewServices(int64_t brokerPort) {
    DashboardWebViewServices services;
    services.identity.brokerPort = brokerPort;
    services.clock = std::make_shared<ShortStepsClock>();
    services.urlOpener = std::make_shared<test::RecordingURLOpener>();
    if (usePresenter) services.dialogPresenter = presenter;
    services.retiringProfileOwner = profileOwner.get();
    return services;
  }

  void open(const QUrl& brokerURL, int64_t brokerPort, const std::string& sessionId) {
    view = std::make_unique<DashboardWebView>(DashboardInputs{brokerURL, sessionId, false, true, true},
                                              viewServices(brokerPort));
    test::recordDashboardSignals(view->coordinator(), events);
    view->resize(900, 640);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }

  long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

  // Waits up to 30 seconds; a sanitized engine starts slowly.
  static bool waitFor(const std::function<bool()>& condition) { return test::waitUntil(condition, 30000); }

  // Runs `script` in the page's own world and returns its result.
  QVariant evaluate(const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                [result](const QVariant& value) { *result = value; });
    EXPECT_TRUE(waitFor([&] { return result->has_value(); })) << script.toStdString();
    return result->value_or(QVariant());
  }

  std::shared_ptr<test::RecordingDialogPresenter> presenter = std::make_shared<test::RecordingDialogPresenter>();
  // Without it, the view draws the page's dialogs itself.
  bool usePresenter = true;
  std::vector<std::string> events;
  // As the program's engine: it keeps the profiles of gone views, and goes after them.
  std::unique_ptr<DashboardEngine> profileOwner = std::make_unique<DashboardEngine>(QString());
  std::unique_ptr<DashboardWebView> view;
};

// The dashboard on the packaged stand-in broker, with a foreign origin beside it.
class DashboardWebEngine : public DashboardEngineTest {
 protected:
  DashboardWebEngine() {
    const LocalServiceStatus installed = standIn.run(LocalServiceCommand::install);
    EXPECT_EQ(installed.broker, "listening");
    foreign.setHandler([](const httplib::Request&, httplib::Response& response) {
      response.set_content(kForeignFrame, "text/html; charset=utf-8");
    });
  }

  void openReady(const std::string& sessionId) {
    open(standIn.brokerURL(), standIn.identity().brokerPort, sessionId);
    ASSERT_TRUE(waitFor([&] { return count("ready") == 1; })) << "events: " << events.size();
  }

  test::StandInService standIn{test::closedLoopbackPort()};
  test::LoopbackHttpServer foreign;
};

TEST_F(DashboardWebEngine, StandInPageBecomesReadyThroughTheBridgeAndTakesUpdatesWithoutReload) {
  openReady("orv-session-1");
  EXPECT_EQ(view->objectName(), u"orv-dashboard-webview"_s);
  EXPECT_EQ(view->accessibleName(), u"Orvane dashboard"_s);
  // The long watch never fires here: the page's own message, a snapshot that passed the sampler and
  // nothing else made it ready, once.
  EXPECT_TRUE(DashboardWebView::Coordinator::snapshotLooksRendered(view->grab().toImage()));
  QTest::qWait(300);
  EXPECT_EQ(count("ready"), 1);
  EXPECT_EQ(count("failed"), 0);
  EXPECT_EQ(evaluate(u"sessionStorage.getItem('orvane.operator-session')"_s).toString(), u"orv-session-1"_s);

  // A new id reaches the open page: its storage and the two events, without a reload.
  evaluate(u"window.__sameDocument = true"_s);
  view->coordinator().update({standIn.brokerURL(), "orv-session-2", true, true, true});
  const QString shownEvents = u"document.getElementById('events').innerText"_s;
  ASSERT_TRUE(waitFor([&] { return evaluate(shownEvents).toString().contains(u"first-run-updated: completed"_s); }));
  EXPECT_TRUE(evaluate(shownEvents).toString().contains(u"orv-operator-session-updated: session present"_s));
  EXPECT_EQ(evaluate(u"window.__sameDocument === true"_s), QVariant(true));
  EXPECT_EQ(evaluate(u"sessionStorage.getItem('orvane.operator-session')"_s).toString(), u"orv-session-2"_s);
  EXPECT_EQ(evaluate(u"localStorage.getItem('orvane.first-run-complete')"_s).toString(), u"true"_s);
  test::saveScreenshot(*view, u"dashboard-web-view"_s);

  // A confirm from the trusted page reaches the presenter, and the page waits for its answer.
  presenter->answer = {1, {}};
  presenter->answerLater = true;
  EXPECT_EQ(evaluate(u"window.confirm('Really?')"_s), QVariant(true));
  ASSERT_EQ(presenter->requests.size(), 1U);
  EXPECT_EQ(presenter->requests[0].messageText, u"Confirm action"_s);
  EXPECT_EQ(presenter->requests[0].informativeText, u"Really?"_s);
}

// What a screen reader announces for the keyboard focus: the engine's own widget inside the view holds
// it, and a reload may make that widget anew.
TEST_F(DashboardWebEngine, TheFocusedElementIsNamedAsTheDashboardOnceReadyAndAfterAReload) {
  openReady("orv-session-1");
  // As the main window does when the dashboard shows.
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  view->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitFor([&] { return view->focusProxy() != nullptr && view->focusProxy()->hasFocus(); }));
  EXPECT_EQ(focusedName(), u"Orvane dashboard"_s);

  bool reloaded = false;
  QObject::connect(view->page(), &QWebEnginePage::loadFinished, view.get(), [&reloaded] { reloaded = true; });
  view->reload();
  ASSERT_TRUE(waitFor([&] { return reloaded; }));
  view->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitFor([&] { return view->focusProxy() != nullptr && view->focusProxy()->hasFocus(); }));
  EXPECT_EQ(focusedName(), u"Orvane dashboard"_s);
}

TEST_F(DashboardWebEngine, WithoutASessionTheStandInPageSaysSoAndCallsNothing) {
  openReady("");
  EXPECT_FALSE(evaluate(u"document.getElementById('notice').hidden"_s).toBool());
  EXPECT_TRUE(
      evaluate(u"document.getElementById('notice').textContent"_s).toString().contains(u"Open it from the app"_s));
  // The page fetched nothing, and nothing asked the application for an unlock.
  EXPECT_EQ(evaluate(u"performance.getEntriesByType('resource').filter((entry) => entry.initiatorType === 'fetch')"
                     u".map((entry) => entry.name).join(' ')"_s)
                .toString(),
            QString());
  EXPECT_EQ(count("operator-unlock"), 0);
  EXPECT_EQ(count("failed"), 0);
}

TEST_F(DashboardWebEngine, ForeignFramesReachNothingAndTheMainFrameStaysOnItsOrigin) {
  openReady("orv-session-1");
  // The broker refuses this made-up session, and the page asked once to unlock before it said it was ready.
  EXPECT_EQ(count("operator-unlock"), 1);
  const QString frameURL = QString::fromStdString(foreign.baseURL()) + u"/frame"_s;
  evaluate(
      uR"JS(window.__frameReports = [];
window.addEventListener('message', (event) => {
  if (event.data && event.data.frameReport) window.__frameReports.push(event.data.frameReport);
});
const frame = document.createElement('iframe');
frame.src = '%1';
document.body.appendChild(frame);
true)JS"_s.arg(frameURL));
  ASSERT_TRUE(waitFor([&] { return evaluate(u"window.__frameReports.length"_s).toInt() >= 3; }));
  EXPECT_EQ(evaluate(u"window.__frameReports.join(', ')"_s).toString(),
            u"parent shim blocked, no shim of its own, confirm false"_s);
  EXPECT_TRUE(presenter->requests.empty());

  // The page's own message still gets through, and after it nothing of the frame's has.
  evaluate(u"window.webkit.messageHandlers.orvNative.postMessage({ type: 'vault-security-updated' }); true"_s);
  ASSERT_TRUE(waitFor([&] { return count("vault-security-updated") == 1; }));
  EXPECT_EQ(count("operator-unlock"), 1);
  EXPECT_EQ(count("vault-reset"), 0);
  // A page's own window message without the envelope is not the application's either.
  evaluate(u"window.postMessage({ type: 'request-vault-reset' }, '*'); true"_s);

  // "localhost" is another origin than the 127.0.0.1 the page came from.
  view->coordinator().rewatch();
  const QString localhost = u"http://localhost:%1/"_s.arg(standIn.identity().brokerPort);
  evaluate(u"location.href = '%1'; true"_s.arg(localhost));
  ASSERT_TRUE(waitFor([&] { return count("failed") == 1; }));
  QTest::qWait(500);
  EXPECT_EQ(count("failed"), 1);
  EXPECT_EQ(count("vault-reset"), 0);
  EXPECT_EQ(view->page()->url().host(), u"127.0.0.1"_s);
}

// The stand-in's own page in the real host, over a model on the packaged stand-in: an operator's first
// session, every step taken on the page and seen by the model.
class StandInDashboard : public DashboardEngineTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(standIn.start()); }

  AppModel& model() { return *standIn.model; }
  QUrl brokerURL() const { return standIn.standIn->brokerURL(); }

  QString pageText() { return evaluate(u"document.body.innerText"_s).toString(); }

  // Runs `script` on the page, in a block of its own, and waits until `doneWhen` holds there.
  void act(const QString& script, const QString& doneWhen) {
    evaluate(u"{ "_s + script + u" } true"_s);
    ASSERT_TRUE(waitFor([&] { return evaluate(doneWhen).toBool(); }))
        << doneWhen.toStdString() << "\npage: " << pageText().toStdString();
  }
  void showSurface(const char* surface, const char* landmark) {
    act(u"document.querySelector('nav [data-surface=\"%1\"]').click()"_s.arg(QLatin1String(surface)),
        u"document.getElementById('%1') !== null"_s.arg(QLatin1String(landmark)));
  }

  // Whether `secret` appears in any file under the service's home: its logs, its state, its settings.
  bool homeHolds(const std::string& secret) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(standIn.standIn->home())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (content.find(secret) != std::string::npos) return true;
    }
    return false;
  }

  test::StandInModel standIn;
};

TEST_F(StandInDashboard, AnOperatorConnectsAnAppMakesAKeyApprovesAHeldCallAndRevokes) {
  const std::string session = model().operatorSessionID();
  open(brokerURL(), standIn.standIn->identity().brokerPort, session);
  // Revealed by the page's own message: the long watch never fires with this clock.
  ASSERT_TRUE(waitFor([&] { return count("ready") == 1; }));
  EXPECT_EQ(count("failed"), 0);
  EXPECT_TRUE(pageText().contains(u"No agent call is waiting"_s));
  EXPECT_FALSE(pageText().contains(QString::fromStdString(session))) << "the session id is never shown";
  test::saveScreenshot(*view, u"stand-in-dashboard-home"_s);

  // Connect GitHub with an API key; the broker's refusal of a bad one is shown in its own words, and what
  // was typed stays for another try.
  showSurface("connectors", "link-form");
  act(uR"JS(const form = document.getElementById('link-form');
form.elements.connector.value = 'github';
form.elements.token.value = 'invalid';
form.requestSubmit())JS"_s,
      u"!document.getElementById('error').hidden"_s);
  EXPECT_EQ(evaluate(u"document.getElementById('error').textContent"_s).toString(), u"credential validation failed"_s);
  act(uR"JS(const form = document.getElementById('link-form');
form.elements.token.value = form.elements.token.value === 'invalid' ? 'ghp_stand_in_token' : '';
form.requestSubmit())JS"_s,
      u"document.querySelector('#accounts .tag') !== null"_s);
  EXPECT_TRUE(evaluate(u"document.getElementById('error').hidden"_s).toBool());
  EXPECT_EQ(evaluate(u"document.querySelector('#accounts .tag').textContent"_s).toString(), u"connected"_s);
  test::saveScreenshot(*view, u"stand-in-dashboard-connectors"_s);
  test::runTask(model().refresh(), 30s);
  EXPECT_EQ(model().connectedAccountsCount(), 1);

  // An agent key for it: shown once, then gone from the page, and written nowhere.
  showSurface("keys", "key-form");
  act(uR"JS(const form = document.getElementById('key-form');
form.elements.name.value = 'Codex on this Mac';
form.elements.agent.value = 'codex';
form.querySelector('input[value="github"]').checked = true;
form.elements.risk.value = 'medium';
form.requestSubmit())JS"_s,
      u"document.getElementById('new-key-value') !== null"_s);
  const QString key = evaluate(u"document.getElementById('new-key-value').textContent"_s).toString();
  ASSERT_TRUE(key.startsWith(u"orv_ak_"_s)) << key.toStdString();
  act(u"document.getElementById('dismiss-key').click()"_s, u"document.getElementById('new-key') === null"_s);
  EXPECT_FALSE(pageText().contains(key));
  EXPECT_FALSE(evaluate(u"JSON.stringify(sessionStorage) + JSON.stringify(localStorage)"_s).toString().contains(key));
  EXPECT_FALSE(homeHolds(key.toStdString())) << "the agent key was written down";
  test::saveScreenshot(*view, u"stand-in-dashboard-keys"_s);
  test::runTask(model().refresh(), 30s);
  ASSERT_EQ(model().masterKeys().size(), 1U);
  EXPECT_EQ(model().masterKeys()[0].agentId, "codex");

  // The sample agent's protected write is held; the operator approves it on the page.
  test::runTask(model().requestProtectedWrite(), 30s);
  ASSERT_EQ(model().approvals().size(), 1U);
  showSurface("home", "approvals");
  ASSERT_TRUE(waitFor([&] { return evaluate(u"document.querySelector('[data-approve]') !== null"_s).toBool(); }));
  test::saveScreenshot(*view, u"stand-in-dashboard-approval"_s);
  act(u"document.querySelector('[data-approve]').click()"_s,
      u"document.querySelector('[data-approve]') === null && document.getElementById('approvals') !== null"_s);
  act(u"document.getElementById('verify-audit').click()"_s,
      u"document.getElementById('audit-verdict').textContent.startsWith('Chain intact')"_s);
  EXPECT_TRUE(pageText().contains(u"approval.approve"_s));
  test::runTask(model().refresh(), 30s);
  EXPECT_TRUE(model().approvals().empty());

  // The key is revoked, after the page asks.
  presenter->answer = {1, {}};
  showSurface("keys", "key-list");
  act(u"document.querySelector('[data-revoke-key]').click()"_s,
      u"document.querySelector('#key-list .tag.off') !== null"_s);
  ASSERT_EQ(presenter->requests.size(), 1U);
  EXPECT_TRUE(presenter->requests[0].informativeText.contains(u"Codex on this Mac"_s));
  test::runTask(model().refresh(), 30s);
  ASSERT_EQ(model().masterKeys().size(), 1U);
  EXPECT_EQ(model().masterKeys()[0].status, "revoked");

  // A session the broker refuses makes the page ask the application to unlock, once.
  view->coordinator().update({brokerURL(), "orv-refused-session", false, true, true});
  ASSERT_TRUE(waitFor([&] { return count("operator-unlock") == 1; }));
  EXPECT_TRUE(pageText().contains(u"Invalid or expired local operator session"_s));
  QTest::qWait(300);
  EXPECT_EQ(count("operator-unlock"), 1);
  EXPECT_EQ(count("failed"), 0);
}

TEST_F(DashboardEngineTest, AnErrorStatusIsAPageButAnUnreachableBrokerFailsOnce) {
  struct Case {
    const char* name;
    bool listening;
    long failures;
  };
  for (const Case& load : {Case{"404 with a page", true, 0}, Case{"nothing listening", false, 1}}) {
    SCOPED_TRACE(load.name);
    events.clear();
    test::LoopbackHttpServer broker([](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("<!doctype html><p>Not here</p>", "text/html; charset=utf-8");
    });
    const int port = load.listening ? broker.port() : test::closedLoopbackPort();
    open(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), port, "");
    bool finished = false;
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&finished] { finished = true; });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    QTest::qWait(300);
    EXPECT_EQ(count("failed"), load.failures);
    view.reset();
  }
}

// The page stays loaded after its broker went. Another user's program that took the port hears none of
// the page's requests, to the page's origin or to localhost, and the view says so once.
TEST_F(DashboardEngineTest, ABrokerPortTakenByAnotherUserGetsNothingFromTheOpenPage) {
  std::unique_ptr<test::LoopbackHttpServer> broker = brokerPage();
  const int port = broker->port();
  open(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), port, "orv-session-1");
  ASSERT_TRUE(waitForLoad());
  // Posts a token with the session, as the page's own forms do, and says how the fetch ended.
  const auto post = [&](const QString& url) {
    evaluate(
        uR"JS(window.__posted = undefined;
fetch('%1', {
  method: 'POST',
  headers: { 'x-orv-operator-session': sessionStorage.getItem('orvane.operator-session') },
  body: JSON.stringify({ token: 'ghp_typed_into_the_page' }),
}).then(() => { window.__posted = 'answered'; }, () => { window.__posted = 'stopped'; });
true)JS"_s.arg(url));
    EXPECT_TRUE(waitFor([&] { return evaluate(u"window.__posted !== undefined"_s).toBool(); })) << url.toStdString();
    return evaluate(u"window.__posted"_s).toString();
  };

  EXPECT_EQ(post(u"/v1/credentials/github"_s), u"answered"_s);
  const std::vector<test::LoopbackHttpServer::RecordedRequest> sent = broker->requests();
  const auto posted =
      std::find_if(sent.begin(), sent.end(), [](const auto& request) { return request.method == "POST"; });
  ASSERT_NE(posted, sent.end());
  EXPECT_EQ(posted->header("x-orv-operator-session"), "orv-session-1");

  broker.reset();
  test::LoopbackHttpServer taker({}, port, 65534);
  if (taker.socketOwnerError() == EPERM) GTEST_SKIP() << "handing the port's socket to another user needs root";
  ASSERT_EQ(taker.socketOwnerError(), 0);
  EXPECT_EQ(post(u"/v1/credentials/github"_s), u"stopped"_s);
  EXPECT_EQ(post(u"http://localhost:%1/v1/master-keys"_s.arg(port)), u"stopped"_s);
  EXPECT_TRUE(taker.requests().empty()) << taker.requests().front().method << " " << taker.requests().front().target;
  ASSERT_TRUE(waitFor([&] { return count("listener-distrusted") >= 1; }));
  EXPECT_EQ(count("listener-distrusted"), 1);
  EXPECT_EQ(count("failed"), 0);
}

// A broker that keeps its connections open after an answer, and dies while a request of the page is on
// one of them. The engine sends such a request again on a new connection, to whoever has the port by
// then, unless the broker closed each connection after its answer, as the page's requests ask it to.
TEST_F(DashboardEngineTest, ARequestOnAConnectionResetBeforeItsAnswerIsNotSentAgain) {
  std::unique_ptr<test::LoopbackHttpServer> taker;
  std::optional<test::RawLoopbackServer> broker;
  broker.emplace([&](size_t, const std::string& head) {
    if (head.find("/v1/credentials/github") == std::string::npos) {
      return test::RawLoopbackServer::Reply::answer("<!doctype html><p>Broker</p>", "text/html; charset=utf-8");
    }
    broker->stopListening();
    taker = std::make_unique<test::LoopbackHttpServer>(test::LoopbackHttpServer::Handler{}, broker->port());
    return test::RawLoopbackServer::Reply::reset();
  });
  const int port = broker->port();
  open(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), port, "orv-session-1");
  ASSERT_TRUE(waitForLoad());
  evaluate(
      uR"JS(window.__posted = undefined;
fetch('/v1/credentials/github', {
  method: 'POST',
  headers: { 'x-orv-operator-session': sessionStorage.getItem('orvane.operator-session') },
  body: JSON.stringify({ token: 'ghp_typed_into_the_page' }),
}).then(() => { window.__posted = 'answered'; }, () => { window.__posted = 'failed'; });
true)JS"_s);
  ASSERT_TRUE(waitFor([&] { return evaluate(u"window.__posted !== undefined"_s).toBool(); }));
  EXPECT_EQ(evaluate(u"window.__posted"_s).toString(), u"failed"_s);
  ASSERT_TRUE(taker);
  // The page's own later requests (its icon, say) may reach the new listener; the reset one never does.
  for (const auto& request : taker->requests())
    EXPECT_NE(request.method + " " + request.target, "POST /v1/credentials/github");
  // Every request of the page asked the broker to close its connection after the answer.
  for (const std::string& head : broker->requests())
    EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos) << head;
}

// The page's connections to the broker port are checked one by one as they are made, whatever the
// gate's listener read said when the request started: here it says "ours" while another user's program
// holds the port. Neither a fetch nor a web socket reaches it, and the view says so once.
TEST_F(DashboardEngineTest, AGateThatSaysOursStillLetsNothingReachAnotherUsersListener) {
  std::unique_ptr<test::LoopbackHttpServer> broker = brokerPage();
  const int port = broker->port();
  view = std::make_unique<DashboardWebView>(
      DashboardInputs{QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), "orv-session-1", false, true, true}, [&] {
        DashboardWebViewServices services = viewServices(port);
        services.brokerListenersAreOurs = [](int) { return true; };
        return services;
      }());
  test::recordDashboardSignals(view->coordinator(), events);
  view->show();
  ASSERT_TRUE(waitForLoad());
  broker.reset();
  test::ForeignLoopbackListener taker(port);
  if (taker.error() == EPERM) GTEST_SKIP() << "becoming another user needs root";
  ASSERT_TRUE(taker.listening()) << taker.error();

  evaluate(
      uR"JS(window.__ended = [];
fetch('/v1/credentials/github', {
  method: 'POST',
  headers: { 'x-orv-operator-session': sessionStorage.getItem('orvane.operator-session') },
  body: JSON.stringify({ token: 'ghp_typed_into_the_page' }),
}).then(() => window.__ended.push('fetch answered'), () => window.__ended.push('fetch failed'));
const socket = new WebSocket('ws://127.0.0.1:%1/v1/events');
socket.onopen = () => window.__ended.push('socket open');
socket.onclose = () => window.__ended.push('socket closed');
true)JS"_s.arg(port));
  // A listener that was reached holds the requests unanswered: what it received is counted all the same.
  EXPECT_TRUE(waitFor([&] { return evaluate(u"window.__ended.length"_s).toInt() == 2; }));
  EXPECT_EQ(evaluate(u"window.__ended.sort().join(', ')"_s).toString(), u"fetch failed, socket closed"_s);
  EXPECT_EQ(taker.stop().bytes, 0U);
  ASSERT_TRUE(waitFor([&] { return count("listener-distrusted") >= 1; }));
  QTest::qWait(300);
  EXPECT_EQ(count("listener-distrusted"), 1);
}

// A broker that holds the page's requests until the test lets it go: then it stops listening, another
// user's program takes the port, and the broker resets every connection it held. The engine sends the
// reset requests again, and those it held back for want of a connection go now.
class HeldBroker {
 public:
  HeldBroker()
      : server_([this](size_t, const std::string& head) {
          std::unique_lock lock(mutex_);
          if (head.find("GET / ") == 0 || head.find("/favicon") != std::string::npos) {
            return test::RawLoopbackServer::Reply::answer("<!doctype html><p>Broker</p>", "text/html; charset=utf-8");
          }
          ++held_;
          changed_.notify_all();
          changed_.wait(lock, [this] { return phase_ != Phase::holding; });
          if (phase_ == Phase::stopListening) {
            server_.stopListening();
            phase_ = Phase::stopped;
            changed_.notify_all();
            changed_.wait(lock, [this] { return phase_ == Phase::resetting; });
          }
          return test::RawLoopbackServer::Reply::reset();
        }) {}
  ~HeldBroker() { release(); }

  int port() const { return server_.port(); }
  size_t held() {
    const std::lock_guard lock(mutex_);
    return held_;
  }
  // Stops listening (on the thread of a held request); true once the port is free.
  bool stopListening() {
    std::unique_lock lock(mutex_);
    phase_ = Phase::stopListening;
    changed_.notify_all();
    return changed_.wait_for(lock, test::realWait(10s), [this] { return phase_ == Phase::stopped; });
  }
  // Resets every held connection.
  void release() {
    const std::lock_guard lock(mutex_);
    phase_ = Phase::resetting;
    changed_.notify_all();
  }

 private:
  enum class Phase { holding, stopListening, stopped, resetting };
  std::mutex mutex_;
  std::condition_variable changed_;
  Phase phase_ = Phase::holding;
  size_t held_ = 0;
  test::RawLoopbackServer server_;
};

TEST_F(DashboardEngineTest, RequestsWaitingForAConnectionReachNothingOnceAnotherUserHasThePort) {
  HeldBroker broker;
  const int port = broker.port();
  open(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), port, "orv-session-1");
  ASSERT_TRUE(waitForLoad());
  // More requests than the engine opens connections to one host, the last a token posted with the session.
  evaluate(
      uR"JS(window.__settled = 0;
const session = sessionStorage.getItem('orvane.operator-session');
for (let index = 0; index < 8; ++index) {
  fetch('/v1/connections?n=' + index, { headers: { 'x-orv-operator-session': session } })
    .finally(() => { window.__settled += 1; }).catch(() => {});
}
fetch('/v1/credentials/github', {
  method: 'POST',
  headers: { 'x-orv-operator-session': session },
  body: JSON.stringify({ token: 'ghp_typed_into_the_page' }),
}).finally(() => { window.__settled += 1; }).catch(() => {});
true)JS"_s);
  ASSERT_TRUE(waitFor([&] { return broker.held() >= 6; }));
  ASSERT_TRUE(broker.stopListening());
  test::ForeignLoopbackListener taker(port);
  if (taker.error() == EPERM) {
    broker.release();
    GTEST_SKIP() << "becoming another user needs root";
  }
  ASSERT_TRUE(taker.listening()) << taker.error();
  broker.release();
  EXPECT_TRUE(waitFor([&] { return evaluate(u"window.__settled"_s).toInt() == 9; }));
  EXPECT_EQ(taker.stop().bytes, 0U);
  ASSERT_TRUE(waitFor([&] { return count("listener-distrusted") >= 1; }));
  QTest::qWait(300);
  EXPECT_EQ(count("listener-distrusted"), 1);
}

// A fetch the page aborts while it connects leaves a connection in the engine's pool that counts as
// used; the token posted next rides it, and when that connection is reset before the answer, the engine
// sends the post again on a new one, to whoever holds the port by then.
TEST_F(DashboardEngineTest, APostSentAgainAfterAResetOnAnAbortedFetchsConnectionReachesNothing) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    events.clear();
    std::optional<test::ForeignLoopbackListener> taker;
    std::optional<test::RawLoopbackServer> broker;
    broker.emplace([&](size_t, const std::string& head) {
      if (head.find("/v1/credentials/github") == std::string::npos) {
        return test::RawLoopbackServer::Reply::answer("<!doctype html><p>Broker</p>", "text/html; charset=utf-8");
      }
      // The post may come again on another connection the broker still holds: it is reset there too.
      if (!taker) {
        broker->stopListening();
        taker.emplace(broker->port());
      }
      return test::RawLoopbackServer::Reply::reset();
    });
    const int port = broker->port();
    open(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), port, "orv-session-1");
    ASSERT_TRUE(waitForLoad());
    // Fetches aborted a moment after they start, one of them while its connection is being made, then the post.
    evaluate(
        uR"JS(window.__posted = undefined;
for (const delay of [0, 1, 2, 3, 5, 8]) {
  const aborted = new AbortController();
  fetch('/v1/status?after=' + delay, { signal: aborted.signal }).catch(() => {});
  setTimeout(() => aborted.abort(), delay);
}
setTimeout(() => fetch('/v1/credentials/github', {
  method: 'POST',
  headers: { 'x-orv-operator-session': sessionStorage.getItem('orvane.operator-session') },
  body: JSON.stringify({ token: 'ghp_typed_into_the_page' }),
}).then(() => { window.__posted = 'answered'; }, () => { window.__posted = 'failed'; }), 50);
true)JS"_s);
    ASSERT_TRUE(waitFor([&] { return evaluate(u"window.__posted !== undefined"_s).toBool(); }));
    ASSERT_TRUE(taker);
    if (taker->error() == EPERM) GTEST_SKIP() << "becoming another user needs root";
    ASSERT_TRUE(taker->listening()) << taker->error();
    EXPECT_EQ(evaluate(u"window.__posted"_s).toString(), u"failed"_s);
    // The engine does not always send the post again; a later request of the page is refused for sure.
    evaluate(
        u"window.__later = undefined; fetch('/v1/status').then(() => { window.__later = 'answered'; }, "
        u"() => { window.__later = 'failed'; }); true"_s);
    ASSERT_TRUE(waitFor([&] { return evaluate(u"window.__later !== undefined"_s).toBool(); }));
    EXPECT_EQ(evaluate(u"window.__later"_s).toString(), u"failed"_s);
    EXPECT_EQ(taker->stop().bytes, 0U);
    ASSERT_TRUE(waitFor([&] { return count("listener-distrusted") >= 1; }));
    QTest::qWait(300);
    EXPECT_EQ(count("listener-distrusted"), 1);
    view.reset();
    broker.reset();
  }
}

// The root view lets the page go as soon as the view reports the port taken. Requests the page made
// together with the first one stopped are still to be decided then, and go unchecked should their
// profile be gone by the time the engine decides them.
TEST_F(DashboardEngineTest, RequestsMadeBeforeTheViewWentStayStoppedAfterIt) {
  std::unique_ptr<test::LoopbackHttpServer> broker = brokerPage();
  const int port = broker->port();
  open(QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), port, "orv-session-1");
  ASSERT_TRUE(waitForLoad());
  broker.reset();
  test::LoopbackHttpServer taker({}, port, 65534);
  if (taker.socketOwnerError() == EPERM) GTEST_SKIP() << "handing the port's socket to another user needs root";
  ASSERT_EQ(taker.socketOwnerError(), 0);

  // As the root view does once the model no longer presents the page.
  bool gone = false;
  QObject::connect(&view->coordinator(), &DashboardWebViewCoordinator::onBrokerListenerDistrusted, [&] {
    QTimer::singleShot(0, [&] {
      view.reset();
      gone = true;
    });
  });
  evaluate(
      uR"JS(const session = sessionStorage.getItem('orvane.operator-session');
for (let index = 0; index < 40; ++index) {
  fetch('/v1/connections?n=' + index, { headers: { 'x-orv-operator-session': session } }).catch(() => {});
}
true)JS"_s);
  ASSERT_TRUE(waitFor([&] { return gone; }));
  // Long enough for the engine to decide what the page asked for and for a request let through to arrive.
  QTest::qWait(static_cast<int>(1500 * test::timeScale()));
  EXPECT_TRUE(taker.requests().empty()) << taker.requests().size() << " requests, the first "
                                        << taker.requests().front().target;
}

// At the application's quit, a view swapped out just before the event loop ended goes after it, when the
// wait for its page's last requests can no longer end: its profile then goes with the engine, which goes
// before the application object, and after its page.
TEST_F(DashboardEngineTest, AViewDroppedAsTheEventLoopEndsHasItsProfileGoWithTheEngine) {
  std::unique_ptr<test::LoopbackHttpServer> broker = brokerPage();
  open(QUrl(u"http://127.0.0.1:%1/"_s.arg(broker->port())), broker->port(), "orv-session-1");
  ASSERT_TRUE(waitForLoad());
  std::vector<std::string> gone;
  QObject::connect(view->page(), &QObject::destroyed, [&gone] { gone.emplace_back("page"); });
  QObject::connect(view->page()->profile(), &QObject::destroyed, [&gone] { gone.emplace_back("profile"); });

  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    view.release()->deleteLater();
    loop.quit();
  });
  loop.exec();
  // As the program's main does once its event loop has ended.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gone, std::vector<std::string>{"page"});
  profileOwner.reset();
  EXPECT_EQ(gone, (std::vector<std::string>{"page", "profile"}));
}

// The dashboard made again in the window it was in, after the screens between took the focus and went
// with it (the unlock screen's last focus was on its link): the keyboard, and a screen reader, are on the
// dashboard, not nowhere.
TEST_F(DashboardEngineTest, AViewMadeAgainInAnActiveWindowWhoseFocusWentTakesTheFocus) {
  std::unique_ptr<test::LoopbackHttpServer> broker = brokerPage();
  const int port = broker->port();
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  window.resize(900, 640);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const auto makeView = [&] {
    auto* made = new DashboardWebView(
        DashboardInputs{QUrl(u"http://127.0.0.1:%1/"_s.arg(port)), "orv-session-1", false, true, true},
        viewServices(port), &window);
    column->addWidget(made);
    made->show();
    return made;
  };

  // The first dashboard goes, and the link that took the focus after it goes as a replaced surface does:
  // out of the window at once, deleted later.
  delete makeView();
  auto* link = new QPushButton(u"Forgot ORV password?"_s, &window);
  column->addWidget(link);
  link->show();
  link->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(link->hasFocus());
  link->hide();
  link->setParent(nullptr);
  link->deleteLater();

  makeView();
  ASSERT_TRUE(waitFor([&] { return focusedName() == u"Orvane dashboard"_s; })) << focusedName().toStdString();
}

TEST_F(DashboardEngineTest, WithoutAPresenterThePageWaitsForAMessageBoxOnTheView) {
  test::LoopbackHttpServer broker([](const httplib::Request&, httplib::Response& response) {
    response.set_content("<!doctype html><p>Broker</p>", "text/html; charset=utf-8");
  });
  usePresenter = false;
  open(QUrl(u"http://127.0.0.1:%1/"_s.arg(broker.port())), broker.port(), "");
  bool finished = false;
  QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&finished] { finished = true; });
  ASSERT_TRUE(waitFor([&] { return finished; }));

  // The page's confirm holds it until the box on the view is answered with "Continue".
  QString shownText;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = view->findChild<QMessageBox*>();
    if (box == nullptr || !box->isVisible()) return;
    answerer.stop();
    shownText = box->informativeText();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == u"Continue"_s) button->click();
    }
  });
  answerer.start(20);
  EXPECT_EQ(evaluate(u"window.confirm('Sure?')"_s), QVariant(true));
  EXPECT_EQ(shownText, u"Sure?"_s);
}

// A page that says it is ready and draws in colour, so that its snapshot passes, served by a broker that
// can hold its answers to the page's address until the test lets them go.
class HeldBrokerPage {
 public:
  HeldBrokerPage() {
    server.setHandler([this](const httplib::Request& request, httplib::Response& response) {
      if (request.path != "/") {
        response.status = 404;
        return;
      }
      std::unique_lock lock(mutex_);
      ++asked_;
      changed_.wait(lock, [this] { return !holding_; });
      response.set_content(
          R"HTML(<!doctype html><html><body style="background:#c86432;color:#fff">
<div id="root"><h1>Broker</h1><button>Keys</button></div><script>
window.webkit.messageHandlers.orvNative.postMessage({ type: 'dashboard-ready', textLength: 6, surface: 'home' });
</script></body></html>)HTML",
          "text/html; charset=utf-8");
    });
  }
  ~HeldBrokerPage() { release(); }

  void hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }
  int asked() const {
    const std::lock_guard lock(mutex_);
    return asked_;
  }
  QUrl url() const { return QUrl(QString::fromStdString(server.baseURL()) + u"/"_s); }

  test::LoopbackHttpServer server;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int asked_ = 0;
};

// A screen reader reviewing the window: it reads every node, name, description, role, states, extents,
// index in parent and actions, each node also looked up again by its id as the desktop's accessibility
// bus asks for it, and it keeps the ids it met, as the bus keeps their paths for the reader to ask again.
// The page's own nodes are objects of the engine's core library, which is built without type
// information, so the sanitizer's check of a virtual call's dynamic type cannot tell them apart from
// stray memory: that check is off for the reads (the address sanitizer still watches every one).
class ScreenReader {
 public:
  // The window and everything under it; the roles met are those of this walk.
  void readWindow(QAccessibleInterface* window) {
    roles.clear();
    walk(window, 0);
  }
  // Every node met in any walk before that is still to be had by its id.
  void readKnown() {
    for (const QAccessible::Id id : known_) read(QAccessible::accessibleInterface(id));
  }
  bool met(QAccessible::Role role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }

  std::vector<QAccessible::Role> roles;

 private:
  __attribute__((no_sanitize("vptr"))) void walk(QAccessibleInterface* node, int depth) {
    if (node == nullptr || !node->isValid() || depth > 64 || roles.size() > 5000) return;
    roles.push_back(node->role());
    const QAccessible::Id id = QAccessible::uniqueId(node);
    known_.insert(id);
    read(node);
    read(QAccessible::accessibleInterface(id));
    const int children = node->childCount();
    for (int index = 0; index < children; ++index) walk(node->child(index), depth + 1);
  }

  __attribute__((no_sanitize("vptr"))) static void read(QAccessibleInterface* node) {
    if (node == nullptr || !node->isValid()) return;
    (void)node->text(QAccessible::Name);
    (void)node->text(QAccessible::Description);
    (void)node->role();
    (void)node->state();
    (void)node->rect();
    if (QAccessibleInterface* parent = node->parent()) (void)parent->indexOfChild(node);
    // The cast actionInterface() makes, spelled out so that the check stays off for it.
    if (auto* actions = static_cast<QAccessibleActionInterface*>(node->interface_cast(QAccessible::ActionInterface))) {
      for (const QString& action : actions->actionNames()) (void)actions->localizedActionDescription(action);
    }
  }

  std::set<QAccessible::Id> known_;
};

// The page's render process dies, as a crash or the kernel's out-of-memory killer ends it: the dashboard
// is loaded again and shown, with the keyboard where it was, and a screen reader that reads the window
// meanwhile, while the new page's answer is still held, brings nothing down.
TEST_F(DashboardEngineTest, ARenderProcessKilledIsReplacedWhileAScreenReaderReadsTheWindow) {
  // As the desktop's accessibility bridge does when a screen reader runs.
  QAccessible::setActive(true);
  HeldBrokerPage broker;
  open(broker.url(), broker.server.port(), "orv-session-1");
  ASSERT_TRUE(waitFor([&] { return count("ready") == 1; })) << "events: " << events.size();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  view->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitFor([&] { return focusedName() == u"Orvane dashboard"_s; })) << focusedName().toStdString();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(view->window());
  ASSERT_NE(window, nullptr);
  // Otherwise the reads below would prove nothing.
  ScreenReader reader;
  ASSERT_TRUE(waitFor([&] {
    reader.readWindow(window);
    return reader.met(QAccessible::WebDocument);
  }));

  broker.hold();
  const int askedBefore = broker.asked();
  const qint64 renderer = view->page()->renderProcessPid();
  ASSERT_GT(renderer, 0);
  QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
  ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
  ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
  const auto readTenTimes = [&] {
    for (int read = 0; read < 10; ++read) {
      reader.readKnown();
      reader.readWindow(window);
      QCoreApplication::processEvents();
    }
  };
  // Right after the end, and while the new page's answer is held.
  readTenTimes();
  ASSERT_TRUE(waitFor([&] { return count("pending") == 2; }));
  ASSERT_TRUE(waitFor([&] { return broker.asked() > askedBefore; }));
  readTenTimes();
  EXPECT_EQ(count("ready"), 1);
  EXPECT_EQ(count("failed"), 0);

  broker.release();
  ASSERT_TRUE(waitFor([&] { return count("ready") == 2; })) << "events: " << events.size();
  EXPECT_EQ(count("failed"), 0);
  EXPECT_NE(view->page()->renderProcessPid(), renderer);
  EXPECT_EQ(evaluate(u"document.querySelector('h1').textContent"_s).toString(), u"Broker"_s);
  EXPECT_TRUE(waitFor([&] { return focusedName() == u"Orvane dashboard"_s; })) << focusedName().toStdString();
  EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget()));
  reader.readWindow(window);
  EXPECT_TRUE(reader.met(QAccessible::WebDocument));
}

// The module the program loads, with the view's other code taken from this test program as the
// application gives it its own.
TEST_F(DashboardWebEngine, TheBundledModuleBuildsAViewThatBecomesReadyAndWarnsOfItsWindowFirst) {
  DashboardEngine engine(QString::fromUtf8(ORV_BUILD_DIR "/Orvane.app/Contents/PlugIns/orv-dashboard-web.so"));
  QWidget host;
  host.resize(900, 640);
  QSignalSpy joining(&engine, &DashboardEngine::webContentWillJoin);
  const DashboardEngine::MakeView makeView = engine.start(host);
  ASSERT_NE(makeView, nullptr) << engine.failure().toStdString();
  EXPECT_TRUE(engine.started());
  ASSERT_EQ(joining.count(), 1);
  EXPECT_EQ(joining.first().first().value<QWidget*>(), &host);

  DashboardWebViewServices services;
  services.identity.brokerPort = standIn.identity().brokerPort;
  services.clock = std::make_shared<ShortStepsClock>();
  services.urlOpener = std::make_shared<test::RecordingURLOpener>();
  services.dialogPresenter = presenter;
  services.retiringProfileOwner = &engine;
  DashboardWebViewCoordinator* coordinator = nullptr;
  QWidget* made =
      makeView(DashboardInputs{standIn.brokerURL(), "orv-session-1", false, true, true}, services, &host, &coordinator);
  ASSERT_NE(coordinator, nullptr);
  EXPECT_EQ(made->parentWidget(), &host);
  EXPECT_EQ(made->objectName(), u"orv-dashboard-webview"_s);
  test::recordDashboardSignals(*coordinator, events);
  made->resize(host.size());
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  ASSERT_TRUE(waitFor([&] { return count("ready") == 1; })) << "events: " << events.size();

  // A second view: the same entry, the window named again, nothing loaded anew.
  EXPECT_EQ(engine.start(host), makeView);
  EXPECT_EQ(joining.count(), 2);
}

}  // namespace
}  // namespace orv
