#include "app/agents/BrowserHandoffQAReceipt.h"
#include "support/JSON.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace BrowserHandoffQAReceipt;
using std::chrono::steady_clock;
using std::chrono::system_clock;

constexpr const char* dashboard = "http://localhost:47381/";
constexpr const char* origin = "http://localhost:47381";
const std::string nonceA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string nonceB = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// 2026-03-01T12:00:00.250Z and what follows from it.
system_clock::time_point at(std::chrono::milliseconds sinceNoon) {
  return system_clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1).time_since_epoch() + 12h +
                                  sinceNoon);
}

// A monotonic clock that jumps ahead on every reading, so a 30-second wait ends after a few polls.
MonotonicClock racingClock() {
  auto ticks = std::make_shared<std::atomic<int>>(0);
  return [ticks] { return steady_clock::time_point(std::chrono::seconds(7 * ticks->fetch_add(1))); };
}

QUrl address(const char* text) { return QUrl(QString::fromUtf8(text)); }

std::string navigationFor(const std::string& nonce) {
  return "http://localhost:47381/?orvHandoffNonce=" + nonce +
         "&orvHandoffAction=open-local-dashboard&orvHandoffSource=orvane";
}

JSON validChallenge(const std::string& nonce) {
  return JSON{{"schemaVersion", 1},      {"action", "open-local-dashboard"},
              {"nonce", nonce},          {"baselineCapturedAt", "2026-03-01T12:59:58.125+01:00"},
              {"brokerOrigin", origin},  {"receiptFile", nonce + ".action.json"},
              {"harnessNote", "ignored"}};
}

