/*
 * One constant table, kRows, drives every settings section. Each row pairs an enum value with its
 * raw value, tab title, symbol, subtitle and a factory that builds its pane. The accessors find a
 * section's row with a linear search. allCases keeps the table order, and fromRawValue and
 * initialSelection map strings back to sections. makePane dispatches to the row's factory, which
 * hands each pane only the model face and services it takes.
 */
#include "app/screens/settings/SettingsSection.h"

#include "app/screens/settings/AgentsSettingsPane.h"
#include "app/screens/settings/GeneralSettingsPane.h"
#include "app/screens/settings/ProvidersSettingsPane.h"
#include "app/screens/settings/RecoverySettingsPane.h"
#include "app/screens/settings/SecuritySettingsPane.h"
#include "app/screens/settings/SupportSettingsPane.h"
#include "app/screens/settings/UpdatesSettingsPane.h"
#include "support/Text.h"

#include <algorithm>
#include <iterator>

namespace orv {

namespace {

// A plain function pointer, so the captureless lambdas in kRows convert to it and the table can be
// constexpr.
struct Row {
  SettingsSection::Value value;
  std::string_view rawValue;
  std::string_view title;
  std::string_view symbol;
  std::string_view subtitle;
  SettingsPaneForm* (*makePane)(SettingsFaces model, const SettingsServices& services);
};

// The sections in tab order. Updates and Support read nothing of the model.
constexpr Row kRows[] = {
    {SettingsSection::general, "general", "General", "gearshape", "Local broker and app identity.",
     [](SettingsFaces model, const SettingsServices& services) -> SettingsPaneForm* {
       return new GeneralSettingsPane(model, services.preferences, services.appMetadata);
     }},
    {SettingsSection::security, "security", "Security & Secrets", "lock.shield",
     "Where credentials live and what Orvane never logs.",
     [](SettingsFaces model, const SettingsServices& services) -> SettingsPaneForm* {
       // The Security pane gets just the vault face and the URL opener.
       return new SecuritySettingsPane(model.vaultFace(), services.urlOpener);
     }},
    {SettingsSection::agents, "agents", "Agents & Access", "key", "Understand what agent keys can access.",
     [](SettingsFaces model, const SettingsServices&) -> SettingsPaneForm* {
       return new AgentsSettingsPane(model.keysFace());
     }},
    {SettingsSection::providers, "providers", "Providers", "app.connected.to.app.below.fill",
     "Connector custody and health expectations.",
     [](SettingsFaces model, const SettingsServices&) -> SettingsPaneForm* {
       return new ProvidersSettingsPane(model.connectionsFace());
     }},
    {SettingsSection::updates, "updates", "Updates", "arrow.triangle.2.circlepath",
     "Automatic signed updates \u2014 nothing installs without your approval.",
     [](SettingsFaces, const SettingsServices& services) -> SettingsPaneForm* {
       // Updates ignores the model, as the unnamed first parameter shows; it is built from
       // services alone.
       return new UpdatesSettingsPane(services.updater, services.appMetadata, services.preferences, services.urlOpener);
     }},
    {SettingsSection::recovery, "recovery", "Recovery", "wrench.and.screwdriver.fill",
     "Install, repair, reset, and recovery guidance.",
     [](SettingsFaces model, const SettingsServices& services) -> SettingsPaneForm* {
       return new RecoverySettingsPane(model, services.appMetadata, services.homeDirectory, services.urlOpener);
     }},
    {SettingsSection::support, "support", "Support", "lifepreserver", "Safe support and diagnostics rules.",
     [](SettingsFaces, const SettingsServices& services) -> SettingsPaneForm* {
       return new SupportSettingsPane(services.urlOpener);
     }},
};

// Every Value needs a row in kRows, because the result of find_if is dereferenced directly.
const Row& row(SettingsSection section) {
  const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                  [section](const Row& row) { return row.value == SettingsSection::Value(section); });
  return *found;
}

}  // namespace

const std::vector<SettingsSection>& SettingsSection::allCases() {
  // A function-local static, built once on the first call, with its order taken from kRows.
  static const std::vector<SettingsSection> all = [] {
    std::vector<SettingsSection> sections;
    for (const Row& row : kRows) sections.emplace_back(row.value);
    return sections;
  }();
  return all;
}

std::optional<SettingsSection> SettingsSection::fromRawValue(std::string_view rawValue) {
  // A linear, exact, case-sensitive scan, so "Security" does not match "security".
  for (const SettingsSection section : allCases()) {
    if (section.rawValue() == rawValue) return section;
  }
  return std::nullopt;
}

SettingsSection SettingsSection::initialSelection(const EnvironmentMap& environment) {
  const std::optional<std::string> requested = environmentValue(environment, initialSectionVariable);
  if (!requested) return general;
  // Example: a value that trimming and lower-casing turn into "security" picks Security. An unset
  // variable, or one that matches no raw value such as "vault", falls back to General.
  return fromRawValue(lowercased(trimmed(*requested))).value_or(general);
}

std::string_view SettingsSection::rawValue() const { return row(*this).rawValue; }
std::string_view SettingsSection::title() const { return row(*this).title; }
std::string_view SettingsSection::symbol() const { return row(*this).symbol; }
std::string_view SettingsSection::subtitle() const { return row(*this).subtitle; }

// The pane type is chosen by the table row, not by a switch on the enum.
SettingsPaneForm* SettingsSection::makePane(SettingsFaces model, const SettingsServices& services) const {
  return row(*this).makePane(model, services);
}

}  // namespace orv
