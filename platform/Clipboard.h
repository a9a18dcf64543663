#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace orv {

// The user's general clipboard. Only plain text is ever put on it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Clears whatever the clipboard held and puts `text` on it as plain text. `sensitive` text (a
  // secret key) is marked so that clipboard managers keep it out of their history.
  virtual void replaceText(const QString& text, bool sensitive = false) = 0;
  // The plain text the clipboard holds now; nothing when it holds none.
  virtual std::optional<QString> readText() const = 0;
};

// The desktop's clipboard. Without a graphical application object there is none, and the result
// ignores every request.
std::unique_ptr<Clipboard> makeSystemClipboard();

}  // namespace orv
