/*
 * Builds the legacy unlock repair card. It has a header slot, the guidance label, Fix, Check and
 * Copy on one row, the last-resort repair alone on a second row, then the message and the service
 * line. Each of the four clicks calls one operation on the vault face and does nothing else.
 * makeState reads the vault and service faces into KeychainTrustSectionState. apply then updates
 * only the widgets whose fields changed.
 */
#include "app/screens/advanced/KeychainTrustSection.h"

#include "app/design/BrandPalette.h"
#include "app/design/ElidedLine.h"
#include "app/design/SectionHeader.h"
#include "app/design/SettingsText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/OperationButton.h"
#include "app/screens/common/Slot.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orv {

using namespace KeychainTrustSectionText;

KeychainTrustSection::KeychainTrustSection(Faces model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      header_(new Slot(QStringLiteral("orv-keychain-header-slot"))),
      guidance_(styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textSecondary)),
      fix_(new OperationButton({.title = fix,
                                .symbol = fixSymbol,
                                .help = fixHelp,
                                .name = "orv-keychain-fix",
                                .style = LabelButtonStyle::borderedProminent,
                                .tint = BrandPalette::accent})),
      check_(new OperationButton(
          {.title = check, .symbol = checkSymbol, .help = checkHelp, .name = "orv-keychain-check"})),
      copy_(new OperationButton({.title = copy, .symbol = copySymbol, .help = copyHelp, .name = "orv-keychain-copy"})),
      // The destructive role: its label in the danger colour.
      repair_(new OperationButton({.title = repair,
                                   .symbol = repairSymbol,
                                   .help = repairHelp,
                                   .name = "orv-keychain-repair",
                                   .tint = BrandPalette::danger})),
      message_(new SettingsText(
          QString(), {.font = textFont(TextStyle::caption), .maxLines = 2, .tint = BrandPalette::textTertiary})),
      serviceLine_(new ElidedLine(QString(), monospacedFont(TextStyle::caption), BrandPalette::textTertiary)) {
  setObjectName(QStringLiteral("orv-keychain-trust-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(header_);
  guidance_->setObjectName(QStringLiteral("orv-keychain-guidance"));
  guidance_->setWordWrap(true);
  column->addWidget(guidance_);
  column->addWidget(operationButtonRow({fix_, check_, copy_}));
  // Repair sits in a row of its own, set apart from the three everyday controls.
  column->addWidget(operationButtonRow({repair_}));
  message_->setObjectName(QStringLiteral("orv-keychain-message"));
  column->addWidget(message_);
  serviceLine_->setObjectName(QStringLiteral("orv-keychain-service-line"));
  column->addWidget(serviceLine_);

  // Fix re-trusts only the operator item through repairOperatorKeychainTrust, while Repair below
  // calls repairKeychainTrust for every item. Both share one busy flag in the state.
  connect(fix_, &QPushButton::clicked, this, [this] { model_.vaultFace().repairOperatorKeychainTrust(); });
  connect(check_, &QPushButton::clicked, this, [this] { model_.vaultFace().refreshKeychainTrustStatus(); });
  connect(copy_, &QPushButton::clicked, this, [this] { model_.vaultFace().copyKeychainDiagnostics(); });
  connect(repair_, &QPushButton::clicked, this, [this] { model_.vaultFace().repairKeychainTrust(); });

  // The section follows the model face, while makeState reads the vault and service faces.
  followModel(model_.modelFace(), this);
}

KeychainTrustSectionState KeychainTrustSection::makeState() const {
  return KeychainTrustSectionState::make(
      KeychainTrustSectionState::Inputs::read(model_.vaultFace(), model_.serviceFace()));
}

void KeychainTrustSection::apply(const KeychainTrustSectionState& state) {
  using State = KeychainTrustSectionState;
  // A change in any of the three builds a new header, since SectionHeader takes its subtitle,
  // symbol and tint when it is made.
  if (changed(&State::subtitle) || changed(&State::symbol) || changed(&State::tint)) {
    header_->replace(new SectionHeader(
        qtext(title), {.subtitle = qtext(state.subtitle), .systemImage = qtext(state.symbol), .tint = state.tint}));
  }
  if (changed(&State::guidance)) guidance_->setText(qtext(state.guidance));
  // Each button takes its whole OperationButtonState, busy and enabled together, only when changed
  // reports that field.
  if (changed(&State::fix)) fix_->setState(state.fix);
  if (changed(&State::check)) check_->setState(state.check);
  if (changed(&State::copy)) copy_->setState(state.copy);
  if (changed(&State::repair)) repair_->setState(state.repair);
  // Text and visibility change together, so an empty message both clears the text and hides the
  // line.
  if (changed(&State::message)) {
    message_->setText(qtext(state.message));
    // No line and no gap without a message.
    message_->setVisible(!state.message.empty());
  }
  if (changed(&State::serviceLine)) serviceLine_->setText(qtext(state.serviceLine));
}

}  // namespace orv
