#pragma once

#include "support/JSONFwd.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace orv::BrowserHandoffQAReceipt {

// The opt-in contract with an outside QA harness: the files it arms, the one-time nonce claim and the
// one-shot socket the action receipt is served on. POSIX file and socket steps; every step fails quietly.

inline constexpr std::string_view actionWord = "open-local-dashboard";
inline constexpr std::string_view sourceWord = "orvane";
inline constexpr std::size_t maximumChallengeBytes = 8192;
// Bytes of a socket path with its terminating zero, as the harness's platform allows.
inline constexpr std::size_t socketPathLimit = 104;
inline constexpr int listenBacklog = 8;
inline constexpr std::chrono::seconds servingWindow{30};

using WallClock = std::function<std::chrono::system_clock::time_point()>;
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// The armed file's content. Every key is required with its JSON type; other keys are ignored.
struct Challenge {
  int64_t schemaVersion = 0;
  std::string action;
  std::string nonce;
  std::string baselineCapturedAt;
  std::string brokerOrigin;
  std::string receiptFile;

  // JSONDecodingError when a key is missing, null or of another type.
  static Challenge decode(const JSON& value);
};

// What the harness receives for an accepted dispatch. The schema version (2), producer, action and
// `dispatchAccepted` (true) are fixed and written by `wireForm`.
struct ActionReceipt {
  std::string appBundleIdentifier;
  int32_t appProcessId = 0;
  std::string nonce;
  std::string baselineCapturedAt;
  std::string actionAt;
  std::string dispatchCompletedAt;
  std::string brokerOrigin;
  std::string targetBrowserBundleIdentifier;
  int32_t targetBrowserProcessId = 0;
  std::string targetBrowserProcessStartToken;
};

// <home>/Library/Caches/com.orvane.browser-handoff-qa, where the harness arms "arm.json".
std::filesystem::path contractDirectory(const std::filesystem::path& homeDirectory);
// <application support>/com.orvane.browser-handoff-qa.consumed-nonce: one file per claimed nonce.
std::filesystem::path nonceClaimDirectory(const std::filesystem::path& applicationSupportDirectory);
// /tmp/orv-browser-handoff-<user id>.
std::filesystem::path defaultSocketDirectory();
// The socket folder, "/", the nonce's first 32 characters and ".sock".
std::filesystem::path socketPath(const std::filesystem::path& socketDirectory, std::string_view nonce);

// The folder itself (a link is not followed) is a directory of this user with no permission for group
// or others. The contract folder, the claim folder and the socket folder all must be.
bool isOwnerOnlyDirectory(const std::filesystem::path& folder);
// Creates the folder with mode 0700 (an existing one is accepted), then checks it as above.
bool ensureOwnerOnlyDirectory(const std::filesystem::path& folder);

// Exactly 64 bytes, each of 0-9 or a-f; a trailing line feed or anything else fails.
bool isActionNonce(std::string_view text);
// An internet date-time with fractional seconds: "2026-03-01T12:00:00.250Z" or with an offset
// "+02:00", a real calendar date and time of day.
bool isInternetDateTimeWithFractionalSeconds(std::string_view text);
// UTC with milliseconds: "2026-03-01T12:00:00.250Z".
std::string internetDateTime(std::chrono::system_clock::time_point time);

// Takes the armed challenge out of `contractDirectory`, when that folder is owner-only. The armed
// file is renamed once; from then on it is deleted whatever the outcome, so it is used at most once.
// A challenge comes back only when it reads (a regular file of this user, not writable by others,
// 1 to 8192 bytes, never following a link) and every rule holds: schema version 1, the action word, a
// nonce, "<nonce>.action.json" as receipt file, a baseline time, and `brokerOrigin` equal to the
// origin of the URL being opened (nothing when it has none).
std::optional<Challenge> consumeChallenge(const std::filesystem::path& contractDirectory,
                                          const std::optional<std::string>& brokerOrigin);

// Records that `nonce` was used: a file named by it, created exclusively (mode 0600, no link followed,
// content "consumed") in the owner-only claim folder, created when missing. True only when this call
// created it; a nonce claimed before, or any failure, is not claimed. Claims are never removed.
bool claimActionNonce(std::string_view nonce, const std::optional<std::filesystem::path>& applicationSupportDirectory);

// The receipt as the harness reads it: compact JSON, keys sorted, "/" written "\/", then one line
// feed. JSONEncodingError for text that is not UTF-8.
std::string wireForm(const ActionReceipt& receipt);

// A Unix socket address for `path`, with this platform's length; nothing when the path with its
// terminating zero is longer than `socketPathLimit`.
struct UnixAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};
std::optional<UnixAddress> unixAddress(const std::filesystem::path& path);

// Sends every byte, without the broken-pipe signal; false when a send stops short.
bool sendAll(std::string_view bytes, int socket);

enum class ServingResult { gaveUp, expired, served };

// Serves `bytes` once on the nonce's socket in `socketDirectory`: the folder is made owner-only, the
// path must be free (an existing file is left alone), the socket file is 0600. One client is accepted
// within `servingWindow` on `now`, or until `stop` is requested; it gets the bytes and the end of the
// stream. The socket file is removed afterwards when it is still the one bound here.
ServingResult serveAuthenticatedReceipt(std::string_view bytes, std::string_view nonce,
                                        const std::filesystem::path& socketDirectory, const MonotonicClock& now,
                                        std::stop_token stop = {});

// Runs `job` on a thread of its own that holds nothing else. Quitting the process asks every such
// thread to stop and joins it; a serving job notices within a fraction of a second.
using ServingJob = std::function<void(std::stop_token)>;
void startServingThread(ServingJob job);
// Asks every serving thread to stop and waits for them (quitting does this on its own).
void stopServing();

}  // namespace orv::BrowserHandoffQAReceipt
