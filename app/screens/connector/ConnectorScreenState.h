#pragma once

#include "app/broker/ConnectorRecords.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ConnectionsFace;
class ServiceFace;
class VaultSessionFace;

namespace ConnectorScreenText {
// "Connect <displayName> so your agent can use it through a scoped key.", without a description.
inline constexpr std::string_view descriptionPrefix = "Connect ";
inline constexpr std::string_view descriptionSuffix = " so your agent can use it through a scoped key.";
inline constexpr std::string_view addAnotherTitle = "Add another account";
inline constexpr std::string_view addAnotherSymbol = "plus";
// The symbols of the header's badges, the notices and the health result.
inline constexpr std::string_view healthySymbol = "checkmark.circle.fill";
inline constexpr std::string_view warningSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view labRuntimeSymbol = "hammer.fill";
inline constexpr std::string_view unknownSymbol = "questionmark.circle.fill";
inline constexpr std::string_view sealSymbol = "checkmark.seal.fill";
inline constexpr std::string_view pendingSymbol = "clock.fill";
inline constexpr std::string_view authSymbol = "person.badge.key.fill";
inline constexpr std::string_view needsProofSymbol = "clock.badge.exclamationmark";
inline constexpr std::string_view toolsSymbol = "wrench.and.screwdriver.fill";
inline constexpr std::string_view healthCheckSymbol = "stethoscope";
inline constexpr std::string_view lockedSymbol = "lock.fill";
inline constexpr std::string_view unavailableSymbol = "checkmark.seal";
}  // namespace ConnectorScreenText

// One capsule badge of the header.
struct ConnectorBadgeState {
  std::string title;
  std::string symbol;
  QColor tint;

  friend bool operator==(const ConnectorBadgeState&, const ConnectorBadgeState&) = default;
};

// A notice shown in place of the accounts area.
struct ConnectorNoticeState {
  std::string symbol;
  std::string title;
  std::string message;
  QColor tint;

  friend bool operator==(const ConnectorNoticeState&, const ConnectorNoticeState&) = default;
};

// What the result card of the last health check shows.
struct HealthResultState {
  std::string symbol;
  QColor tint;
  // "<providerId> / <accountId>"
  std::string title;
  // The status, then " · " and the last error code when there is one.
  std::string detail;

  friend bool operator==(const HealthResultState&, const HealthResultState&) = default;

  static HealthResultState make(const ConnectionHealth& health);
};

// The header card of one app: logo, name, description, fact badges and the connected-count badge.
struct ConnectorHeaderState {
  std::string connectorId;
  std::string fallbackSymbol;
  std::string title;
  std::string description;
  std::vector<ConnectorBadgeState> badges;
  // None below one connected account.
  std::optional<ConnectorBadgeState> connectedBadge{};

  friend bool operator==(const ConnectorHeaderState&, const ConnectorHeaderState&) = default;

  static ConnectorHeaderState make(const ConnectorSummary& connector, int64_t connectedCount);
  // The runtime fact: first matching row wins, statuses compared exactly.
  static ConnectorBadgeState runtimeBadge(const ConnectorSummary& connector);
  // A status word made readable: cut at every "_", empty pieces dropped, each word capitalised, joined
  // with one blank.
  static std::string readableStatus(std::string_view status);
};

// The model's values the connector screen reads, and its own view state.
struct ConnectorScreenInputs {
  ConnectorSummary connector;
  bool serviceHealthyAndVerified = false;
  bool operatorEnabled = false;
  bool operatorUnlocked = false;
  int64_t connectedCount = 0;
  std::optional<ConnectionHealth> selectedHealth{};
  bool addingAnother = false;

  // `extraFormCount`: the connected count when the screen's extra form opened, none while it is closed;
  // the form is still open while that count holds and this app's form is the model's open one.
  static ConnectorScreenInputs read(const ConnectorSummary& connector, const ServiceFace& service,
                                    const VaultSessionFace& vault, const ConnectionsFace& connections,
                                    std::optional<int64_t> extraFormCount);
};

// The screen below the header: a notice, or the accounts area with its parts.
struct ConnectorScreenState {
  ConnectorHeaderState header;
  // Set: the notice alone, no accounts area.
  std::optional<ConnectorNoticeState> notice{};
  bool showsAccounts = false;
  bool showsForm = false;
  // The form opened by "Add another account" may be cancelled; the lone form may not.
  bool formCancellable = false;
  bool showsAddAnother = false;
  // Only a result about this app.
  std::optional<HealthResultState> health{};

  friend bool operator==(const ConnectorScreenState&, const ConnectorScreenState&) = default;

  static ConnectorScreenState make(const ConnectorScreenInputs& inputs);
  // The first closed gate's notice; none when the accounts area shows.
  static std::optional<ConnectorNoticeState> gateNotice(const ConnectorScreenInputs& inputs);
};

}  // namespace orv
