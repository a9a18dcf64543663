#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class Preferences;

// The opt-in wrapper of a product-analytics client. It stays inert: no client is configured, nothing in
// the application calls it, and every send reads the consent and ends there, so no event is sent,
// queued or stored whatever the consent says.
namespace ORVAnalyticsConfig {
// Stands where an analytics app identifier would go; nothing reads it.
inline constexpr std::string_view appID = "ORV_ANALYTICS_APP_ID_NOT_CONFIGURED";
}  // namespace ORVAnalyticsConfig

// The operator's consent, kept in the user defaults; absent until consent is first given or withdrawn.
class ORVAnalyticsSettings final {
 public:
  static inline const QString key = QStringLiteral("com.orvane.analytics.enabled");

  explicit ORVAnalyticsSettings(std::shared_ptr<Preferences> defaults);

  // On the lane's user defaults, created once.
  static ORVAnalyticsSettings& shared();

  Preferences& defaults() const { return *defaults_; }
  // False while nothing is stored.
  bool isEnabled() const;
  void setEnabled(bool enabled);

 private:
  std::shared_ptr<Preferences> defaults_;
};

class ORVAnalyticsEvent {
 public:
  enum Value { appLaunched, agentKeyCreated, connectorLinked, ahaMomentReached, killSwitchToggled };

  constexpr ORVAnalyticsEvent(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  // Exact, case-sensitive match on the raw values; any other text is no event.
  static std::optional<ORVAnalyticsEvent> fromRawValue(std::string_view raw);
  // "app.launched", "agent_key.created", "connector.linked", "aha_moment.reached", "kill_switch.toggled".
  std::string_view rawValue() const;

  constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)

 private:
  Value value_;
};

class ORVAnalytics final {
 public:
  using Metadata = std::map<std::string, std::string>;

  explicit ORVAnalytics(ORVAnalyticsSettings& settings);

  // On `ORVAnalyticsSettings::shared()`, created once.
  static ORVAnalytics& shared();

  ORVAnalyticsSettings& settings() const { return settings_; }
  bool isInitialized() const { return isInitialized_; }

  // Marks the wrapper initialized once consent is given; configures nothing else. Not thread-safe: one
  // thread at a time calls this and `setConsent`.
  void initialize();
  // Stores the consent; giving it initializes. Withdrawing it leaves the initialized mark as it is.
  void setConsent(bool enabled);

  // Each reads the consent and returns: nothing is sent.
  void send(ORVAnalyticsEvent event, const Metadata& metadata);
  void sendAppLaunched();
  void sendAgentKeyCreated();
  void sendConnectorLinked();
  void sendAhaMomentReached();
  // With "direction" = "enabled" or "disabled".
  void sendKillSwitchToggled(bool enabled);

 private:
  ORVAnalyticsSettings& settings_;
  bool isInitialized_ = false;
};

}  // namespace orv
