#pragma once

#include <array>
#include <string_view>

namespace orv::uiqa {

// The twelve countable UI actions of a test run, in the order of the action budget's counters.
enum class MacUiQaAction {
  construct,
  launch,
  terminate,
  close,
  reopen,
  relaunch,
  primaryClick,
  cancelClick,
  returnKey,
  escapeKey,
  dashboardClaim,
  serviceActivation,
};

inline constexpr std::array<MacUiQaAction, 12> allMacUiQaActions{
    MacUiQaAction::construct,    MacUiQaAction::launch,         MacUiQaAction::terminate,
    MacUiQaAction::close,        MacUiQaAction::reopen,         MacUiQaAction::relaunch,
    MacUiQaAction::primaryClick, MacUiQaAction::cancelClick,    MacUiQaAction::returnKey,
    MacUiQaAction::escapeKey,    MacUiQaAction::dashboardClaim, MacUiQaAction::serviceActivation};

// The action as the contract names it in text: the case name exactly ("primaryClick").
constexpr std::string_view actionName(MacUiQaAction action) {
  switch (action) {
    case MacUiQaAction::construct: return "construct";
    case MacUiQaAction::launch: return "launch";
    case MacUiQaAction::terminate: return "terminate";
    case MacUiQaAction::close: return "close";
    case MacUiQaAction::reopen: return "reopen";
    case MacUiQaAction::relaunch: return "relaunch";
    case MacUiQaAction::primaryClick: return "primaryClick";
    case MacUiQaAction::cancelClick: return "cancelClick";
    case MacUiQaAction::returnKey: return "returnKey";
    case MacUiQaAction::escapeKey: return "escapeKey";
    case MacUiQaAction::dashboardClaim: return "dashboardClaim";
    case MacUiQaAction::serviceActivation: return "serviceActivation";
  }
  return {};
}

}  // namespace orv::uiqa
