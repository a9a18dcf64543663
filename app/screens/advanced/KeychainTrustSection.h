#pragma once

#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/advanced/KeychainTrustSectionState.h"
#include "app/screens/common/StateView.h"

class QLabel;

namespace orv {

class ElidedLine;
class OperationButton;
class SettingsText;
class Slot;

// The advanced screen's legacy unlock repair, in place of the local vault section in the legacy keychain
// mode: the last trust report, what to expect from macOS, and the four controls (re-trust the operator
// item, re-check, copy the redacted report, repair every item). Each control starts its model operation
// and forgets it; busy and disabled states follow the model. Named "orv-keychain-trust-section"; its parts
// "orv-keychain-header-slot", "orv-keychain-guidance", "orv-keychain-fix", "-check", "-copy", "-repair",
// "orv-keychain-message", "orv-keychain-service-line".
class KeychainTrustSection : public ORVCard, public StateView<KeychainTrustSectionState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<VaultSessionFace, const ServiceFace>;

  explicit KeychainTrustSection(Faces model, QWidget* parent = nullptr);

 private:
  KeychainTrustSectionState makeState() const override;
  void apply(const KeychainTrustSectionState& state) override;

  Faces model_;
  Slot* header_;
  QLabel* guidance_;
  OperationButton* fix_;
  OperationButton* check_;
  OperationButton* copy_;
  OperationButton* repair_;
  SettingsText* message_;
  ElidedLine* serviceLine_;
};

}  // namespace orv
