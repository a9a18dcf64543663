/*
 * Maps each settings section to its raw value, title, symbol and subtitle through one table
 * indexed by the section's value, and picks the first section to show from the environment,
 * falling back to General.
 */
#include "app/shell/SettingsSection.h"

#include "support/Text.h"

namespace orv {

namespace {

struct Facts {
  std::string_view rawValue;
  std::string_view title;
  std::string_view symbol;
  std::string_view subtitle;
};

const Facts& facts(SettingsSection section) {
  static const std::array<Facts, 7> table = {{
      {"general", "General", "gearshape", "Local broker and app identity."},
      {"security", "Security & Secrets", "lock.shield", "Where credentials live and what Orvane never logs."},
      {"agents", "Agents & Access", "key", "Understand what agent keys can access."},
      {"providers", "Providers", "app.connected.to.app.below.fill", "Connector custody and health expectations."},
      {"updates", "Updates", "arrow.triangle.2.circlepath",
       "Automatic signed updates \u2014 nothing installs without your approval."},
      {"recovery", "Recovery", "wrench.and.screwdriver.fill", "Install, repair, reset, and recovery guidance."},
      {"support", "Support", "lifepreserver", "Safe support and diagnostics rules."},
  }};
  // The rows must stay in the order of the section values, because the lookup indexes by that
  // value; at() throws for a value past the seventh row.
  return table.at(static_cast<size_t>(SettingsSection::Value(section)));
}

}  // namespace

const std::array<SettingsSection, 7>& SettingsSection::allCases() {
  static const std::array<SettingsSection, 7> all = {general, security, agents, providers, updates, recovery, support};
  return all;
}

// A linear search over the seven sections; the comparison is exact, so callers normalise the text
// first.
std::optional<SettingsSection> SettingsSection::fromRawValue(std::string_view rawValue) {
  for (const SettingsSection section : allCases()) {
    if (section.rawValue() == rawValue) return section;
  }
  return std::nullopt;
}

SettingsSection SettingsSection::initialSelection(const EnvironmentMap& environment) {
  const std::optional<std::string> requested = environmentValue(environment, initialSectionVariable);
  if (!requested) return general;
  // " Recovery " is trimmed and lowercased to "recovery"; an unknown name such as "billing" falls
  // back to General, just as an unset variable does.
  return fromRawValue(lowercased(trimmed(*requested))).value_or(general);
}

std::string_view SettingsSection::rawValue() const { return facts(*this).rawValue; }
std::string_view SettingsSection::title() const { return facts(*this).title; }
std::string_view SettingsSection::symbol() const { return facts(*this).symbol; }
std::string_view SettingsSection::subtitle() const { return facts(*this).subtitle; }

}  // namespace orv
