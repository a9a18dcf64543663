/*
 * Opens the local dashboard either plainly or, when a QA harness armed a valid challenge, with
 * that challenge's nonce in the query and a receipt served afterwards. `openDashboard` asks
 * `armedAction`, which consumes the challenge, builds the navigation URL and claims the nonce, in
 * that order. An exception or any failed step falls back to the plain open. When the browser
 * reports the armed open, `dispatchCompleted` builds an `ActionReceipt` from the challenge, two
 * wall-clock times and the reported browser. `publishAuthenticatedReceipt` then hands the
 * receipt's wire bytes to the environment's serving job.
 */
#include "app/agents/BrowserHandoffQAReceipt.h"

#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "platform/UserFolders.h"

#include <QUrlQuery>

#include <unistd.h>

#include <exception>
#include <utility>

namespace orv {

// The home folder is read once and used both for resolving the runtime identity and, later, for
// the contract folder.
BrowserHandoffQAEnvironment BrowserHandoffQAEnvironment::ofThisProcess() {
  const std::filesystem::path home = platform::homeDirectory();
  return BrowserHandoffQAEnvironment{
      .bundleIdentifier =
          ORVRuntimeIdentity::resolve(platform::mainBundle().infoDictionary, home, std::nullopt).bundleIdentifier,
      .homeDirectory = home,
      .applicationSupportDirectory = platform::applicationSupportDirectory(),
      .socketDirectory = BrowserHandoffQAReceipt::defaultSocketDirectory(),
      .wallClock = [] { return std::chrono::system_clock::now(); },
      .monotonicClock = [] { return std::chrono::steady_clock::now(); },
      .startServing = BrowserHandoffQAReceipt::startServingThread,
  };
}

namespace BrowserHandoffQAReceipt {

namespace {

// A challenge that passed every check and whose nonce is now claimed, with where it leads.
struct ArmedAction {
  Challenge challenge;
  QUrl navigation;
};

// The steps run in this order for a reason. The challenge is consumed first, and its armed file is
// deleted whatever follows. The nonce is claimed last, so it is spent only when a navigation URL
// exists. A URL that is not a loopback origin passes no origin, so the challenge is refused.
std::optional<ArmedAction> armedAction(const QUrl& url, const BrowserHandoffQAEnvironment& environment) {
  auto challenge = consumeChallenge(contractDirectory(environment.homeDirectory), normalizedLoopbackOrigin(url));
  if (!challenge) return std::nullopt;
  auto navigation = navigationURL(url, *challenge);
  if (!navigation) return std::nullopt;
  if (!claimActionNonce(challenge->nonce, environment.applicationSupportDirectory)) return std::nullopt;
  return ArmedAction{std::move(*challenge), std::move(*navigation)};
}

// Encodes the receipt and hands it to a serving thread; returns at once.
void publishAuthenticatedReceipt(const ActionReceipt& receipt, const BrowserHandoffQAEnvironment& environment) {
  // `wireForm` may throw an encoding error; the completion callback in `openDashboard` catches it.
  // The job captures copies of the bytes, nonce, folder and clock, so it needs neither the receipt
  // nor the environment afterwards.
  std::string bytes = wireForm(receipt);
  environment.startServing([bytes = std::move(bytes), nonce = receipt.nonce, folder = environment.socketDirectory,
                            clock = environment.monotonicClock](const std::stop_token& stop) {
    serveAuthenticatedReceipt(bytes, nonce, folder, clock, stop);
  });
}

// Called when the desktop reports how the open went: a receipt only for an accepted dispatch whose
// application is named with an identifier and a start time.
void dispatchCompleted(const URLOpenOutcome& outcome, const Challenge& challenge,
                       std::chrono::system_clock::time_point actionAt, const BrowserHandoffQAEnvironment& environment) {
  // Taken before any check, so it marks when the outcome was reported rather than when the receipt
  // is built.
  const auto dispatchCompletedAt = environment.wallClock();
  // A dispatch that was not accepted, or one without a named target, serves nothing, so the
  // harness finds no socket.
  if (!outcome.opened || !outcome.target) return;
  const URLOpenTarget& target = *outcome.target;
  // The browser's start time becomes `targetBrowserProcessStartToken`, formatted like every other
  // time as UTC with milliseconds.
  if (target.identifier.empty() || !target.startTime) return;
  publishAuthenticatedReceipt(
      ActionReceipt{
          .appBundleIdentifier = environment.bundleIdentifier,
          .appProcessId = static_cast<int32_t>(::getpid()),
          .nonce = challenge.nonce,
          .baselineCapturedAt = challenge.baselineCapturedAt,
          .actionAt = internetDateTime(actionAt),
          .dispatchCompletedAt = internetDateTime(dispatchCompletedAt),
          .brokerOrigin = challenge.brokerOrigin,
          .targetBrowserBundleIdentifier = target.identifier,
          .targetBrowserProcessId = target.processId,
          .targetBrowserProcessStartToken = internetDateTime(*target.startTime),
      },
      environment);
}

}  // namespace

void openDashboard(const QUrl& url, URLOpener& opener) {
  openDashboard(url, opener, BrowserHandoffQAEnvironment::ofThisProcess());
}

// Any exception thrown while arming is treated as no challenge, so the user still gets the plain
// open.
void openDashboard(const QUrl& url, URLOpener& opener, const BrowserHandoffQAEnvironment& environment) {
  std::optional<ArmedAction> armed;
  try {
    armed = armedAction(url, environment);
  } catch (const std::exception&) {
    armed.reset();
  }
  if (!armed) {
    opener.open(url);
    return;
  }
  // Taken after the nonce is claimed and just before the open is dispatched, so it always precedes
  // `dispatchCompletedAt`.
  const auto actionAt = environment.wallClock();
  // The lambda captures `environment` by copy and takes the challenge by move, so the callback may
  // run after the caller's environment is gone.
  opener.openReportingTarget(armed->navigation, [challenge = std::move(armed->challenge), actionAt,
                                                 environment](const URLOpenOutcome& outcome) {
    try {
      dispatchCompleted(outcome, challenge, actionAt, environment);
    } catch (const std::exception&) {
      // No receipt: an encoding failure or no thread to serve on.
    }
  });
}

std::optional<std::string> normalizedLoopbackOrigin(const QUrl& url) {
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("http")) return std::nullopt;
  const QString host = url.host().toLower();
  if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost") && host != QLatin1String("::1")) {
    return std::nullopt;
  }
  const QString path = url.path(QUrl::FullyEncoded);
  if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment() ||
      (!path.isEmpty() && path != QLatin1String("/"))) {
    return std::nullopt;
  }
  // The brackets are restored only for a host containing ':', which here can only be "::1".
  std::string origin =
      "http://" + (host.contains(QLatin1Char(':')) ? "[" + host.toStdString() + "]" : host.toStdString());
  if (url.port() != -1 && url.port() != 80) origin += ":" + std::to_string(url.port());
  return origin;
}

std::optional<QUrl> navigationURL(const QUrl& url, const Challenge& challenge) {
  QUrl navigation = url;
  navigation.setPath(QStringLiteral("/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("orvHandoffNonce"), QString::fromStdString(challenge.nonce));
  query.addQueryItem(QStringLiteral("orvHandoffAction"), QString::fromUtf8(actionWord.data(), actionWord.size()));
  query.addQueryItem(QStringLiteral("orvHandoffSource"), QString::fromUtf8(sourceWord.data(), sourceWord.size()));
  navigation.setQuery(query);
  if (!navigation.isValid()) return std::nullopt;
  return navigation;
}

}  // namespace BrowserHandoffQAReceipt

}  // namespace orv
