#pragma once

#include "platform/Clipboard.h"

#include <QList>
#include <QStringList>

namespace orv::test {

// Keeps every text put on the clipboard, oldest first, and whether each was marked sensitive.
class RecordingClipboard final : public Clipboard {
 public:
  void replaceText(const QString& text, bool sensitive = false) override {
    texts.append(text);
    sensitiveFlags.append(sensitive);
  }

  QStringList texts;
  QList<bool> sensitiveFlags;
};

}  // namespace orv::test
