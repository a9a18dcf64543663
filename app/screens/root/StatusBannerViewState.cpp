/*
 * Derives how a banner is drawn from its kind and message: the shown and the spoken texts both go
 * through displayLine, and the kind picks the symbol and one colour used for both the icon and the
 * tint.
 */
#include "app/screens/root/StatusBannerViewState.h"

#include "app/design/BrandPalette.h"
#include "support/Text.h"

namespace orv {

std::string StatusBannerViewState::accessibilityLabelFor(const StatusBanner& banner) {
  return (banner.kind == StatusBanner::Kind::error ? "Error: " : "Status: ") + displayLine(banner.message);
}

StatusBannerViewState StatusBannerViewState::make(const StatusBanner& banner) {
  // The model's message stays whole (its words are matched elsewhere); the card shows one short line of it.
  StatusBannerViewState state{.message = displayLine(banner.message),
                              .accessibilityLabel = accessibilityLabelFor(banner)};
  // Working sets no symbol, which the view draws as a spinner; info and working share one colour,
  // so only the icon tells them apart.
  switch (banner.kind) {
    case StatusBanner::Kind::info:
      state.symbol = std::string(StatusBannerText::infoSymbol);
      state.iconColor = BrandPalette::pewterLight;
      state.tint = BrandPalette::pewterLight;
      break;
    case StatusBanner::Kind::working:
      state.iconColor = BrandPalette::pewterLight;
      state.tint = BrandPalette::pewterLight;
      break;
    case StatusBanner::Kind::success:
      state.symbol = std::string(StatusBannerText::successSymbol);
      state.iconColor = BrandPalette::success;
      state.tint = BrandPalette::success;
      break;
    case StatusBanner::Kind::error:
      state.symbol = std::string(StatusBannerText::errorSymbol);
      state.iconColor = BrandPalette::danger;
      state.tint = BrandPalette::danger;
      break;
  }
  return state;
}

}  // namespace orv
