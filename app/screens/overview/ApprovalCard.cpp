/*
 * Builds the approval card once from the shared amber-card builder, adding the unlock and repair
 * buttons and a hidden message line. apply then shows or hides the card and refills its texts and
 * button states from each new approval.
 */
#include "app/screens/overview/ApprovalCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/OverviewBuilders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

using namespace OverviewText;

ApprovalCard::ApprovalCard(Actions actions) {
  const overview::AmberCard approval =
      overview::amberCard(approvalSymbol, approvalTitle, "orv-overview-approval-guidance", "orv-overview-approval");
  card_ = approval.card;
  guidance_ = approval.detail;
  unlock_ = overview::button(approvalUnlock, approvalUnlockSymbol,
                             {.style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::accent},
                             "orv-overview-approval-unlock");
  unlock_->setToolTip(qtext(approvalUnlockHelp));
  repair_ = overview::button(approvalRepair, approvalRepairSymbol, {}, "orv-overview-approval-repair");
  repair_->setToolTip(qtext(approvalRepairHelp));
  // Positions 0 and 1 put unlock first and repair second, ahead of any buttons amberCard already
  // placed.
  approval.buttons->insertWidget(0, unlock_);
  approval.buttons->insertWidget(1, repair_);
  message_ =
      overview::wrapping(QString(), TextStyle::caption, BrandPalette::textTertiary, "orv-overview-approval-message");
  // Capped at two line spacings, so a long trust message is clipped to two lines instead of
  // growing the card.
  message_->setMaximumHeight(message_->fontMetrics().lineSpacing() * 2);
  message_->hide();
  approval.column->addWidget(message_);
  // The button is the connection's context, so each action stops being called once its button is
  // destroyed.
  QObject::connect(unlock_, &QPushButton::clicked, unlock_, std::move(actions.unlock));
  QObject::connect(repair_, &QPushButton::clicked, repair_, std::move(actions.repair));
}

void ApprovalCard::apply(const std::optional<KeychainApprovalState>& approval) {
  card_->setVisible(approval.has_value());
  // A hidden card keeps its last texts and button states; the next approval that is present
  // replaces them all.
  if (!approval) return;
  guidance_->setText(qtext(approval->guidance));
  message_->setText(qtext(approval->trustMessage));
  message_->setVisible(!approval->trustMessage.empty());
  // The spinner covers the label, which keeps its size, so the button does not change width.
  unlock_->setInFlight(approval->unlockInFlight);
  unlock_->setEnabled(!approval->unlockInFlight);
  repair_->setInFlight(approval->repairInFlight);
  repair_->setEnabled(!approval->repairInFlight);
}

}  // namespace orv
