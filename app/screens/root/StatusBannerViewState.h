#pragma once

#include "app/model/StatusBanner.h"

#include <QColor>

#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace StatusBannerText {
inline constexpr std::string_view infoSymbol = "info.circle.fill";
inline constexpr std::string_view successSymbol = "checkmark.circle.fill";
inline constexpr std::string_view errorSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view dismissSymbol = "xmark";
inline constexpr std::string_view dismissHelp = "Dismiss";
inline constexpr std::string_view dismissAccessibilityLabel = "Dismiss status message";
}  // namespace StatusBannerText

// How one banner is drawn: its kind's icon (a symbol, or the spinner while something works), the icon's
// colour, the colour of its edge and surface, and what assistive technology reads for the message. The
// message itself is shown exactly as the model wrote it.
struct StatusBannerViewState {
  // None: the spinner.
  std::optional<std::string> symbol = std::nullopt;
  QColor iconColor{};
  QColor tint{};
  std::string message{};
  std::string accessibilityLabel{};

  friend bool operator==(const StatusBannerViewState&, const StatusBannerViewState&) = default;

  static StatusBannerViewState make(const StatusBanner& banner);
  // "Error: " for an error, "Status: " for every other kind, then the message.
  static std::string accessibilityLabelFor(const StatusBanner& banner);
};

}  // namespace orv
