#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "app/agents/AgentClientSetupResult.h"
#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/broker/AgentKeyRecords.h"
#include "app/model/AgentProfileName.h"
#include "app/model/ModelFace.h"
#include "core/AgentHandoffConfig.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// The model's face for the agent handoff: copying an agent's setup, verifying it, and connecting
// agent clients.
class HandoffFace : public virtual ModelFace {
 public:
  Observable<std::string> lastAgentSetupCopyProfile{*this, "lastAgentSetupCopyProfile", ""};
  Observable<int64_t> lastAgentSetupCopyByteCount{*this, "lastAgentSetupCopyByteCount", 0};
  Observable<std::optional<AgentHandoffVerificationReport>> lastAgentHandoffVerification{
      *this, "lastAgentHandoffVerification", std::nullopt};
  Observable<int64_t> agentSetupCopySeq{*this, "agentSetupCopySeq", 0};

  // --- Commands.
  // Verifies the key's handoff, then copies its configuration to the clipboard and reads it back.
  virtual QCoro::Task<void> copyAgentHandoffConfig(MasterKeySummary key) = 0;
  // The same for the created key's setup profile, once the store is known to hold it.
  virtual QCoro::Task<void> copyCreatedAgentHandoffConfig() = 0;
  // Runs the handoff checks for the profile (after the profile rule) and publishes the report as
  // `lastAgentHandoffVerification`; with a config path the config-file check runs too.
  virtual QCoro::Task<AgentHandoffVerificationReport> verifyAgentHandoff(
      std::string profile, std::optional<std::string> configPath = std::nullopt) = 0;
  // Verifies the first active key's handoff; nothing without an active key.
  virtual QCoro::Task<std::optional<AgentHandoffVerificationReport>> verifyActiveAgentHandoff() = 0;
  // Has the broker write the client's MCP entry, then verifies the handoff for the profile it bound
  // and refreshes. A client set up by hand gets its fixed answer at once.
  virtual QCoro::Task<AgentClientSetupResult> connectAgentApp(AgentClientDescriptor agentClient) = 0;

  // --- Accessors, computed afresh on every read.
  // The handoff configuration of a setup profile at the current broker URL, lane and state folder;
  // the configuration's own rules replace a value that breaks them.
  virtual AgentHandoffConfig makeAgentHandoffConfig(const std::string& profile) const = 0;
  // The client's paste-in MCP entry for the active setup profile at the current broker URL, with the
  // launcher this installation resolves; never a key.
  virtual std::string agentClientSnippet(const AgentClientDescriptor& agentClient) const = 0;
  // The setup profile of an existing agent key: its agent's profile name after the handoff configuration's
  // profile rule. The key's report, copy flash and running actions go by this name.
  std::string keySetupProfile(const MasterKeySummary& key) const {
    return makeAgentHandoffConfig(AgentProfileName::forAgentID(key.agentId)).profile();
  }
  // The setup profile the overview and the agent-client setup treat as the agent's.
  virtual std::string activeAgentHandoffProfile() const = 0;
  // Everything a handoff needs is in place.
  virtual bool agentHandoffBaseReady() const = 0;
  // The last verification passed for the active profile at the current broker URL.
  virtual bool agentHandoffVerified() const = 0;
  // The last report when it is for the profile (after the profile rule), passed or not.
  virtual std::optional<AgentHandoffVerificationReport> agentHandoffVerification(const std::string& profile) const = 0;

 protected:
  ~HandoffFace() = default;
};

}  // namespace orv
