/*
 * Holds the fixed texts and symbol names of the agent handoff card: its title, the saved and
 * unsaved badges with matching guidance, and the labels, symbols and help of the save, verify,
 * copy and more-options controls. Most labels come paired with a symbol name. Verify and copy each
 * have a second label with a filled symbol (Verified, Copied), and copy has two help texts.
 */
#pragma once

#include <string_view>

namespace orv {

// The texts of the agent handoff's buttons and card, shared by the key's handoff card and the overview's.
namespace CreatedKeyHandoffText {
inline constexpr std::string_view title = "Finish the handoff";
inline constexpr std::string_view symbol = "person.crop.circle.badge.key";
// Two badges, each with its own symbol: one for a key saved in the vault and one for a key not yet
// saved.
inline constexpr std::string_view savedBadge = "Saved in Vault";
inline constexpr std::string_view savedBadgeSymbol = "checkmark.seal.fill";
inline constexpr std::string_view unsavedBadge = "Not saved yet";
inline constexpr std::string_view unsavedBadgeSymbol = "key.slash";
// The unsaved guidance asks for saving first; the saved one moves on to copying the setup into the
// agent.
inline constexpr std::string_view unsavedGuidance =
    "Save the one-time key into the local vault, then give your agent the setup profile (not the key).";
inline constexpr std::string_view savedGuidance =
    "Setup profile is saved. Copy the agent setup and paste it into your agent.";
inline constexpr std::string_view verifyHint =
    "Run Verify setup after saving or copying to prove the wrapper and broker accept this profile.";
inline constexpr std::string_view verifyHintSymbol = "checkmark.seal";
inline constexpr std::string_view setupTextTitle = "Show setup text (select and copy by hand if needed)";
inline constexpr std::string_view profilePlaceholder = "Profile name";
inline constexpr std::string_view save = "Save profile";
inline constexpr std::string_view saveSymbol = "key.horizontal.fill";
inline constexpr std::string_view saveHelp = "Save the one-time key into the local vault as a reusable setup profile";
inline constexpr std::string_view verify = "Verify setup";
inline constexpr std::string_view verifySymbol = "checkmark.seal";
// The after-press forms of verify and copy, each drawn with a filled symbol instead of the outline
// one.
inline constexpr std::string_view verified = "Verified";
inline constexpr std::string_view verifiedSymbol = "checkmark.seal.fill";
inline constexpr std::string_view verifyHelp =
    "Run a harmless local handoff check: profile file, wrapper, broker health, and wrapper --check";
inline constexpr std::string_view copy = "Copy agent setup";
inline constexpr std::string_view copySymbol = "doc.on.doc.fill";
inline constexpr std::string_view copied = "Copied ✓";
inline constexpr std::string_view copiedSymbol = "checkmark.circle.fill";
// Two help texts for the same copy control, one for when verification passed and one for when it
// did not.
inline constexpr std::string_view copyHelpPassed =
    "Copy the verified agent setup (MCP config) — paste it into your agent. No provider secret is copied.";
inline constexpr std::string_view copyHelpNotPassed =
    "Run Verify setup first; ORV will not copy setup until the wrapper and broker smoke pass.";
// moreAccessibility names the more-options control for assistive technology and moreHelp is its
// tool tip; copyKey and clearKey are the two actions that help text describes.
inline constexpr std::string_view moreSymbol = "ellipsis.circle";
inline constexpr std::string_view moreAccessibility = "More key options";
inline constexpr std::string_view moreHelp = "Copy the one-time key or clear it from view";
inline constexpr std::string_view copyKey = "Copy one-time key";
inline constexpr std::string_view copyKeySymbol = "doc.on.doc";
inline constexpr std::string_view clearKey = "Clear key from view";
inline constexpr std::string_view clearKeySymbol = "eye.slash";
}  // namespace CreatedKeyHandoffText

}  // namespace orv
