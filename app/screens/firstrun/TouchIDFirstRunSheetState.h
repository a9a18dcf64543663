#pragma once

#include "core/VaultUnlockMethod.h"

#include <string>
#include <string_view>

namespace orv {

class VaultSessionFace;

namespace TouchIDFirstRunSheetText {
inline constexpr std::string_view biometricsExplanation =
    "Unlock the vault with Touch ID \u2014 or your Mac password \u2014 each time you open Orvane. Your keys stay "
    "encrypted on this Mac.";
inline constexpr std::string_view passwordExplanation =
    "Unlock the vault with your Mac login password each time you open Orvane. Your keys stay encrypted on this "
    "Mac.";
inline constexpr std::string_view notNow = "Not now";
inline constexpr std::string_view enable = "Enable";
}  // namespace TouchIDFirstRunSheetText

// What the first-run unlock offer shows for the method this computer offers now, and whether its
// "Enable" is running.
struct TouchIDFirstRunSheetState {
  std::string symbol;
  std::string title;
  std::string explanation;
  // "Enable" shows the spinner in place of its label and is disabled; "Not now" stays enabled.
  bool enabling = false;
  // The model still raises the offer; the sheet closes itself once it does not.
  bool offered = true;

  friend bool operator==(const TouchIDFirstRunSheetState&, const TouchIDFirstRunSheetState&) = default;

  struct Inputs {
    // Asked afresh each time: the computer's owner check can change while the offer shows.
    VaultUnlockMethod method = VaultUnlockMethod::unavailable;
    bool offered = false;

    static Inputs read(const VaultSessionFace& model);
  };

  static TouchIDFirstRunSheetState make(VaultUnlockMethod method, bool isEnabling);
  static TouchIDFirstRunSheetState make(const Inputs& inputs, bool isEnabling);
  static std::string_view explanationText(VaultUnlockMethod method);
};

}  // namespace orv
