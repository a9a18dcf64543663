#pragma once

#include "app/agents/BrowserHandoffQAContract.h"
#include "platform/URLOpener.h"

#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orv {

// What opening the dashboard takes from the running process; tests hand in their own.
struct BrowserHandoffQAEnvironment {
  // The runtime identity's bundle identifier, named in the receipt.
  std::string bundleIdentifier;
  // The contract folder lies under it.
  std::filesystem::path homeDirectory;
  // The nonce claims lie under it; without one no nonce is claimed.
  std::optional<std::filesystem::path> applicationSupportDirectory;
  std::filesystem::path socketDirectory;
  BrowserHandoffQAReceipt::WallClock wallClock;
  BrowserHandoffQAReceipt::MonotonicClock monotonicClock;
  // Where serving runs; by default a thread of its own that quitting stops (startServingThread).
  std::function<void(BrowserHandoffQAReceipt::ServingJob)> startServing;

  // The running process's: its identity, the user's folders, the fixed socket folder, the system clocks.
  static BrowserHandoffQAEnvironment ofThisProcess();
};

// Opening the local dashboard in the user's browser, and the opt-in receipt for a QA harness: when
// the harness armed a valid challenge, the dashboard opens with its nonce and, once the browser has
// taken the URL, one client may read an action receipt from a local socket. Nothing is ever shown or
// reported; every failure falls back to the plain opening or to serving nothing.
namespace BrowserHandoffQAReceipt {

// Opens `url` (the broker's address) in the default browser. Reports nothing.
void openDashboard(const QUrl& url, URLOpener& opener);
void openDashboard(const QUrl& url, URLOpener& opener, const BrowserHandoffQAEnvironment& environment);

// "http://" and the loopback host (IPv6 in brackets), then ":" and the port unless it is 80; nothing for
// another scheme or host, a user or password, a query, a fragment or a path other than "" and "/".
std::optional<std::string> normalizedLoopbackOrigin(const QUrl& url);

// The dashboard URL with path "/" and exactly the nonce, action and source query items, in that order.
std::optional<QUrl> navigationURL(const QUrl& url, const Challenge& challenge);

}  // namespace BrowserHandoffQAReceipt

}  // namespace orv
