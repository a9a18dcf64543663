/*
 * Maps analytics events to and from their dotted raw strings through one table. It keeps the
 * consent flag in a preferences store and provides a shared wrapper whose sends only read that
 * flag. Both shared instances are function-local statics: the first call to either `shared()`
 * builds the settings, and the wrapper holds a reference to them.
 */
#include "app/shell/ORVAnalytics.h"

#include "app/model/AppMetadata.h"
#include "platform/Preferences.h"

#include <array>
#include <utility>

namespace orv {

namespace {

// One table serves both lookups. An enum value without a row maps to an empty string view, and a
// string without a row maps to no event.
constexpr std::array<std::pair<ORVAnalyticsEvent::Value, std::string_view>, 5> kRawValues = {{
    {ORVAnalyticsEvent::appLaunched, "app.launched"},
    {ORVAnalyticsEvent::agentKeyCreated, "agent_key.created"},
    {ORVAnalyticsEvent::connectorLinked, "connector.linked"},
    {ORVAnalyticsEvent::ahaMomentReached, "aha_moment.reached"},
    {ORVAnalyticsEvent::killSwitchToggled, "kill_switch.toggled"},
}};

}  // namespace

ORVAnalyticsSettings::ORVAnalyticsSettings(std::shared_ptr<Preferences> defaults) : defaults_(std::move(defaults)) {}

ORVAnalyticsSettings& ORVAnalyticsSettings::shared() {
  // Built on the first call, on the settings preferences named by the runtime bundle identifier;
  // later calls return the same object.
  static ORVAnalyticsSettings settings(
      makeSettingsPreferences(QString::fromStdString(AppMetadata::runtimeIdentity().bundleIdentifier)));
  return settings;
}

bool ORVAnalyticsSettings::isEnabled() const { return defaults_->boolValue(key); }

void ORVAnalyticsSettings::setEnabled(bool enabled) { defaults_->setValue(key, enabled); }

std::optional<ORVAnalyticsEvent> ORVAnalyticsEvent::fromRawValue(std::string_view raw) {
  for (const auto& [value, text] : kRawValues) {
    // Linear scan over five rows; the first exact match wins.
    if (text == raw) return ORVAnalyticsEvent(value);
  }
  return std::nullopt;
}

std::string_view ORVAnalyticsEvent::rawValue() const {
  for (const auto& [value, text] : kRawValues) {
    if (value == value_) return text;
  }
  return {};
}

ORVAnalytics::ORVAnalytics(ORVAnalyticsSettings& settings) : settings_(settings) {}

ORVAnalytics& ORVAnalytics::shared() {
  static ORVAnalytics analytics(ORVAnalyticsSettings::shared());
  return analytics;
}

void ORVAnalytics::initialize() {
  // Only the change from false to true happens here; a repeat call, or a call without stored
  // consent, leaves the mark untouched.
  if (settings_.isEnabled() && !isInitialized_) isInitialized_ = true;
}

void ORVAnalytics::setConsent(bool enabled) {
  settings_.setEnabled(enabled);
  // The consent is stored first because `initialize` reads it back through the settings;
  // initializing before storing would find no consent.
  if (enabled) initialize();
}

void ORVAnalytics::send(ORVAnalyticsEvent /*event*/, const Metadata& /*metadata*/) {
  // The consent is all that is read: no client is configured, so there is nowhere to send to.
  static_cast<void>(settings_.isEnabled());
}

void ORVAnalytics::sendAppLaunched() { send(ORVAnalyticsEvent::appLaunched, {}); }

void ORVAnalytics::sendAgentKeyCreated() { send(ORVAnalyticsEvent::agentKeyCreated, {}); }

void ORVAnalytics::sendConnectorLinked() { send(ORVAnalyticsEvent::connectorLinked, {}); }

void ORVAnalytics::sendAhaMomentReached() { send(ORVAnalyticsEvent::ahaMomentReached, {}); }

void ORVAnalytics::sendKillSwitchToggled(bool enabled) {
  send(ORVAnalyticsEvent::killSwitchToggled, {{"direction", enabled ? "enabled" : "disabled"}});
}

}  // namespace orv