// Connects to the socket as soon as it exists and reads until the end of the stream.
std::optional<std::string> readReceipt(const fs::path& path, std::chrono::milliseconds wait = 5000ms) {
  const auto address = unixAddress(path);
  if (!address) return std::nullopt;
  const auto deadline = steady_clock::now() + test::realWait(wait);
  while (steady_clock::now() < deadline) {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0) {
      std::string received;
      char buffer[512];
      for (ssize_t got; (got = ::read(client, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(got));
      ::close(client);
      return received;
    }
    ::close(client);
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class QAReceiptTest : public ::testing::Test {
 protected:
  BrowserHandoffQAEnvironment environment() {
    auto wallReadings = std::make_shared<std::atomic<int>>(0);
    return BrowserHandoffQAEnvironment{
        .bundleIdentifier = "com.orvane.mac.test",
        .homeDirectory = home.path(),
        .applicationSupportDirectory = home / "support",
        .socketDirectory = sockets,
        // The action at 12:00:00.250, the dispatch 1.5 s later.
        .wallClock = [wallReadings] { return at(250ms + 1500ms * wallReadings->fetch_add(1)); },
        .monotonicClock = [] { return steady_clock::now(); },
        .startServing = [this](ServingJob job) { serving.emplace_back(std::move(job)); },
    };
  }

  // The contract folder, owner-only, with `content` armed in it.
  void arm(const std::string& content) {
    fs::create_directories(contract);
    fs::permissions(contract, fs::perms::owner_all);
    test::writeFile(contract / "arm.json", content);
  }

  // Opens the dashboard and returns what the opener was handed.
  std::string open(const char* url = dashboard) {
    BrowserHandoffQAReceipt::openDashboard(address(url), opener, environment());
    return opener.opened.empty() ? std::string() : opener.opened.back().toString(QUrl::FullyEncoded).toStdString();
  }

  fs::path claim(const std::string& nonce) const { return nonceClaimDirectory(home / "support") / nonce; }

  test::TemporaryFolder home;
  const fs::path contract = contractDirectory(home.path());
  const fs::path sockets = home / "ipc";
  test::RecordingURLOpener opener;
  // Declared last: joined before the folders go.
  std::vector<std::jthread> serving;
};

// --- Opening without a challenge

TEST_F(QAReceiptTest, AMissingOrUnsafeContractFolderOpensTheURLUnchangedAndLeavesItsFile) {
  const fs::path elsewhere = home / "elsewhere";
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    bool armed;
    std::function<void()> prepare;
  } cases[] = {
      {"no folder", false, [] {}},
      {"a link", true,
       [&] {
         fs::create_directories(elsewhere);
         fs::permissions(elsewhere, fs::perms::owner_all);
         test::writeFile(elsewhere / "arm.json", validChallenge(nonceA).dump());
         fs::create_directories(contract.parent_path());
         fs::create_directory_symlink(elsewhere, contract);
       }},
      {"mode 0750", true,
       [&] {
         arm(validChallenge(nonceA).dump());
         fs::permissions(contract, fs::perms(0750));
       }},
      // Only root can give a folder away.
      {"another user's", root,
       [&] {
         if (!root) return;
         arm(validChallenge(nonceA).dump());
         ASSERT_EQ(::chown(contract.c_str(), 65534, 65534), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(contract, ignored);
    fs::remove_all(elsewhere, ignored);
    c.prepare();
    EXPECT_EQ(open("http://localhost:47381/?tab=keys"), "http://localhost:47381/?tab=keys");
    ASSERT_EQ(fs::exists(contract / "arm.json"), c.armed);
    if (c.armed) {
      EXPECT_EQ(test::readFile(contract / "arm.json"), validChallenge(nonceA).dump());
    }
  }
  EXPECT_FALSE(fs::exists(claim(nonceA)));
}

// --- A valid challenge

TEST_F(QAReceiptTest, AValidChallengeOpensWithItsNonceOnceAndIsClaimed) {
  arm(validChallenge(nonceA).dump());
  EXPECT_EQ(open(), navigationFor(nonceA));
  // The armed file and its consumed copy are gone; the claim stays, owner-only.
  EXPECT_TRUE(entries(contract).empty());
  EXPECT_EQ(test::readFile(claim(nonceA)), "consumed");
  struct stat info {};
  ASSERT_EQ(::lstat(claim(nonceA).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  EXPECT_EQ(open(), dashboard);
  // The recording opener named no application: nothing is served.
  EXPECT_TRUE(serving.empty());
  EXPECT_FALSE(fs::exists(sockets));
}

TEST_F(QAReceiptTest, TheSameNonceArmedTwiceOpensPlainlyTheSecondTime) {
  arm(validChallenge(nonceA).dump());
  EXPECT_EQ(open(), navigationFor(nonceA));
  arm(validChallenge(nonceA).dump());
  EXPECT_EQ(open(), dashboard);
  EXPECT_TRUE(entries(contract).empty());
  EXPECT_EQ(test::readFile(claim(nonceA)), "consumed");
}

TEST_F(QAReceiptTest, InvalidChallengesAreDeletedAndOpenThePlainURL) {
  const std::string padding(maximumChallengeBytes, ' ');
  const struct {
    const char* name;
    std::function<std::string()> content;
  } cases[] = {
      {"schema version 2",
       [] {
         auto c = validChallenge(nonceA);
         c["schemaVersion"] = 2;
         return c.dump();
       }},
      {"schema version \"1\"",
       [] {
         auto c = validChallenge(nonceA);
         c["schemaVersion"] = "1";
         return c.dump();
       }},
      {"another action",
       [] {
         auto c = validChallenge(nonceA);
         c["action"] = "open-settings";
         return c.dump();
       }},
      {"upper-case nonce",
       [] {
         std::string upper = nonceA;
         for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
         auto c = validChallenge(upper);
         return c.dump();
       }},
      {"nonce with a final line feed", [] { return validChallenge(nonceA + "\n").dump(); }},
      {"short nonce", [] { return validChallenge(nonceA.substr(1)).dump(); }},
      {"wrong receipt file",
       [] {
         auto c = validChallenge(nonceA);
         c["receiptFile"] = nonceA + ".json";
         return c.dump();
       }},
      {"time without fractional seconds",
       [] {
         auto c = validChallenge(nonceA);
         c["baselineCapturedAt"] = "2026-03-01T11:59:58Z";
         return c.dump();
       }},
      {"origin on another port",
       [] {
         auto c = validChallenge(nonceA);
         c["brokerOrigin"] = "http://localhost:47382";
         return c.dump();
       }},
      {"missing key",
       [] {
         auto c = validChallenge(nonceA);
         c.erase("receiptFile");
         return c.dump();
       }},
      {"null key",
       [] {
         auto c = validChallenge(nonceA);
         c["brokerOrigin"] = nullptr;
         return c.dump();
       }},
      {"not JSON", [] { return std::string("schemaVersion=1"); }},
      {"0 bytes", [] { return std::string(); }},
      {"8193 bytes",
       [&] {
         const std::string text = validChallenge(nonceA).dump();
         return text + padding.substr(0, maximumChallengeBytes + 1 - text.size());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    arm(c.content());
    EXPECT_EQ(open(), dashboard);
    EXPECT_TRUE(entries(contract).empty());
  }
  EXPECT_FALSE(fs::exists(claim(nonceA)));

  // 8192 bytes is still a challenge.
  const std::string text = validChallenge(nonceA).dump();
  arm(text + padding.substr(0, maximumChallengeBytes - text.size()));
  EXPECT_EQ(open(), navigationFor(nonceA));
}

TEST_F(QAReceiptTest, AnArmedLinkOrPipeIsDeletedWithoutBeingFollowedOrWaitedOn) {
  const fs::path target = home / "challenge.json";
  test::writeFile(target, validChallenge(nonceA).dump());
  arm("placeholder");
  fs::remove(contract / "arm.json");
  fs::create_symlink(target, contract / "arm.json");
  EXPECT_EQ(open(), dashboard);
  EXPECT_TRUE(entries(contract).empty());
  EXPECT_EQ(test::readFile(target), validChallenge(nonceA).dump());

  // A pipe nobody writes to would block an ordinary open for good.
  ASSERT_EQ(::mkfifo((contract / "arm.json").c_str(), 0600), 0);
  EXPECT_EQ(open(), dashboard);
  EXPECT_TRUE(entries(contract).empty());
  EXPECT_FALSE(fs::exists(claim(nonceA)));
}

// --- Claims, origins, navigation and dates

TEST_F(QAReceiptTest, ANonceIsClaimedOnlyOnceAndOnlyInAnOwnerOnlyFolder) {
  const fs::path support = home / "support";
  EXPECT_TRUE(claimActionNonce(nonceA, support));
  EXPECT_FALSE(claimActionNonce(nonceA, support));
  EXPECT_FALSE(claimActionNonce(nonceA + "\n", support));
  EXPECT_FALSE(claimActionNonce(nonceB, std::nullopt));

  fs::permissions(nonceClaimDirectory(support), fs::perms(0755));
  EXPECT_FALSE(claimActionNonce(nonceB, support));
  fs::remove_all(nonceClaimDirectory(support));
  fs::create_directories(home / "other");
  fs::create_directory_symlink(home / "other", nonceClaimDirectory(support));
  EXPECT_FALSE(claimActionNonce(nonceB, support));
  EXPECT_TRUE(fs::is_empty(home / "other"));
}

TEST(BrowserHandoffQAOrigin, OnlyABareHttpLoopbackURLHasAnOrigin) {
  const struct {
    const char* url;
    std::optional<std::string> origin;
  } cases[] = {
      {"http://localhost:47381/", "http://localhost:47381"},
      {"http://LOCALHOST:47381", "http://localhost:47381"},
      {"http://127.0.0.1:80/", "http://127.0.0.1"},
      {"http://127.0.0.1/", "http://127.0.0.1"},
      {"http://[::1]:47381/", "http://[::1]:47381"},
      {"https://localhost:47381/", std::nullopt},
      {"http://localhost:47381/?a=1", std::nullopt},
      {"http://localhost:47381/?", std::nullopt},
      {"http://localhost:47381/#top", std::nullopt},
      {"http://user@localhost:47381/", std::nullopt},
      {"http://user:secret@localhost:47381/", std::nullopt},
      {"http://localhost:47381/x", std::nullopt},
      {"http://127.0.0.2:47381/", std::nullopt},
      {"http://example.com/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizedLoopbackOrigin(address(c.url)), c.origin) << c.url;
}

TEST(BrowserHandoffQANavigation, ThePathBecomesRootAndTheQueryExactlyTheThreeItems) {
  Challenge challenge;
  challenge.nonce = nonceA;
  const auto navigation =
      navigationURL(address("http://[::1]:47381/dashboard/keys?tab=2&orvHandoffNonce=old"), challenge);
  ASSERT_TRUE(navigation);
  EXPECT_EQ(navigation->toString(QUrl::FullyEncoded).toStdString(),
            "http://[::1]:47381/?orvHandoffNonce=" + nonceA +
                "&orvHandoffAction=open-local-dashboard&orvHandoffSource=orvane");
}

TEST(BrowserHandoffQADates, BaselineTimesNeedFractionalSecondsAndARealDate) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"2026-03-01T12:00:00.250Z", true},         {"2026-03-01T12:00:00.1+02:00", true},
      {"2024-02-29T23:59:59.999999-05:30", true}, {"2026-03-01T12:00:00Z", false},
      {"2026-03-01T12:00:00.Z", false},           {"2026-03-01T12:00:00.250", false},
      {"2026-03-01T12:00:00.250Z\n", false},      {"2026-03-01T12:00:00.250+0200", false},
      {"2026-02-29T12:00:00.250Z", false},        {"2026-03-01T24:00:00.250Z", false},
      {"2026-03-01 12:00:00.250Z", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isInternetDateTimeWithFractionalSeconds(c.text), c.accepted) << c.text;

  EXPECT_EQ(internetDateTime(at(250ms)), "2026-03-01T12:00:00.250Z");
  EXPECT_EQ(internetDateTime(system_clock::time_point(-1ms)), "1969-12-31T23:59:59.999Z");
}

// --- The receipt

TEST_F(QAReceiptTest, AClientWithinTheWindowReadsOneReceiptLineAndTheSocketGoes) {
  opener.target = URLOpenTarget{.identifier = "org.example.browser", .processId = 4242, .startTime = at(-3h - 30min)};
  arm(validChallenge(nonceA).dump());
  EXPECT_EQ(open(), navigationFor(nonceA));
  ASSERT_EQ(serving.size(), 1u);

  const fs::path socket = socketPath(sockets, nonceA);
  EXPECT_EQ(socket.filename(), nonceA.substr(0, 32) + ".sock");
  EXPECT_EQ(readReceipt(socket),
            R"({"action":"open-local-dashboard","actionAt":"2026-03-01T12:00:00.250Z",)"
            R"("appBundleIdentifier":"com.orvane.mac.test","appProcessId":)" +
                std::to_string(::getpid()) +
                R"(,"baselineCapturedAt":"2026-03-01T12:59:58.125+01:00","brokerOrigin":"http:\/\/localhost:47381",)"
                R"("dispatchAccepted":true,"dispatchCompletedAt":"2026-03-01T12:00:01.750Z","nonce":")" +
                nonceA +
                R"(","producer":"orvane","schemaVersion":2,"targetBrowserBundleIdentifier":"org.example.browser",)"
                R"("targetBrowserProcessId":4242,"targetBrowserProcessStartToken":"2026-03-01T08:30:00.000Z"})"
                "\n");
  serving.front().join();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
  struct stat info {};
  ASSERT_EQ(::lstat(sockets.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(QAReceiptTest, ATargetWithoutIdentifierOrStartTimeGetsNoReceipt) {
  const struct {
    const std::string& nonce;
    URLOpenTarget target;
  } cases[] = {
      {nonceA, URLOpenTarget{.identifier = "", .processId = 4242, .startTime = at(0ms)}},
      {nonceB, URLOpenTarget{.identifier = "org.example.browser", .processId = 4242, .startTime = std::nullopt}},
  };
  for (const auto& c : cases) {
    opener.target = c.target;
    arm(validChallenge(c.nonce).dump());
    EXPECT_EQ(open(), navigationFor(c.nonce));
  }
  EXPECT_TRUE(serving.empty());
  EXPECT_FALSE(fs::exists(sockets));
}

TEST_F(QAReceiptTest, WithoutAClientTheWindowExpiresAndTheSocketGoes) {
  fs::path socket = socketPath(sockets, nonceA);
  EXPECT_EQ(serveAuthenticatedReceipt("receipt\n", nonceA, sockets, racingClock()), ServingResult::expired);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

TEST_F(QAReceiptTest, TheServerGivesUpOnAnOccupiedPathOrAnUnsafeFolder) {
  const fs::path socket = socketPath(sockets, nonceA);
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"a folder open to others",
       [&] {
         fs::create_directory(sockets);
         fs::permissions(sockets, fs::perms(0755));
       }},
      {"a folder that is a link",
       [&] {
         fs::create_directory(home / "real", home.path());
         fs::create_directory_symlink(home / "real", sockets);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(sockets, ignored);
    fs::remove(sockets, ignored);
    c.prepare();
    EXPECT_EQ(serveAuthenticatedReceipt("receipt\n", nonceA, sockets, racingClock()), ServingResult::gaveUp);
  }
  fs::remove(sockets);
  fs::create_directory(sockets);
  fs::permissions(sockets, fs::perms::owner_all);
  test::writeFile(socket, "stale");
  EXPECT_EQ(serveAuthenticatedReceipt("receipt\n", nonceA, sockets, racingClock()), ServingResult::gaveUp);
  EXPECT_EQ(test::readFile(socket), "stale");
  EXPECT_TRUE(fs::is_empty(home / "real"));
}

TEST_F(QAReceiptTest, ASocketPathMustFitInOneHundredAndFourBytesWithItsZero) {
  // The socket name adds "/", 32 characters and ".sock" to the folder.
  const auto folderFor = [&](std::size_t pathBytes) {
    const std::string base = (home / "p").string() + "/";
    return fs::path(base + std::string(pathBytes - 38 - base.size(), 'd'));
  };
  fs::create_directory(home / "p");
  const fs::path tooLong = folderFor(104);
  ASSERT_EQ(socketPath(tooLong, nonceA).native().size(), 104u);
  EXPECT_EQ(serveAuthenticatedReceipt("receipt\n", nonceA, tooLong, racingClock()), ServingResult::gaveUp);
  EXPECT_TRUE(fs::is_empty(tooLong));

  const fs::path fitting = folderFor(103);
  ServingResult result = ServingResult::gaveUp;
  std::jthread server(
      [&] { result = serveAuthenticatedReceipt("receipt\n", nonceA, fitting, [] { return steady_clock::now(); }); });
  EXPECT_EQ(readReceipt(socketPath(fitting, nonceA)), "receipt\n");
  server.join();
  EXPECT_EQ(result, ServingResult::served);
}

TEST_F(QAReceiptTest, QuittingStopsAServingThreadAtOnce) {
  const fs::path socket = socketPath(sockets, nonceB);
  startServingThread([this](const std::stop_token& stop) {
    serveAuthenticatedReceipt(
        "receipt\n", nonceB, sockets, [] { return steady_clock::now(); }, stop);
  });
  const auto appeared = steady_clock::now() + test::realWait(5000ms);
  while (!fs::exists(fs::symlink_status(socket)) && steady_clock::now() < appeared) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(fs::exists(fs::symlink_status(socket)));

  const auto before = steady_clock::now();
  stopServing();
  EXPECT_LT(steady_clock::now() - before, test::realWait(2000ms));
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// --- Through the desktop's own opener

// The dashboard opened by orv-desktop-handoff-run, in a process of its own whose desktop is `desktop`:
// its XDG folders hold the only desktop entries and defaults GIO sees there, and no session bus is
// reachable (GIO would announce launches on it, or start one).
class DesktopRun {
 public:
  DesktopRun(const fs::path& desktop, const fs::path& home, const fs::path& sockets) {
    fs::create_directories(desktop / "none");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const fs::path& value) {
      environment.insert(QString::fromUtf8(name), QString::fromStdString(value.string()));
    };
    set("XDG_DATA_HOME", desktop / "data");
    set("XDG_CONFIG_HOME", desktop / "config");
    set("XDG_DATA_DIRS", desktop / "none");
    set("XDG_CONFIG_DIRS", desktop / "none");
    set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (desktop / "no-bus").string());
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(ORV_DESKTOP_HANDOFF_RUN),
                   {QString::fromUtf8(dashboard), QString::fromStdString(home.string()),
                    QString::fromStdString(sockets.string())});
  }
  ~DesktopRun() { finish(); }
  DesktopRun(const DesktopRun&) = delete;
  DesktopRun& operator=(const DesktopRun&) = delete;

  qint64 processId() const { return process_.processId(); }

  // The line the run prints once the desktop has reported how the open went.
  std::string report() {
    const auto deadline = steady_clock::now() + test::realWait(20000ms);
    while (!process_.canReadLine() && steady_clock::now() < deadline) process_.waitForReadyRead(100);
    return process_.readLine().trimmed().toStdString();
  }

  // Ends the browser the launch started, lets the run reap it and waits for the run's end; what the run
  // wrote to its standard error.
  std::string finish() {
    if (browser) ::kill(*browser, SIGKILL);
    browser.reset();
    if (process_.state() == QProcess::NotRunning) return {};
    process_.closeWriteChannel();
    if (!process_.waitForFinished(static_cast<int>(test::realWait(20000ms).count()))) {
      process_.kill();
      process_.waitForFinished();
      ADD_FAILURE() << "the desktop run did not end";
    }
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
    return process_.readAllStandardError().toStdString();
  }

  std::optional<pid_t> browser;

 private:
  QProcess process_;
};

class DesktopHandoffTest : public QAReceiptTest {
 protected:
  // A browser stand-in run by `interpreter` as the desktop entry "orv-test-browser": it keeps the
  // address it was given and its process id, then idles a while, ending by itself.
  void installBrowser(const std::string& interpreter, bool isDefault) {
    std::error_code ignored;
    fs::remove_all(desktop, ignored);
    const fs::path script = desktop / "browser";
    test::writeFile(script, "#!" + interpreter + "\nprintf '%s' \"$1\" > '" + (desktop / "address").string() +
                                "'\necho $$ > '" + (desktop / "pid.part").string() + "'\nmv '" +
                                (desktop / "pid.part").string() + "' '" + (desktop / "pid").string() +
                                "'\nexec sleep 30\n");
    fs::permissions(script, fs::perms::owner_all);
    test::writeFile(desktop / "data/applications/orv-test-browser.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                        " %u\nMimeType=x-scheme-handler/http;\n");
    test::writeFile(desktop / "config/mimeapps.list",
                    isDefault ? "[Default Applications]\nx-scheme-handler/http=orv-test-browser.desktop\n" : "");
  }

  // The process id the browser stand-in wrote, once it has.
  std::optional<pid_t> browserProcessId() const {
    const auto deadline = steady_clock::now() + test::realWait(10000ms);
    while (!fs::exists(desktop / "pid") && steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    if (!fs::exists(desktop / "pid")) return std::nullopt;
    return static_cast<pid_t>(std::stol(test::readFile(desktop / "pid")));
  }

  const fs::path desktop = home / "desktop";
};

TEST_F(DesktopHandoffTest, TheDefaultBrowserTakesTheAddressAndTheReceiptNamesIt) {
  // Start times count in clock ticks since boot: the launch starts no earlier than the tick the test
  // started in.
  const auto testStart = system_clock::now() - std::chrono::milliseconds(1000 / ::sysconf(_SC_CLK_TCK));
  installBrowser("/bin/sh", true);
  arm(validChallenge(nonceA).dump());
  DesktopRun run(desktop, home.path(), sockets);

  const auto receipt = readReceipt(socketPath(sockets, nonceA), 20000ms);
  const auto receivedAt = system_clock::now();
  ASSERT_TRUE(receipt);
  run.browser = browserProcessId();
  ASSERT_TRUE(run.browser);
  EXPECT_EQ(test::readFile(desktop / "address"), navigationFor(nonceA));
  ASSERT_TRUE(receipt->ends_with("\n"));
  const JSON fields = JSON::parse(*receipt);
  EXPECT_EQ(fields.at("targetBrowserBundleIdentifier").get<std::string>(), "orv-test-browser");
  EXPECT_EQ(fields.at("targetBrowserProcessId").get<pid_t>(), *run.browser);
  const auto started = fields.at("targetBrowserProcessStartToken").get<std::string>();
  EXPECT_TRUE(isInternetDateTimeWithFractionalSeconds(started)) << started;
  // All are UTC with milliseconds, so the text orders as the time does.
  EXPECT_GE(started, internetDateTime(testStart));
  EXPECT_LE(started, internetDateTime(receivedAt));
  EXPECT_EQ(fields.at("appProcessId").get<qint64>(), run.processId());
  EXPECT_EQ(fields.at("nonce").get<std::string>(), nonceA);

  EXPECT_EQ(run.report(), "dispatched target=orv-test-browser serving=1");
  EXPECT_EQ(run.finish(), "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath(sockets, nonceA))));
}

TEST_F(DesktopHandoffTest, WithoutADefaultBrowserOrOneThatCannotStartNothingIsServedOrShown) {
  const struct {
    const char* name;
    const std::string& nonce;
    std::string interpreter;
    bool isDefault;
  } cases[] = {
      {"no default handler", nonceA, "/bin/sh", false},
      {"an Exec that cannot start", nonceB, (home / "missing-interpreter").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    installBrowser(c.interpreter, c.isDefault);
    arm(validChallenge(c.nonce).dump());
    DesktopRun run(desktop, home.path(), sockets);
    // Not opened plainly either: the challenge led to the desktop, which named no browser.
    EXPECT_EQ(run.report(), "dispatched target=none serving=0");
    EXPECT_EQ(run.finish(), "");
    EXPECT_TRUE(entries(contract).empty());
    EXPECT_TRUE(fs::exists(claim(c.nonce)));
    EXPECT_FALSE(fs::exists(sockets));
    EXPECT_FALSE(fs::exists(desktop / "address"));
  }
}

}  // namespace
}  // namespace orv
