#pragma once

#include "core/ORVRuntimeIdentity.h"

#include <QUrl>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

class AppMetadata;
class Preferences;
class ServiceFace;
class SettingsFace;

namespace GeneralSettingsPaneText {
inline constexpr std::string_view followSystemAppearance = "Follow system appearance";
inline constexpr std::string_view followSystemAppearanceHelp = "Track your Mac's Light/Dark setting";
inline constexpr std::string_view appearanceHelp =
    "Orvane follows your Mac's system Light/Dark appearance by default. Turn this off only if you want ORV to stay "
    "dark.";
inline constexpr std::string_view brokerURL = "Broker URL";
inline constexpr std::string_view brokerURLHelp = "Local service URL";
inline constexpr std::string_view brokerRuleStart = "ORV only trusts this app's local loopback broker at ";
inline constexpr std::string_view brokerRuleEnd =
    " or the equivalent localhost address. Remote and tunnel URLs are rejected here.";
}  // namespace GeneralSettingsPaneText

// What the General pane shows: the appearance switch, the broker address and its rule, and the
// application's identity.
struct GeneralSettingsPaneState {
  bool followSystemAppearance = true;
  // The model's address, shown whenever the field is not being edited.
  std::string brokerURL;
  std::string brokerRule;
  std::vector<std::pair<std::string, std::string>> identityRows;

  friend bool operator==(const GeneralSettingsPaneState&, const GeneralSettingsPaneState&) = default;

  struct Inputs {
    // "orvForceDarkAppearance", absent as false.
    bool forceDarkAppearance = false;
    std::string brokerURL;
    std::string identityBrokerURL;
    std::string appName;
    std::string bundleIdentifier;
    std::string versionDisplay;
    std::string buildId;
    std::string sourceShaDisplay;

    static Inputs read(const ServiceFace& service, const SettingsFace& settings, const Preferences& preferences,
                       const AppMetadata& metadata);
  };

  static GeneralSettingsPaneState make(const Inputs& inputs);

  // The address typed into the field when it parses and the loopback rule accepts it for `identity`
  // (http, a loopback name, the identity's broker port, nothing beyond them but a path of "/"); else
  // nothing, and the model keeps its own.
  static std::optional<QUrl> acceptedBrokerURL(const QString& typed, const ORVRuntimeIdentity& identity);
};

}  // namespace orv
