#pragma once

#include "app/design/ScreenScaffold.h"
#include "app/model/ModelFaces.h"
#include "app/screens/advanced/AdvancedScreenState.h"
#include "app/screens/common/StateView.h"

#include <memory>

namespace orv {

class ApprovalsSection;
class PostureSection;
class Slot;
class URLOpener;

// The Advanced destination: the header card, then the approvals, posture, proxy, vault, backup, audit and
// danger-zone sections in that fixed order, whatever the state of the service or the vault. The vault
// section is chosen again at every render, so a change of the operator status or the legacy switch swaps
// the local vault and keychain trust sections in place. Named "orv-advanced-screen"; the header card
// "orv-advanced-header", the vault section's place "orv-advanced-vault-slot".
class AdvancedScreen final : public ScreenScaffold, public StateView<AdvancedScreenState> {
  Q_OBJECT
 public:
  static constexpr qreal kMaxWidth = 880;

  using Faces = ModelFaces<ServiceFace, VaultSessionFace, const ConnectionsFace, ApprovalsFace, const SettingsFace,
                           ProxiesFace, const AgentKeysFace>;

  explicit AdvancedScreen(Faces model, QWidget* parent = nullptr);
  ~AdvancedScreen() override;

  // Where the posture section opens the dashboard and the log folder; the desktop's opener unless replaced.
  void setURLOpener(std::shared_ptr<URLOpener> opener);

  // The vault section now on screen.
  QWidget* vaultSection() const;

 signals:
  // The danger zone asks for the main window's revoke-all confirmation.
  void killSwitchConfirmationRequested();

 private:
  AdvancedScreenState makeState() const override;
  void apply(const AdvancedScreenState& state) override;

  Faces model_;
  PostureSection* posture_;
  Slot* vault_;
};

}  // namespace orv
