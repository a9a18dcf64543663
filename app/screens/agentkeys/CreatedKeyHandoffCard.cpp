/*
 * Builds the card that walks a freshly created agent key through save, verify and copy. The
 * constructor wires three StepButton entries, each pairing a HandoffButtonState member of the
 * state with a button slot and a member function to run. It then lays out the header with its
 * badge slot, the guidance, the facts inset, the verification slot, the setup-text disclosure and
 * the action row, and follows the model last. makeState reads the keys and handoff faces plus the
 * card's own setupCopied_ flag. apply then updates only the parts whose fields changed, while
 * CopyFlash drives setupCopied_ through setSetupCopied.
 */
#include "app/screens/agentkeys/CreatedKeyHandoffCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/InsetPanel.h"
#include "app/design/ORVBadge.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/HandoffFace.h"
#include "app/screens/common/AdaptiveGrid.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/CopyFlash.h"
#include "app/screens/common/DisclosureGroup.h"
#include "app/screens/common/KeyValueMono.h"
#include "app/screens/common/Slot.h"
#include "app/screens/common/SymbolText.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace orv {

namespace Text = CreatedKeyHandoffText;

namespace {

// The hint that asks for a verification once the profile is saved.
QWidget* verifyHint() {
  return symbolText(qtext(Text::verifyHint), qtext(Text::verifyHintSymbol), BrandPalette::textTertiary,
                    textFont(TextStyle::caption), true, QStringLiteral("orv-handoff-verify-hint"));
}

// Plain text so configuration text is never read as rich text. It is selectable by mouse and
// keyboard so it can be copied by hand, and it uses the system fixed-width font at caption size.
QLabel* setupTextLabel() {
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("orv-handoff-setup-text"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(textPixelSize(TextStyle::caption));
  label->setFont(mono);
  setLabelColor(label, BrandPalette::textSecondary);
  return label;
}

}  // namespace

// buttons_ is filled in the order save, verify, copy; actionRow places the buttons in that same
// order.
CreatedKeyHandoffCard::CreatedKeyHandoffCard(Faces model, Clock& clock, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      buttons_{{&CreatedKeyHandoffCardState::save, new HandoffButtonSlot({.name = QStringLiteral("orv-handoff-save")}),
                &CreatedKeyHandoffCard::save},
               {&CreatedKeyHandoffCardState::verify,
                new HandoffButtonSlot({.name = QStringLiteral("orv-handoff-verify")}), &CreatedKeyHandoffCard::verify},
               {&CreatedKeyHandoffCardState::copy,
                new HandoffButtonSlot(
                    {.style = LabelButtonStyle::borderedProminent, .name = QStringLiteral("orv-handoff-copy")}),
                &CreatedKeyHandoffCard::copy}} {
  // Each slot's pressed signal runs its entry's member function, so a step is added by adding one
  // entry to buttons_.
  for (const StepButton& button : buttons_) connect(button.slot, &HandoffButtonSlot::pressed, this, button.press);
  setObjectName(QStringLiteral("orv-created-key-handoff-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // The section header takes the stretch and the badge stays at the right; the badge itself is
  // only created in apply.
  auto* header = new QHBoxLayout;
  header->addWidget(
      new SectionHeader(qtext(Text::title), {.systemImage = qtext(Text::symbol), .tint = BrandPalette::accent}), 1);
  badge_ = new Slot(QStringLiteral("orv-handoff-badge-slot"));
  header->addWidget(badge_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  guidance_ = styledLabel(QString(), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  guidance_->setObjectName(QStringLiteral("orv-handoff-guidance"));
  guidance_->setWordWrap(true);
  column->addWidget(guidance_);

  facts_ = new Slot(QStringLiteral("orv-handoff-facts"));
  InsetPanel* inset = orvInset(facts_, 12, BrandPalette::inkElevated, 0.9, 9);
  inset->setObjectName(QStringLiteral("orv-handoff-config"));
  column->addWidget(inset);

  verification_ = new Slot(QStringLiteral("orv-handoff-verification"));
  column->addWidget(verification_);
  column->addWidget(setupTextDisclosure());
  column->addLayout(actionRow());

  // The profile handed to CopyFlash is recomputed through makeAgentHandoffConfig on every call, so
  // it follows whatever name has been typed since construction. The callback feeds setSetupCopied.
  new CopyFlash(
      model_.handoffFace(), clock, this,
      [this] {
        return model_.handoffFace().makeAgentHandoffConfig(model_.keysFace().createdMasterKeyProfile()).profile();
      },
      [this](bool copied) { setSetupCopied(copied); });
  // Following starts only after every widget that apply touches exists.
  followModel(model_.modelFace(), this);
}

QWidget* CreatedKeyHandoffCard::setupTextDisclosure() {
  setupText_ = setupTextLabel();
  return new DisclosureGroup(qtext(Text::setupTextTitle), textFont(TextStyle::caption), BrandPalette::textSecondary,
                             setupText_, 4, QStringLiteral("orv-handoff-setup"));
}

// The field writes to createdMasterKeyProfile only on textEdited, which Qt emits for user edits
// and not for setText, so apply's own setText does not echo back into the model.
QLayout* CreatedKeyHandoffCard::actionRow() {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  profileField_ = new QLineEdit;
  profileField_->setObjectName(QStringLiteral("orv-handoff-profile"));
  profileField_->setPlaceholderText(qtext(Text::profilePlaceholder));
  profileField_->setAccessibleName(qtext(Text::profilePlaceholder));
  profileField_->setFont(textFont(TextStyle::body));
  profileField_->setMaximumWidth(220);
  connect(profileField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.keysFace().createdMasterKeyProfile = text.toStdString(); });
  actions->addWidget(profileField_, 1, Qt::AlignVCenter);
  // The step buttons sit right of the profile field, in buttons_ order.
  for (const StepButton& button : buttons_) actions->addWidget(button.slot, 0, Qt::AlignVCenter);

  // The overflow menu holds the copy and clear actions for the one-time key; apply enables both
  // from keyActionsEnabled.
  auto* more =
      new LabelButton(QString(), {.systemImage = qtext(Text::moreSymbol), .style = LabelButtonStyle::borderless});
  more->setObjectName(QStringLiteral("orv-handoff-more"));
  more->setAccessibleName(qtext(Text::moreAccessibility));
  more->setToolTip(qtext(Text::moreHelp));
  more->setFixedWidth(28);
  auto* menu = new QMenu(more);
  menu->setObjectName(QStringLiteral("orv-handoff-more-menu"));
  copyKeyAction_ = menu->addAction(qtext(Text::copyKey));
  copyKeyAction_->setObjectName(QStringLiteral("orv-handoff-copy-key"));
  clearKeyAction_ = menu->addAction(qtext(Text::clearKey));
  clearKeyAction_->setObjectName(QStringLiteral("orv-handoff-clear-key"));
  connect(copyKeyAction_, &QAction::triggered, this, [this] { model_.keysFace().copyCreatedMasterKey(); });
  connect(clearKeyAction_, &QAction::triggered, this, [this] { model_.keysFace().clearCreatedMasterKey(); });
  more->setMenu(menu);
  actions->addWidget(more, 0, Qt::AlignVCenter);
  actions->addStretch(1);
  return actions;
}

// render here is StateView's, so the new flag reaches the phase and the copy button through
// makeState.
void CreatedKeyHandoffCard::setSetupCopied(bool copied) {
  setupCopied_ = copied;
  render();
}

CreatedKeyHandoffCardState CreatedKeyHandoffCard::makeState() const {
  return CreatedKeyHandoffCardState::make(
      CreatedKeyHandoffInputs::read(model_.keysFace(), model_.handoffFace(), setupCopied_));
}

// Each part is touched only when changed() reports its fields differ, so unchanged slots keep
// their existing widgets.
void CreatedKeyHandoffCard::apply(const CreatedKeyHandoffCardState& state) {
  using State = CreatedKeyHandoffCardState;
  // The badge is rebuilt as a new widget when any one of its title, symbol or tint changes.
  if (changed(&State::badgeTitle) || changed(&State::badgeSymbol) || changed(&State::badgeTint)) {
    auto* badge =
        new ORVBadge(qtext(state.badgeTitle), {.systemImage = qtext(state.badgeSymbol), .tint = state.badgeTint});
    badge->setObjectName(QStringLiteral("orv-handoff-badge"));
    badge_->replace(badge);
  }
  if (changed(&State::guidance)) guidance_->setText(qtext(state.guidance));
  if (changed(&State::facts)) facts_->replace(facts(state));
  // verification() returns nullptr for the nothing area, and that null is what the slot is given.
  if (changed(&State::verificationArea) || changed(&State::report)) verification_->replace(verification(state));
  if (changed(&State::setupText)) setupText_->setText(qtext(state.setupText));
  // Only a value from elsewhere replaces what the field shows, so typing keeps its cursor.
  if (changed(&State::profileName) && profileField_->text() != qtext(state.profileName)) {
    profileField_->setText(qtext(state.profileName));
  }
  for (const StepButton& button : buttons_) {
    // The member pointer in each entry picks that button's save, verify or copy state.
    if (changed(button.look)) button.slot->present(state.*button.look);
  }
  // Both menu actions share one flag.
  if (changed(&State::keyActionsEnabled)) {
    copyKeyAction_->setEnabled(state.keyActionsEnabled);
    clearKeyAction_->setEnabled(state.keyActionsEnabled);
  }
}

void CreatedKeyHandoffCard::save() { model_.keysFace().storeCreatedMasterKeyProfile(); }

// Verifies the profile derived in the last state, not the raw typed name.
void CreatedKeyHandoffCard::verify() { model_.handoffFace().verifyAgentHandoff(state().profile); }

void CreatedKeyHandoffCard::copy() { model_.handoffFace().copyCreatedAgentHandoffConfig(); }

// The object name comes from the lowercased label; for example, "Profile" gives
// "orv-handoff-fact-profile".
QWidget* CreatedKeyHandoffCard::facts(const CreatedKeyHandoffCardState& state) {
  auto* grid = new AdaptiveGrid(190, 8, 8);
  for (const auto& fact : state.facts) {
    auto* cell = new KeyValueMono(model_.handoffFace(), qtext(fact.label), qtext(fact.value));
    cell->setObjectName(QStringLiteral("orv-handoff-fact-") + qtext(fact.label).toLower());
    grid->addCell(cell);
  }
  return grid;
}

// A receipt needs both the receipt area and a report, and the hint needs the hint area. Any other
// case yields no widget.
QWidget* CreatedKeyHandoffCard::verification(const CreatedKeyHandoffCardState& state) {
  if (state.verificationArea == HandoffVerificationArea::receipt && state.report) {
    return new AgentHandoffVerificationReceipt(model_.handoffFace(), *state.report, false);
  }
  if (state.verificationArea == HandoffVerificationArea::hint) return verifyHint();
  return nullptr;
}

}  // namespace orv
