#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"

#include <QUuid>

#include <optional>
#include <string>

namespace orv {

// The outcome of one agent-client setup, as the setup row shows it.
struct AgentClientSetupResult {
  QUuid id = QUuid::createUuid();
  std::string message{};
  bool isError = false;
  std::optional<std::string> action{};
  std::optional<std::string> configPath{};
  std::optional<std::string> profile{};
  std::optional<AgentHandoffVerificationReport> verification{};
};

}  // namespace orv
