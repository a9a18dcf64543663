#pragma once

#include "app/screens/settings/SettingsServices.h"
#include "support/Environment.h"

#include <optional>
#include <string_view>
#include <vector>

namespace orv {

class SettingsPaneForm;

// The tabs of the settings window, in tab order, each with its raw value, tab title, tab symbol, the
// subtitle under its pane and the pane itself. A new tab is one more row of the table in
// SettingsSection.cpp, and its pane.
class SettingsSection {
 public:
  enum Value { general, security, agents, providers, updates, recovery, support };

  static constexpr std::string_view initialSectionVariable = "ORV_SETTINGS_INITIAL_SECTION";

  constexpr SettingsSection(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  constexpr operator Value() const { return value_; }        // NOLINT(google-explicit-constructor)

  static const std::vector<SettingsSection>& allCases();
  // Exact match on a raw value; anything else gives none.
  static std::optional<SettingsSection> fromRawValue(std::string_view rawValue);
  // The section `ORV_SETTINGS_INITIAL_SECTION` names (trimmed, lower-cased, then a raw value), else
  // General.
  static SettingsSection initialSelection(const EnvironmentMap& environment);

  std::string_view rawValue() const;
  std::string_view title() const;
  std::string_view symbol() const;
  std::string_view subtitle() const;
  // The section's pane over `model`, unparented.
  SettingsPaneForm* makePane(SettingsFaces model, const SettingsServices& services) const;

 private:
  Value value_;
};

}  // namespace orv
