#pragma once

#include "app/design/ScreenScaffold.h"

#include <string_view>

namespace orv {

namespace AdvancedScreenText {
inline constexpr std::string_view title = "Advanced";
// The mark of a screen still to come.
inline constexpr std::string_view symbol = "hourglass";
}  // namespace AdvancedScreenText

// The Advanced destination of the main window. Its sections are not built yet: it stands in with its
// frame and its title, named as the screen.
class AdvancedScreen final : public ScreenScaffold {
  Q_OBJECT
 public:
  static constexpr qreal kMaxWidth = 880;

  explicit AdvancedScreen(QWidget* parent = nullptr);
};

}  // namespace orv
