#pragma once

#include <QString>

#include <memory>

namespace orv {

// The user's general clipboard. Only plain text is ever put on it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Clears whatever the clipboard held and puts `text` on it as plain text.
  virtual void replaceText(const QString& text) = 0;
};

// The desktop's clipboard. Without a graphical application object there is none, and the result
// ignores every request.
std::unique_ptr<Clipboard> makeSystemClipboard();

}  // namespace orv
