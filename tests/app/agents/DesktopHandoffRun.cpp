// Opens the dashboard once through the desktop's own opener, as the application does, in a process of
// its own: the desktop entries a test sets up through the environment are the only ones GIO ever reads
// here, and none of them reaches another test.
//
//   orv-desktop-handoff-run <dashboard URL> <home folder> <socket folder>
//
// Prints one line once the desktop reported how the open went: "opened plainly", or "dispatched
// target=<identifier or none> serving=<receipts handed to serving>". Then serves what it was asked to,
// and once standard input closes, reaps whatever the launch left behind (it takes in the orphans of
// what it started) and exits.

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "platform/URLOpener.h"

#include <QCoreApplication>
#include <QUrl>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace orv;

// The desktop's opener, telling when the dashboard went out: plainly (nothing) or with an outcome.
class WatchedOpener final : public URLOpener {
 public:
  void open(const QUrl& url) override {
    desktop_->open(url);
    done_.set_value(std::nullopt);
  }
  void openReportingTarget(const QUrl& url, std::function<void(const URLOpenOutcome&)> completion) override {
    desktop_->openReportingTarget(url, [this, completion = std::move(completion)](const URLOpenOutcome& outcome) {
      completion(outcome);
      done_.set_value(outcome);
    });
  }
  void openFolder(const std::filesystem::path& folder) override { desktop_->openFolder(folder); }

  std::optional<URLOpenOutcome> wait() { return done_.get_future().get(); }

 private:
  std::shared_ptr<URLOpener> desktop_ = makeDesktopURLOpener();
  std::promise<std::optional<URLOpenOutcome>> done_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  // The launched browser outlives its launcher processes; as their reaper this process can end it cleanly.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  QCoreApplication application(argc, argv);

  std::mutex servingLock;
  std::vector<std::jthread> serving;
  const std::filesystem::path home = argv[2];
  BrowserHandoffQAEnvironment environment{
      .bundleIdentifier = "com.orvane.mac.test",
      .homeDirectory = home,
      .applicationSupportDirectory = home / "support",
      .socketDirectory = argv[3],
      .wallClock = [] { return std::chrono::system_clock::now(); },
      .monotonicClock = [] { return std::chrono::steady_clock::now(); },
      .startServing =
          [&](BrowserHandoffQAReceipt::ServingJob job) {
            const std::lock_guard lock(servingLock);
            serving.emplace_back(std::move(job));
          },
  };

  WatchedOpener opener;
  BrowserHandoffQAReceipt::openDashboard(QUrl(QString::fromUtf8(argv[1])), opener, environment);
  const std::optional<URLOpenOutcome> outcome = opener.wait();
  if (!outcome) {
    std::cout << "opened plainly" << std::endl;
  } else {
    const std::lock_guard lock(servingLock);
    std::cout << "dispatched target=" << (outcome->target ? outcome->target->identifier : "none")
              << " serving=" << serving.size() << std::endl;
  }
  {
    const std::lock_guard lock(servingLock);
    for (std::jthread& job : serving) job.join();
  }

  for (int c; (c = std::getchar()) != EOF;) {
  }
  while (::waitpid(-1, nullptr, 0) > 0) {
  }
  return 0;
}
