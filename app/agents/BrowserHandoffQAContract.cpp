/*
 * Carries out a one-shot exchange for a browser-handoff QA run. consumeChallenge atomically takes
 * an armed challenge file from an owner-only folder and validates it. claimActionNonce records a
 * nonce so it can be claimed only once, and wireForm renders the receipt.
 * serveAuthenticatedReceipt offers the receipt on a Unix socket in an owner-only folder until one
 * client connects, the serving window ends or a stop is requested. Serving runs on threads kept by
 * one process-wide ServingThreads registry, which stopServing or process exit stops and joins.
 * Filesystem steps check owner and mode and return nullopt, false or gaveUp on any mismatch.
 */
#include "app/agents/BrowserHandoffQAContract.h"

#include "support/DateTimeText.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"
#include "vault/OwnerOnlyFiles.h"

#include <QUuid>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orv::BrowserHandoffQAReceipt {

namespace fs = std::filesystem;
using files::FileDescriptor;
using namespace std::chrono;

namespace {

// How long one wait for a client lasts before the clock and the stop request are looked at again.
constexpr milliseconds waitSlice{50};

// Hands `bytes` to `put` (write or send) until every byte is out; a call that puts nothing stops it.
template <typename Put>
bool putAll(std::string_view bytes, Put put) {
  // Each partial write advances the view, and EINTR retries. A zero or error result stops with
  // false. For example, 10 bytes put as 6 then 4 return true.
  while (!bytes.empty()) {
    const ssize_t sent = put(bytes.data(), bytes.size());
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 1) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Removes what was renamed to the consumed name, whatever it turned out to be.
void removeConsumed(const fs::path& path) {
  // When unlink reports EISDIR, rmdir is tried instead; any other failure is left as it is.
  if (::unlink(path.c_str()) != 0 && errno == EISDIR) ::rmdir(path.c_str());
}

// The consumed file's bytes: a regular file of this user, not writable by group or others, 1 to 8192
// bytes, opened without following a link and without waiting on a pipe.
std::optional<std::string> readConsumed(const fs::path& path) {
  // O_NONBLOCK keeps the open from blocking on a FIFO placed at the path, and O_NOFOLLOW refuses a
  // symbolic link.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen()) return std::nullopt;
  struct stat info {};
  // The checks use the open descriptor, so they describe the same file that is read. 0022 tests
  // the group and other write bits.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 0022) != 0 || info.st_size < 1 || info.st_size > static_cast<off_t>(maximumChallengeBytes)) {
    return std::nullopt;
  }
  // The buffer is one byte over the limit, so a file that grew after fstat reads past
  // maximumChallengeBytes and is rejected.
  std::string bytes(maximumChallengeBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // A file emptied after fstat also reads zero bytes and is rejected.
  if (filled == 0 || filled > maximumChallengeBytes) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

// The challenge's rules, in their order; the first that fails rejects it.
bool isAcceptable(const Challenge& challenge, const std::optional<std::string>& brokerOrigin) {
  // The rules are joined with &&, so evaluation stops at the first one that fails. An absent
  // brokerOrigin rejects every challenge.
  return challenge.schemaVersion == 1 && challenge.action == actionWord && isActionNonce(challenge.nonce) &&
         challenge.receiptFile == challenge.nonce + ".action.json" &&
         isInternetDateTimeWithFractionalSeconds(challenge.baselineCapturedAt) && brokerOrigin &&
         challenge.brokerOrigin == *brokerOrigin;
}

// The wait for one client. Polls in short slices so that the monotonic clock (a test's may run fast)
// decides the end and a stop request is seen at once.
bool waitForClient(int listener, const MonotonicClock& now, const std::stop_token& stop) {
  // The deadline is fixed once. Each pass waits at most one slice or the time left, rounded up;
  // 120 ms left waits 50, 50, then 20 ms.
  const auto deadline = now() + servingWindow;
  while (!stop.stop_requested()) {
    const auto remaining = deadline - now();
    if (remaining <= steady_clock::duration::zero()) return false;
    const auto wait = std::min(ceil<milliseconds>(remaining), milliseconds(waitSlice));
    pollfd watched{.fd = listener, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<milliseconds::rep>(wait.count(), 1)));
    // EINTR goes around the loop again, and any other poll error gives up. Readiness without
    // POLLIN, such as a hangup, counts as no client.
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) return (watched.revents & POLLIN) != 0;
  }
  return false;
}

// Every serving thread the process started; quitting stops and joins them.
class ServingThreads {
 public:
  ~ServingThreads() { stopAll(); }

