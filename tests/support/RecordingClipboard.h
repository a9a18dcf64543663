#pragma once

#include "platform/Clipboard.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace orv::test {

// Keeps every text put on the clipboard, oldest first, and whether each was marked sensitive. Reads
// give back the last text put on it, unless `readBack` says what another program left there
// (nothing: an empty clipboard).
class RecordingClipboard final : public Clipboard {
 public:
  void replaceText(const QString& text, bool sensitive = false) override {
    texts.append(text);
    sensitiveFlags.append(sensitive);
  }
  std::optional<QString> readText() const override {
    if (readBack) return *readBack;
    if (texts.isEmpty()) return std::nullopt;
    return texts.last();
  }

  QStringList texts;
  QList<bool> sensitiveFlags;
  std::optional<std::optional<QString>> readBack;
};

}  // namespace orv::test
