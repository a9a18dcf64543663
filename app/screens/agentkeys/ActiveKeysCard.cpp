/*
 * Shows the active agent keys as a card: a header, an empty state and one ActiveKeyRow per key.
 * Each row has a setup button, a revoke button behind a confirmation, a verification receipt slot
 * and a replacement hint. The card follows the model and builds its list state from the keys face.
 * For each key it also reads the handoff face and that row's copied flag, which a CopyFlash sets
 * and which copiedChanged feeds back by re-rendering the card. apply touches only the parts whose
 * values changed, and placeKeyedRows matches rows to keys by id.
 */
#include "app/screens/agentkeys/ActiveKeysCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/RowFrame.h"
#include "app/design/SectionHeader.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/HandoffFace.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/CopyFlash.h"
#include "app/screens/common/DestructiveConfirmation.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/HandoffButtonSlot.h"
#include "app/screens/common/KeyedRows.h"
#include "app/screens/common/RevokeLabelButton.h"
#include "app/screens/common/RowLead.h"
#include "app/screens/common/Slot.h"
#include "app/screens/common/SymbolText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace orv {

namespace Text = ActiveKeysText;

// --- One key

ActiveKeyRow::ActiveKeyRow(Faces model, MasterKeySummary key, const ActiveKeyRowState& state, Clock& clock,
                           QWidget* parent)
    : QWidget(parent), model_(model), key_(std::move(key)) {
  setObjectName(QStringLiteral("orv-active-key-row"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(keyLine());
  receipt_ = new Slot(QStringLiteral("orv-active-key-receipt-slot"));
  column->addWidget(receipt_);
  column->addWidget(replacementHint());
  // The column is built in a bare widget, which goes into a RowFrame that fills this row with no
  // margin.
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(new RowFrame(content));

  // The profile lambda reads key_ when called, so it uses the key from the latest update. Copy
  // results arrive through setCopied.
  new CopyFlash(
      model_.handoffFace(), clock, this, [this] { return model_.handoffFace().keySetupProfile(key_); },
      [this](bool copied) { setCopied(copied); });
  // The first presentation goes through update, like every later one.
  update(key_, state);
}

QWidget* ActiveKeyRow::keyLine() {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  lead_ = new RowLead(QStringLiteral("orv-active-key"));
  row->addWidget(lead_, 1);
  setup_ = new HandoffButtonSlot({.size = ControlSize::small, .name = QStringLiteral("orv-active-key-setup")});
  connect(setup_, &HandoffButtonSlot::pressed, this, [this] { runSetup(); });
  row->addWidget(setup_, 0, Qt::AlignVCenter);
  // The revoke button is bound to this key's id once, when the row is built.
  revoke_ = new RevokeLabelButton(model_.modelFace(), std::string(Text::revokePrefix), key_.id);
  revoke_->setObjectName(QStringLiteral("orv-active-key-revoke"));
  revoke_->setToolTip(qtext(Text::revokeHelp));
  revoke_->setAccessibleDescription(qtext(Text::revokeHelp));
  connect(revoke_, &QPushButton::clicked, this, &ActiveKeyRow::askToRevoke);
  row->addWidget(revoke_, 0, Qt::AlignVCenter);
  return line;
}

QWidget* ActiveKeyRow::replacementHint() {
  hint_ = new QWidget;
  hint_->setObjectName(QStringLiteral("orv-active-key-hint"));
  auto* row = new QHBoxLayout(hint_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(symbolText(qtext(Text::replacementHint), qtext(Text::replacementHintSymbol), BrandPalette::amber,
                            textFont(TextStyle::caption), true, QStringLiteral("orv-active-key-hint-note")),
                 1, Qt::AlignTop);
  row->addSpacing(8);
  template_ = new LabelButton(qtext(Text::useAsTemplate), {.systemImage = qtext(Text::useAsTemplateSymbol),
                                                           .style = LabelButtonStyle::bordered,
                                                           .size = ControlSize::small});
  template_->setObjectName(QStringLiteral("orv-active-key-template"));
  template_->setToolTip(qtext(Text::useAsTemplateHelp));
  template_->setAccessibleDescription(qtext(Text::useAsTemplateHelp));
  // The template action passes key_ as it is at the press.
  connect(template_, &QPushButton::clicked, this, [this] { model_.keysFace().useAgentKeyAsReplacementTemplate(key_); });
  row->addWidget(template_, 0, Qt::AlignTop);
  return hint_;
}

void ActiveKeyRow::update(MasterKeySummary key, const ActiveKeyRowState& state) {
  key_ = std::move(key);
  present(state);
}

void ActiveKeyRow::setCopied(bool copied) {
  copied_ = copied;
  emit copiedChanged();
}

void ActiveKeyRow::apply(const ActiveKeyRowState& state) {
  using State = ActiveKeyRowState;
  // The dot tint is set on every apply, while the other parts are set only when their values
  // changed.
  lead_->setDotTint(state.dotTint);
  if (changed(&State::name) || changed(&State::scopeLine)) lead_->setTexts(qtext(state.name), qtext(state.scopeLine));
  if (changed(&State::setup)) setup_->present(state.setup);
  if (changed(&State::revokeAccessibility)) revoke_->setAccessibleName(qtext(state.revokeAccessibility));
  // A changed report replaces the receipt with a new one, or clears the slot when there is no
  // longer a report.
  if (changed(&State::report)) {
    receipt_->replace(state.report ? new AgentHandoffVerificationReceipt(model_.handoffFace(), *state.report, false)
                                   : nullptr);
  }
  if (changed(&State::showsReplacementHint)) hint_->setVisible(state.showsReplacementHint);
  if (changed(&State::templateAccessibility)) template_->setAccessibleName(qtext(state.templateAccessibility));
}

// The model decides at the press, not the last drawing: a report that arrived since changes the answer.
void ActiveKeyRow::runSetup() {
  // The state is rebuilt from the current copied_ flag. A verified key copies its handoff config,
  // and any other key starts verification of the profile.
  const ActiveKeyRowState now = ActiveKeyRowState::make(ActiveKeyRowInputs::read(model_.handoffFace(), key_, copied_));
  if (now.verified) {
    model_.handoffFace().copyAgentHandoffConfig(key_);
  } else {
    model_.handoffFace().verifyAgentHandoff(now.profile);
  }
}

void ActiveKeyRow::askToRevoke() {
  // While a confirmation is open, another press opens no second one.
  if (confirmation_) return;
  // The key as it was when asked, so a refresh meanwhile cannot change which one goes.
  confirmation_ = openDestructiveConfirmation(
      this,
      {QStringLiteral("orv-active-key-revoke"), qtext(Text::confirmationTitle), qtext(state().confirmationMessage),
       qtext(RevokeLabelText::title), qtext(Text::confirmationCancel)},
      [&keys = model_.keysFace(), key = key_] { keys.revoke(key); });
}

// --- The list

ActiveKeysCard::ActiveKeysCard(Faces model, Clock& clock, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      clock_(clock) {
  setObjectName(QStringLiteral("orv-active-keys-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  header_ = new Slot(QStringLiteral("orv-active-keys-header-slot"));
  column->addWidget(header_);
  empty_ = new EmptyState(qtext(Text::emptyTitle), qtext(Text::emptyMessage), qtext(Text::emptySymbol),
                          BrandPalette::pewter);
  column->addWidget(empty_);
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("orv-active-keys-rows"));
  rowsLayout_ = new QVBoxLayout(rows);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  column->addWidget(rows);
  followModel(model_.modelFace(), this);
}

ActiveKeysListState ActiveKeysCard::makeState() const {
  ActiveKeysListState state{.card = ActiveKeysCardState::make(ActiveKeysCardInputs::read(model_.keysFace()))};
  // Each key's copied flag is read from its current row by id. A key with no row yet, such as one
  // that has just appeared, counts as not copied.
  for (const MasterKeySummary& key : state.card.keys) {
    const ActiveKeyRow* row = rowOf(key.id);
    state.rows.push_back(
        ActiveKeyRowState::make(ActiveKeyRowInputs::read(model_.handoffFace(), key, row && row->copied())));
  }
  return state;
}

const ActiveKeyRow* ActiveKeysCard::rowOf(const std::string& id) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const ActiveKeyRow* row) { return row->id() == id; });
  return found != rows_.end() ? *found : nullptr;
}

void ActiveKeysCard::apply(const ActiveKeysListState& list) {
  const ActiveKeysCardState& state = list.card;
  // The header is rebuilt only when the subtitle changes, with a fresh SectionHeader put in the
  // slot.
  if (changed([](const ActiveKeysListState& shown) { return shown.card.subtitle; })) {
    auto* header =
        new SectionHeader(qtext(AgentKeysText::activeKeysTitle), {.subtitle = qtext(state.subtitle),
                                                                  .systemImage = qtext(AgentKeysText::activeKeysSymbol),
                                                                  .tint = BrandPalette::pewter});
    header->setObjectName(QStringLiteral("orv-active-keys-header"));
    header_->replace(header);
  }
  // When neither the keys nor any row state changed, the rows and the empty state are left alone.
  if (!changed([](const ActiveKeysListState& shown) { return std::tie(shown.card.keys, shown.rows); })) return;
  // The empty state shows exactly when there are no active keys.
  empty_->setVisible(state.keys.empty());
  placeKeyedRows(
      rows_, *rowsLayout_, state.keys.size(), [&](size_t index) { return state.keys[index].id; },
      [&](size_t index) {
        auto* row = new ActiveKeyRow(model_, state.keys[index], list.rows[index], clock_);
        // A copy flag change re-renders the whole card, so makeState reads the new flag and that
        // row's setup button follows it.
        connect(row, &ActiveKeyRow::copiedChanged, this, [this] { render(); });
        return row;
      },
      [&](ActiveKeyRow& row, size_t index) { row.update(state.keys[index], list.rows[index]); });
}

}  // namespace orv
