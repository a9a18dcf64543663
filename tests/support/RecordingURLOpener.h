#pragma once

#include "platform/URLOpener.h"

#include <QUrl>

#include <vector>

namespace orv::test {

// Keeps every address it is asked to open instead of opening it.
class RecordingURLOpener final : public URLOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url); }

  std::vector<QUrl> opened;
};

}  // namespace orv::test
