#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/root/VaultScreenMode.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace GenericDashboardFallbackText {
inline constexpr std::string_view symbol = "wifi.exclamationmark";
inline constexpr std::string_view title = "Couldn't load the dashboard";
inline constexpr std::string_view message =
    "The local Orvane service is running, but its dashboard didn't load. Try again, or open it in your browser.";
inline constexpr std::string_view tryAgain = "Try again";
inline constexpr std::string_view tryAgainSymbol = "arrow.clockwise";
inline constexpr std::string_view tryAgainHelp = "Reload the embedded dashboard";
inline constexpr std::string_view openInBrowser = "Open in browser";
inline constexpr std::string_view openInBrowserSymbol = "safari";
inline constexpr std::string_view openInBrowserHelp = "Open the local service dashboard in your default browser";
}  // namespace GenericDashboardFallbackText

// Which native screen stands in for a dashboard that cannot be shown.
enum class WebViewFallbackChoice { vaultSecurity, operatorUnlock, generic };

// The model's values the choice reads.
struct WebViewFallbackInputs {
  // The health answer's vault word, when it sent one.
  std::optional<std::string> healthVault = std::nullopt;
  std::string vaultStatus{};
  bool serviceHealthyAndVerified = false;
  bool operatorEnabled = false;
  bool operatorUnlocked = false;

  static WebViewFallbackInputs read(ModelFaces<const ServiceFace, const VaultSessionFace> model);
};

struct WebViewFallbackState {
  WebViewFallbackChoice choice = WebViewFallbackChoice::generic;
  // Set exactly when the choice is the vault security screen.
  std::optional<NativeVaultSecurityFallbackMode> vaultMode = std::nullopt;

  friend bool operator==(const WebViewFallbackState&, const WebViewFallbackState&) = default;

  static WebViewFallbackState make(const WebViewFallbackInputs& inputs);

  // Each showing refreshes the model once, unless the service is ready and operator protection is on.
  static bool refreshesWhenShown(const WebViewFallbackInputs& inputs);
};

}  // namespace orv
