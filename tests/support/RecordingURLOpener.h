#pragma once

#include "platform/URLOpener.h"

#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace orv::test {

// Keeps every address and folder it is asked to open instead of opening it. An open that reports
// back says the address was taken, by `target` when one is set.
class RecordingURLOpener final : public URLOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url); }
  void openFolder(const std::filesystem::path& folder) override { openedFolders.push_back(folder); }
  void openReportingTarget(const QUrl& url, std::function<void(const URLOpenOutcome&)> completion) override {
    opened.push_back(url);
    if (completion) completion(URLOpenOutcome{.opened = true, .target = target});
  }

  std::vector<QUrl> opened;
  std::vector<std::filesystem::path> openedFolders;
  std::optional<URLOpenTarget> target;
};

}  // namespace orv::test
