#pragma once

#include "platform/URLOpener.h"

#include <QUrl>

#include <filesystem>
#include <vector>

namespace orv::test {

// Keeps every address and folder it is asked to open instead of opening it.
class RecordingURLOpener final : public URLOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url); }
  void openFolder(const std::filesystem::path& folder) override { openedFolders.push_back(folder); }

  std::vector<QUrl> opened;
  std::vector<std::filesystem::path> openedFolders;
};

}  // namespace orv::test
