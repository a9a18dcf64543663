#pragma once

#include "app/broker/ConnectorRecords.h"

#include <QColor>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ConnectionsFace;

namespace ConnectedAccountsText {
inline constexpr std::string_view title = "Connected accounts";
inline constexpr std::string_view symbol = "person.crop.circle.badge.checkmark";
inline constexpr std::string_view health = "Health";
inline constexpr std::string_view healthSymbol = "waveform.path.ecg";
inline constexpr std::string_view healthHelp = "Check this connection's live health";
inline constexpr std::string_view disconnect = "Disconnect";
inline constexpr std::string_view disconnectSymbol = "minus.circle";
inline constexpr std::string_view disconnectHelp = "Disconnect this account from all agents";
inline constexpr std::string_view confirmationTitle = "Disconnect this account?";
inline constexpr std::string_view confirmationCancel = "Cancel";
// "<name> becomes unavailable to all agents. Your other connections are unaffected."
inline constexpr std::string_view confirmationMessageSuffix =
    " becomes unavailable to all agents. Your other connections are unaffected.";
inline constexpr std::string_view healthKey = "health";
inline constexpr std::string_view revokeKeyPrefix = "revokeConnection:";
}  // namespace ConnectedAccountsText

namespace RotateKeyText {
inline constexpr std::string_view title = "Rotate key";
inline constexpr std::string_view symbol = "arrow.triangle.2.circlepath.circle";
inline constexpr std::string_view help =
    "Paste a new key for this account \u2014 all agent keys keep working unchanged";
}  // namespace RotateKeyText

// One linked account of the app and what its buttons may do now.
struct ConnectedAccountRowState {
  // The connection's list identity, "<connectorId>:<accountId>".
  std::string id;
  // The alias, else the account id.
  std::string name;
  // "<accountId> · <status>"
  std::string detail;
  QColor dotTint;
  bool healthEnabled = false;
  bool healthInFlight = false;
  // The rotate button's own rule: usable accounts only.
  bool rotateEnabled = false;
  bool disconnectEnabled = false;
  bool disconnectInFlight = false;
  std::string confirmationMessage;

  friend bool operator==(const ConnectedAccountRowState&, const ConnectedAccountRowState&) = default;

  static ConnectedAccountRowState make(const ConnectionSummary& connection, const std::set<std::string>& running);
  // "revokeConnection:<connectorId>/<accountId>"
  static std::string revokeKey(const ConnectionSummary& connection);
  // Only an account whose status is exactly "connected" can be used, checked or rotated.
  static bool usable(const ConnectionSummary& connection);
};

struct ConnectedAccountsInputs {
  std::vector<ConnectionSummary> connections{};
  std::string connectorId{};
  std::set<std::string> running{};

  static ConnectedAccountsInputs read(const ConnectionsFace& model, std::string connectorId);
};

// Every account of the app as the model lists them, any status, in the model's order.
struct ConnectedAccountsState {
  std::vector<ConnectedAccountRowState> rows;
  // The accounts themselves, row by row, for the rows' actions.
  std::vector<ConnectionSummary> connections;

  // Records compare field by field, exactly.
  friend bool operator==(const ConnectedAccountsState& a, const ConnectedAccountsState& b) {
    return a.rows == b.rows &&
           std::ranges::equal(a.connections, b.connections, {}, &ConnectionSummary::fields, &ConnectionSummary::fields);
  }

  static ConnectedAccountsState make(const std::vector<ConnectionSummary>& connections, std::string_view connectorId,
                                     const std::set<std::string>& running);
  static ConnectedAccountsState make(const ConnectedAccountsInputs& inputs);
};

}  // namespace orv
