#pragma once

#include "app/broker/ConnectorRecords.h"

#include <QUrl>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ConnectionsFace;

namespace ConnectFormText {
inline constexpr std::string_view apiKeySubtitle =
    "Paste the smallest scoped key you can create. It never leaves this Mac.";
inline constexpr std::string_view apiKeySymbol = "key.fill";
inline constexpr std::string_view localSubtitle = "Local access through policy, approvals, and audit.";
inline constexpr std::string_view localSymbol = "folder.badge.gearshape";
inline constexpr std::string_view pickerAccessibilityLabel = "Authentication method";
inline constexpr std::string_view note = "Stored encrypted on this Mac. Your agent gets a scoped key, never this one.";
inline constexpr std::string_view noteSymbol = "lock.shield.fill";
inline constexpr std::string_view errorSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view accountOptions = "Account label (optional)";
inline constexpr std::string_view accountIdPrompt = "Account id";
inline constexpr std::string_view labelPrompt = "Label";
inline constexpr std::string_view connectTitle = "Connect";
inline constexpr std::string_view connectSymbol = "checkmark.circle.fill";
inline constexpr std::string_view getKey = "Get a key";
inline constexpr std::string_view getKeySymbol = "arrow.up.right.square";
inline constexpr std::string_view cancelTitle = "Cancel";
inline constexpr std::string_view cancelSymbol = "xmark.circle";
inline constexpr std::string_view oauthTitle = "OAuth sign-in isn't available yet for this connector.";
inline constexpr std::string_view oauthSymbol = "clock.badge.exclamationmark";
inline constexpr std::string_view oauthMessage =
    "Use an API-key method when this connector offers one, or choose a proof-backed app from the sidebar.";
inline constexpr std::string_view adapterDefault =
    "This connection works through local policy, approvals, and audit \u2014 there is no raw secret to paste here.";
inline constexpr std::string_view adapterLocal = "Orvane keeps access local and exposes only the tools you grant.";
inline constexpr std::string_view adapterLocalSymbol = "shield.lefthalf.filled";
inline constexpr std::string_view adapterNext =
    "Nothing to paste here \u2014 when you're ready, grant this app to an agent on the Agent Keys screen.";
inline constexpr std::string_view adapterNextSymbol = "arrow.right.circle";
inline constexpr std::string_view connectKey = "connect";
}  // namespace ConnectFormText

// Which body the selected option's type asks for.
enum class ConnectFormBody { apiKey, oauth, adapter };

struct ConnectFormOption {
  std::string id;
  std::string label;

  friend bool operator==(const ConnectFormOption&, const ConnectFormOption&) = default;
};

// The model's form values the connect form reads (never the typed key itself, only whether it is blank).
struct ConnectFormInputs {
  ConnectorSummary connector;
  std::string connectAuthModeID{};
  bool secretBlank = true;
  std::string connectError{};
  bool connecting = false;
  bool cancellable = false;
  std::string accountID{};
  std::string alias{};

  static ConnectFormInputs read(const ConnectionsFace& model, ConnectorSummary connector, bool cancellable);
};

struct ConnectFormState {
  std::string title;
  std::string subtitle;
  std::string symbol;
  // Empty: no picker (fewer than two listed options).
  std::vector<ConnectFormOption> options{};
  // The segment of `connectAuthModeID`; none when no option has that id.
  std::optional<size_t> selectedSegment{};
  ConnectFormBody body = ConnectFormBody::apiKey;
  // The API-key body.
  std::string prompt{};
  std::optional<std::string> instructions{};
  std::string placeholder{};
  std::optional<std::string> error{};
  bool connectEnabled = false;
  bool connectInFlight = false;
  std::string connectHelp{};
  std::optional<QUrl> keyPage{};
  std::string keyPageHelp{};
  // The adapter body.
  std::string adapterDescription{};
  bool cancellable = false;
  std::string cancelHelp;
  // The account fields show the model's values as they are.
  std::string accountID{};
  std::string label{};

  friend bool operator==(const ConnectFormState&, const ConnectFormState&) = default;

  static ConnectFormState make(const ConnectFormInputs& inputs);
  // The option the form works with: the one named by `connectAuthModeID`, else the first.
  static ConnectorAuthOptionSummary selectedOption(const ConnectorSummary& connector,
                                                   const std::string& connectAuthModeID);
  static ConnectFormBody bodyFor(std::string_view type);
  // "API key" for a label that reads "api key" in any case, else the label as it is.
  static std::string keyWord(const std::string& label);
  // The API-key body's line: the instructions, else the setup steps one per line; none when blank.
  static std::optional<std::string> instructionsLine(const ConnectorAuthOptionSummary& option);
  // The adapter body's text: the instructions (even empty), else the setup steps on one line, else the
  // fixed text.
  static std::string adapterDescriptionFor(const ConnectorAuthOptionSummary& option);
  // The provider page where a key for the connector is made, by exact id; none for any other id.
  static std::optional<QUrl> providerKeyURL(std::string_view connectorId);
};

}  // namespace orv
