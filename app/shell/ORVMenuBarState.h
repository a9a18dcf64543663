#pragma once

#include <string>

namespace orv {

class ServiceFace;

// What the tray icon and its pop-up say: the model's status line, and the icon's tool tip
// "<app name> — <status line>".
struct ORVMenuBarState {
  std::string status;
  std::string toolTip;

  friend bool operator==(const ORVMenuBarState&, const ORVMenuBarState&) = default;

  struct Inputs {
    std::string appName;
    std::string statusMessage;

    static Inputs read(const ServiceFace& model);
  };

  static ORVMenuBarState make(const Inputs& inputs);
};

}  // namespace orv
