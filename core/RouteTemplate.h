#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orv {

// A ready-made proxy route that prefills the proxy profile form: connector, origin, path, allowed
// methods and where the credential goes, with a title, intent and risk for the picker.
struct RouteTemplate {
  std::string id;
  std::string connectorId;
  std::string title;
  std::string intent;
  std::string risk;
  std::string origin;
  std::string path;
  std::string methods;
  std::string placement;

  bool isCustom() const { return connectorId == "custom"; }

  friend bool operator==(const RouteTemplate&, const RouteTemplate&) = default;

  // The fixed catalogue in picker order; the free-form template comes last.
  static const std::vector<RouteTemplate>& catalog();
};

}  // namespace orv

template <>
struct std::hash<orv::RouteTemplate> {
  size_t operator()(const orv::RouteTemplate& route) const noexcept;
};
