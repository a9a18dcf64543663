#pragma once

#include "app/broker/ConnectorRecords.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ConnectionsFace;
class ServiceFace;

namespace PostureSectionText {
inline constexpr std::string_view title = "Local posture";
inline constexpr std::string_view symbol = "lock.laptopcomputer";
inline constexpr std::string_view on = "On";
inline constexpr std::string_view off = "Off";
inline constexpr std::string_view brokerLabel = "Broker";
inline constexpr std::string_view thisMacOnly = "This Mac only";
inline constexpr std::string_view pending = "Pending";
inline constexpr std::string_view reachableLabel = "Reachable";
inline constexpr std::string_view connectorsLabel = "Connectors";
inline constexpr std::string_view accountsLabel = "Accounts";
inline constexpr std::string_view openDashboard = "Open local dashboard";
inline constexpr std::string_view openDashboardSymbol = "safari";
inline constexpr std::string_view openLogs = "Open logs";
inline constexpr std::string_view openLogsSymbol = "doc.text.magnifyingglass";
inline constexpr std::string_view turnOff = "Turn off service";
inline constexpr std::string_view turnOffSymbol = "stop.circle";
inline constexpr std::string_view copyDebugInfo = "Copy debug info";
inline constexpr std::string_view copyDebugInfoSymbol = "doc.on.doc";
// "Service: <root> · <build>", spoken "Service root <root>, <build>".
inline constexpr std::string_view serviceLinePrefix = "Service: ";
inline constexpr std::string_view serviceLabelPrefix = "Service root ";
}  // namespace PostureSectionText

// One small figure of the posture row.
struct PostureTile {
  std::string value{};
  std::string label{};
  QColor tint{};

  friend bool operator==(const PostureTile&, const PostureTile&) = default;
};

// The posture section: the four figures, whether the service may be turned off, and the service line.
struct PostureSectionState {
  struct Inputs {
    bool serviceHealthyAndVerified = false;
    bool loopbackOnly = false;
    int64_t connectorCount = 0;
    std::vector<ConnectionSummary> connections{};
    std::string serviceRootDisplay{};
    std::string serviceBuildSummary{};

    static Inputs read(const ServiceFace& service, const ConnectionsFace& connections);
  };

  // Broker, Reachable, Connectors, Accounts.
  std::array<PostureTile, 4> tiles{};
  // Only while the service is ready: health and identity both.
  bool turnOffEnabled = false;
  std::string serviceLine{};
  std::string serviceLineLabel{};

  friend bool operator==(const PostureSectionState&, const PostureSectionState&) = default;

  static PostureSectionState make(const Inputs& inputs);
  // "Service: <root> · <build>", also the keychain trust section's service line.
  static std::string serviceLineOf(std::string_view root, std::string_view build);
};

}  // namespace orv
