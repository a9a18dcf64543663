#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

namespace orv::test {

// Keeps every text put on the clipboard, oldest first.
class RecordingClipboard final : public Clipboard {
 public:
  void replaceText(const QString& text) override { texts.append(text); }

  QStringList texts;
};

}  // namespace orv::test
