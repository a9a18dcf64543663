/*
 * Builds the Advanced screen inside a width-capped scaffold: a header card, then sections that
 * each read their own face of the model. Only the vault section is chosen here. The screen follows
 * the model face. Each render makes a state from the vault face. When the chosen vault section
 * differs from the last render's, the slot's content is replaced with a new local vault or
 * keychain trust section. The danger zone's request is passed on as the screen's own signal.
 */
#include "app/screens/advanced/AdvancedScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/advanced/ApprovalsSection.h"
#include "app/screens/advanced/AuditSection.h"
#include "app/screens/advanced/BackupSection.h"
#include "app/screens/advanced/DangerZoneSection.h"
#include "app/screens/advanced/KeychainTrustSection.h"
#include "app/screens/advanced/LocalVaultSection.h"
#include "app/screens/advanced/PostureSection.h"
#include "app/screens/advanced/ProxySection.h"
#include "app/screens/common/DetailHeaderCard.h"
#include "app/screens/common/Slot.h"

#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace AdvancedScreenText;

namespace {

// The screen's header card: a title2-sized symbol tinted light pewter, centered vertically beside
// the title and the message.
ORVCard* headerCard() {
  auto* symbol =
      new SymbolImage(qtext(AdvancedScreenText::symbol),
                      {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title2), .tint = BrandPalette::pewterLight});
  return detailHeaderCard({.tile = symbol,
                           .title = qtext(title),
                           .message = qtext(message),
                           .name = QStringLiteral("orv-advanced"),
                           .messageName = QStringLiteral("orv-advanced-message"),
                           .textSpacing = 3,
                           .spacing = 14,
                           .tileAlignment = Qt::AlignVCenter,
                           .tint = BrandPalette::pewter});
}

}  // namespace

AdvancedScreen::AdvancedScreen(Faces model, QWidget* parent)
    : ScreenScaffold(kMaxWidth, parent),
      model_(model),
      posture_(new PostureSection(model_)),
      vault_(new Slot(QStringLiteral("orv-advanced-vault-slot"))) {
  setObjectName(QStringLiteral("orv-advanced-screen"));
  setPalette(brandPalette());
  QVBoxLayout* content = contentLayout();
  content->addWidget(headerCard());
  content->addWidget(new ApprovalsSection(model_.approvalsFace()));
  content->addWidget(posture_);
  content->addWidget(new ProxySection(model_));
  content->addWidget(vault_);
  content->addWidget(new BackupSection(model_.vaultFace()));
  content->addWidget(new AuditSection(model_.approvalsFace()));
  auto* dangerZone = new DangerZoneSection(model_.approvalsFace());
  // This is a signal-to-signal connection, so the main window answers the danger zone through the
  // screen's own signal.
  connect(dangerZone, &DangerZoneSection::killSwitchConfirmationRequested, this,
          &AdvancedScreen::killSwitchConfirmationRequested);
  content->addWidget(dangerZone);
  followModel(model_.modelFace(), this);
}

AdvancedScreen::~AdvancedScreen() = default;

// Only the posture section receives the opener; the screen keeps no reference to it.
void AdvancedScreen::setURLOpener(std::shared_ptr<URLOpener> opener) { posture_->setURLOpener(std::move(opener)); }

QWidget* AdvancedScreen::vaultSection() const { return vault_->content(); }

AdvancedScreenState AdvancedScreen::makeState() const {
  return AdvancedScreenState::make(AdvancedScreenState::Inputs::read(model_.vaultFace()));
}

void AdvancedScreen::apply(const AdvancedScreenState& state) {
  // Renders that keep the same choice leave the current vault section in place rather than
  // rebuilding it, so its widgets and their state survive.
  if (!changed(&AdvancedScreenState::vaultSection)) return;
  // The cast gives both branches of the conditional a common type; the slot then takes the new
  // section.
  vault_->replace(state.vaultSection == AdvancedVaultSection::keychainTrust
                      ? static_cast<QWidget*>(new KeychainTrustSection(model_))
                      : new LocalVaultSection(model_));
}

}  // namespace orv
