#pragma once

#include "app/broker/AgentKeyRecords.h"
#include "app/model/FormFields.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// The model's face for agent keys: the list, the create card, the created key's setup profile and
// revocation. The one-time key itself never shows here: a view learns only that one is held.
class AgentKeysFace : public CreateCardFields, public SetupProfileFields {
 public:
  Observable<std::vector<MasterKeySummary>> masterKeys{*this, "masterKeys", {}};
  Observable<bool> isCreatingMasterKey{*this, "isCreatingMasterKey", false};
  Observable<std::string> createdMasterKeyRecordID{*this, "createdMasterKeyRecordID", ""};
  Observable<bool> createdMasterKeyProfileVerified{*this, "createdMasterKeyProfileVerified", false};

  // --- Commands.
  // Creates an agent key from the form, stores it under the setup profile of the agent the broker
  // recorded, checks the store holds it, then refreshes. A second call while one runs changes nothing.
  virtual QCoro::Task<void> createMasterKey() = 0;
  // Saves the one-time key under the trimmed `createdMasterKeyProfile` and checks it.
  virtual QCoro::Task<void> storeCreatedMasterKeyProfile() = 0;
  // Whether the store holds a key for the trimmed `createdMasterKeyProfile`; false on every failure.
  virtual QCoro::Task<bool> verifyCreatedMasterKeyProfile() = 0;
  // Puts the one-time key on the clipboard, marked as a secret; does nothing without one.
  virtual void copyCreatedMasterKey() = 0;
  // Forgets the one-time key; the stored profile, its name and the verified flag stay.
  virtual void clearCreatedMasterKey() = 0;
  // The form operations change only the form, the setup profile name and the status line; nothing
  // is sent. Fills the form for one agent and names its setup profile; the allowed apps and access stay.
  virtual void applyAgentPreset(const std::string& id, const std::string& name) = 0;
  // Grants the key every connected app; "Connect an app first" when there is none.
  virtual void useSuggestedConnectorsForMasterKey() = 0;
  // Loads an existing key into the form as the template of its replacement; revokes nothing.
  virtual void useAgentKeyAsReplacementTemplate(const MasterKeySummary& key) = 0;
  // Revokes one agent key at the broker, then refreshes.
  virtual QCoro::Task<void> revoke(MasterKeySummary key) = 0;

  // --- Accessors, computed afresh on every read.
  // A one-time key is held (not yet stored and verified, nor cleared).
  virtual bool createdMasterKeyHeld() const = 0;
  // The typed connector ids: split at ",", trimmed, empty ones dropped; order and repeats kept.
  virtual std::vector<std::string> requestedMasterKeyConnectorIDs() const = 0;
  // The connected connector ids, each once, in code-point order, joined with ",".
  virtual std::string suggestedMasterKeyConnectorIDs() const = 0;
  // The requested ids that have no connected account, in requested order.
  virtual std::vector<std::string> unconnectedMasterKeyConnectorIDs() const = 0;
  // True exactly when `masterKeyCreateBlocker()` is empty.
  virtual bool canCreateMasterKey() const = 0;
  // Why a key may not be created now; empty when nothing blocks.
  virtual std::string masterKeyCreateBlocker() const = 0;
  // The agent keys whose status is exactly "active", in list order.
  virtual std::vector<MasterKeySummary> activeMasterKeys() const = 0;
  virtual int64_t activeMasterKeysCount() const = 0;

 protected:
  ~AgentKeysFace() = default;
};

}  // namespace orv