  void start(ServingJob job) {
    const std::lock_guard lock(mutex_);
    // Threads that are done are joined here, so the list stays as short as what still serves.
    std::erase_if(running_, [](const Running& entry) { return entry.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The jthread passes its own stop token to the lambda. done is shared, so start can tell a
    // finished entry from a running one.
    std::jthread thread([job = std::move(job), done](const std::stop_token& stop) {
      try {
        job(stop);
      } catch (...) {
        // Serving fails quietly.
      }
      // Set after the job returns or throws, so pruning never joins a thread that is still
      // serving.
      done->store(true);
    });
    running_.push_back(Running{std::move(thread), std::move(done)});
  }

  void stopAll() {
    std::vector<Running> stopping;
    {
      const std::lock_guard lock(mutex_);
      // Swapped under the lock and stopped outside it, so joining never holds the mutex and start
      // can still be called meanwhile.
      stopping.swap(running_);
    }
    // Every thread is asked to stop before any is joined, so they wind down together rather than
    // one after another.
    for (Running& entry : stopping) entry.thread.request_stop();
    // Leaving the scope joins them.
  }

 private:
  struct Running {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Running> running_;
};

ServingThreads& servingThreads() {
  // A function-local static built on first use. Its destructor at exit stops and joins any threads
  // still serving.
  static ServingThreads threads;
  return threads;
}

}  // namespace

Challenge Challenge::decode(const JSON& value) {
  // All six fields are required. Their values are checked later, by isAcceptable.
  const JSON& object = json::requireObject(value, "challenge");
  return Challenge{
      .schemaVersion = json::requireInt(object, "schemaVersion"),
      .action = json::requireString(object, "action"),
      .nonce = json::requireString(object, "nonce"),
      .baselineCapturedAt = json::requireString(object, "baselineCapturedAt"),
      .brokerOrigin = json::requireString(object, "brokerOrigin"),
      .receiptFile = json::requireString(object, "receiptFile"),
  };
}

fs::path contractDirectory(const fs::path& homeDirectory) {
  return homeDirectory / "Library" / "Caches" / "com.orvane.browser-handoff-qa";
}

fs::path nonceClaimDirectory(const fs::path& applicationSupportDirectory) {
  return applicationSupportDirectory / "com.orvane.browser-handoff-qa.consumed-nonce";
}

// One folder per effective user, e.g. uid 501 gives /tmp/orv-browser-handoff-501.
// ensureOwnerOnlyDirectory rejects it if another user owns it.
fs::path defaultSocketDirectory() { return "/tmp/orv-browser-handoff-" + std::to_string(::geteuid()); }

fs::path socketPath(const fs::path& socketDirectory, std::string_view nonce) {
  // Only the first 32 characters of the nonce name the socket, which keeps the path within the
  // sun_path limit checked by unixAddress.
  return socketDirectory / (std::string(nonce.substr(0, 32)) + ".sock");
}

bool isOwnerOnlyDirectory(const fs::path& folder) {
  struct stat info {};
  // lstat makes a link to a folder fail S_ISDIR. The folder must belong to the effective user and
  // have no group or other permission bits at all.
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 0077) == 0;
}

bool ensureOwnerOnlyDirectory(const fs::path& folder) {
  // EEXIST is accepted so an existing folder can be reused. mkdir does not change an existing
  // folder's mode, so the owner-only test decides.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isOwnerOnlyDirectory(folder);
}

bool isActionNonce(std::string_view text) {
  // Exactly 64 lowercase hexadecimal digits; upper case is rejected.
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isInternetDateTimeWithFractionalSeconds(std::string_view text) {
  constexpr std::size_t fractionStart = 20;
  // Index 19 must be the dot after the seconds, followed by at least one digit. The zone must then
  // be "Z" or ±HH:MM with hours at most 23 and minutes at most 59.
  if (!parseCivilDateTime(text) || text.size() <= fractionStart || text[fractionStart - 1] != '.') return false;
  std::size_t at = fractionStart;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == fractionStart) return false;
  const std::string_view zone = text.substr(at);
  if (zone == "Z") return true;
  const auto offsetHours = digitsAt(zone, 1, 2);
  const auto offsetMinutes = digitsAt(zone, 4, 2);
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':' && offsetHours &&
         *offsetHours <= 23 && offsetMinutes && *offsetMinutes <= 59;
}

// Truncated to whole milliseconds before formatting.
std::string internetDateTime(system_clock::time_point time) { return utcDateTimeText(floor<milliseconds>(time)); }

std::optional<Challenge> consumeChallenge(const fs::path& contractDirectory,
                                          const std::optional<std::string>& brokerOrigin) {
  if (!isOwnerOnlyDirectory(contractDirectory)) return std::nullopt;
  // Every call renames to its own random name, so concurrent consumers never share a consumed
  // path.
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  const fs::path armed = contractDirectory / "arm.json";
  const fs::path consumed = contractDirectory / (".arm.json." + uuid + ".consume");
  // rename is atomic, so exactly one consumer takes the armed file. The armed file is gone
  // afterwards, whether or not its challenge proves acceptable.
  if (::rename(armed.c_str(), consumed.c_str()) != 0) return std::nullopt;

  const auto bytes = readConsumed(consumed);
  // Removed before decoding, so no consumed file remains even when the challenge is rejected.
  removeConsumed(consumed);
  if (!bytes) return std::nullopt;
  try {
    auto challenge = decodeJSON<Challenge>(*bytes);
    if (!isAcceptable(challenge, brokerOrigin)) return std::nullopt;
    return challenge;
  } catch (const std::exception&) {
    // Any decoding exception means no challenge.
    return std::nullopt;
  }
}

bool claimActionNonce(std::string_view nonce, const std::optional<fs::path>& applicationSupportDirectory) {
  // Rejected before anything touches the filesystem.
  if (!isActionNonce(nonce) || !applicationSupportDirectory) return false;
  std::error_code ignored;
  fs::create_directories(*applicationSupportDirectory, ignored);
  const fs::path folder = nonceClaimDirectory(*applicationSupportDirectory);
  if (!ensureOwnerOnlyDirectory(folder)) return false;
  const fs::path claim = folder / nonce;
  // O_CREAT with O_EXCL fails when the claim file already exists, so each nonce can be claimed
  // only once in this folder. O_NOFOLLOW refuses a link at that name.
  FileDescriptor file(::open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return false;
  const bool written =
      putAll("consumed", [&file](const char* data, std::size_t size) { return ::write(file.get(), data, size); });
  // Closed here, so that a failed close counts as a failed claim.
  return ::close(file.release()) == 0 && written;
}

// schemaVersion 2, producer, action and dispatchAccepted true are fixed; the other fields come
// from the receipt.
std::string wireForm(const ActionReceipt& receipt) {
  JSON object = JSON::object();
  object["schemaVersion"] = 2;
  object["producer"] = std::string(sourceWord);
  object["appBundleIdentifier"] = receipt.appBundleIdentifier;
  object["appProcessId"] = receipt.appProcessId;
  object["action"] = std::string(actionWord);
  object["nonce"] = receipt.nonce;
  object["baselineCapturedAt"] = receipt.baselineCapturedAt;
  object["actionAt"] = receipt.actionAt;
  object["dispatchCompletedAt"] = receipt.dispatchCompletedAt;
  object["brokerOrigin"] = receipt.brokerOrigin;
  object["dispatchAccepted"] = true;
  object["targetBrowserBundleIdentifier"] = receipt.targetBrowserBundleIdentifier;
  object["targetBrowserProcessId"] = receipt.targetBrowserProcessId;
  object["targetBrowserProcessStartToken"] = receipt.targetBrowserProcessStartToken;
  return writeJSON(object, JSONStyle{.escapeSlash = true}) + "\n";
}

std::optional<UnixAddress> unixAddress(const fs::path& path) {
  const std::string& text = path.native();
  UnixAddress address;
  // The path plus its terminating NUL must fit both socketPathLimit and sun_path; a 103-character
  // path needs 104 bytes.
  if (text.size() + 1 > socketPathLimit || text.size() + 1 > sizeof(address.address.sun_path)) return std::nullopt;
  address.address.sun_family = AF_UNIX;
  std::memcpy(address.address.sun_path, text.c_str(), text.size() + 1);
  // The length covers the fields before sun_path plus the path and its NUL.
  address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
  return address;
}

bool sendAll(std::string_view bytes, int socket) {
  return putAll(bytes,
                [socket](const char* data, std::size_t size) { return ::send(socket, data, size, MSG_NOSIGNAL); });
}

ServingResult serveAuthenticatedReceipt(std::string_view bytes, std::string_view nonce, const fs::path& socketDirectory,
                                        const MonotonicClock& now, std::stop_token stop) {
  if (!ensureOwnerOnlyDirectory(socketDirectory)) return ServingResult::gaveUp;
  const fs::path path = socketPath(socketDirectory, nonce);
  const auto address = unixAddress(path);
  if (!address) return ServingResult::gaveUp;
  struct stat existing {};
  // Anything already at the path, even an old socket, or an lstat error other than ENOENT, gives
  // up rather than replacing it.
  if (::lstat(path.c_str(), &existing) == 0 || errno != ENOENT) return ServingResult::gaveUp;

  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.isOpen()) return ServingResult::gaveUp;
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
    return ServingResult::gaveUp;
  }
  // The file bound here is known by device and inode before anything else can fail, so that it is
  // never left behind and never confused with one that took its place.
  struct stat bound {};
  if (::lstat(path.c_str(), &bound) != 0) return ServingResult::gaveUp;
  const auto removeBound = [&] {
    struct stat current {};
    if (::lstat(path.c_str(), &current) == 0 && current.st_dev == bound.st_dev && current.st_ino == bound.st_ino) {
      ::unlink(path.c_str());
    }
  };

  ServingResult result = ServingResult::gaveUp;
  // chmod to 0600 comes before listen, so only the owner can connect once connections are taken.
  // From here on the result is expired unless a client arrives.
  if (::chmod(path.c_str(), 0600) == 0 && ::listen(listener.get(), listenBacklog) == 0) {
    result = ServingResult::expired;
    if (waitForClient(listener.get(), now, stop)) {
      FileDescriptor client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.isOpen()) {
        // At most one connection is accepted, so the receipt is handed out once per serving call.
        sendAll(bytes, client.get());
        result = ServingResult::served;
      }
    }
  }
  // Runs on every path after a successful bind, including a failed chmod or listen.
  removeBound();
  return result;
}

void startServingThread(ServingJob job) { servingThreads().start(std::move(job)); }

// Blocks until every serving thread returns. Each one sees the stop within one wait slice.
void stopServing() { servingThreads().stopAll(); }

}  // namespace orv::BrowserHandoffQAReceipt
