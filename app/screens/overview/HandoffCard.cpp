/*
 * Builds the Home screen's card for one existing agent key and keeps it in step with the handoff
 * model. The constructor lays out the header (icon tile, title, explanation, verify button), a
 * slot for the verification result, and the copy and Manage buttons. Each button only starts a
 * model command or moves the sidebar selection, and none waits for a result. Rendering goes
 * through StateView: makeState reads the model into a HandoffCardState, and apply touches only the
 * widgets whose fields changed. The copied flag is the only local state; CopyFlash sets it through
 * setCopied, which renders again.
 */
#include "app/screens/overview/HandoffCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/design/TintedIconTile.h"
#include "app/model/HandoffFace.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/CopyFlash.h"
#include "app/screens/common/HandoffButtonSlot.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/common/Slot.h"
#include "app/screens/common/SymbolText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace Text = HandoffCardText;

HandoffCard::HandoffCard(HandoffFace& model, MasterKeySummary key, SidebarSelection& selection, Clock& clock,
                         QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      key_(std::move(key)),
      selection_(selection) {
  setObjectName(QStringLiteral("orv-handoff-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // header() assigns tile_, title_ and verify_ as it builds, so it must run before anything
  // renders.
  column->addLayout(header());

  // This slot holds either the verification receipt or the not-verified label; apply swaps one for
  // the other whenever the report changes.
  verification_ = new Slot(QStringLiteral("orv-home-handoff-verification"));
  column->addWidget(verification_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  copy_ = new HandoffButtonSlot(
      {.style = LabelButtonStyle::borderedProminent, .name = QStringLiteral("orv-home-handoff-copy")});
  // Copy hands the model the key summary itself, while verify in header() hands it the key's setup
  // profile.
  connect(copy_, &HandoffButtonSlot::pressed, this, [this] { model_.copyAgentHandoffConfig(key_); });
  actions->addWidget(copy_, 0, Qt::AlignVCenter);
  auto* manage = new LabelButton(qtext(Text::manage));
  manage->setObjectName(QStringLiteral("orv-home-handoff-manage"));
  manage->setToolTip(qtext(Text::manageHelp));
  manage->setAccessibleDescription(qtext(Text::manageHelp));
  // Manage issues no model command; it only moves the sidebar selection to the agent keys item.
  connect(manage, &QPushButton::clicked, this, [this] { selection_.set(SidebarItem::agentKeys()); });
  actions->addWidget(manage, 0, Qt::AlignVCenter);
  // The trailing stretch keeps both buttons packed at the left edge of the row.
  actions->addStretch(1);
  column->addLayout(actions);

  // The profile is asked for through a lambda, not passed once, so every check uses the key's
  // current profile. The flash reaches the card only through setCopied.
  new CopyFlash(
      model_, clock, this, [this] { return model_.keySetupProfile(key_); }, [this](bool copied) { setCopied(copied); });
  // This comes last, after every widget that apply dereferences (tile_, title_, verify_,
  // verification_, copy_) has been assigned.
  followModel(model_, this);
}

QLayout* HandoffCard::header() {
  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  tile_ = new Slot(QStringLiteral("orv-home-handoff-tile-slot"));
  header->addWidget(tile_, 0, Qt::AlignVCenter);

  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  // The title starts empty; apply fills it from state.title on the first render.
  title_ = styledLabel(QString(), textFont(TextStyle::headline), BrandPalette::textPrimary);
  title_->setObjectName(QStringLiteral("orv-home-handoff-title"));
  text->addWidget(title_);
  QLabel* explanation =
      styledLabel(qtext(Text::explanation), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  explanation->setObjectName(QStringLiteral("orv-home-handoff-explanation"));
  explanation->setWordWrap(true);
  text->addWidget(explanation);
  // Stretch factor 1 gives the text column all the spare width, so the verify button keeps its own
  // size at the right.
  header->addLayout(text, 1);
  header->addSpacing(8);

  verify_ = new HandoffButtonSlot(
      {.style = LabelButtonStyle::borderedProminent, .name = QStringLiteral("orv-home-handoff-verify")});
  // The profile is read at press time, so the check runs against whatever profile the key has
  // then.
  connect(verify_, &HandoffButtonSlot::pressed, this,
          [this] { model_.verifyAgentHandoff(model_.keySetupProfile(key_)); });
  header->addWidget(verify_, 0, Qt::AlignVCenter);
  return header;
}

void HandoffCard::setCopied(bool copied) {
  // The flag is stored before render, so makeState reads the new value.
  copied_ = copied;
  render();
}

HandoffCardState HandoffCard::makeState() const {
  // The state depends only on the model's answers for key_ and on copied_, so two renders with
  // nothing changed produce equal states.
  return HandoffCardState::make(HandoffCardInputs::read(model_, key_, copied_));
}

void HandoffCard::apply(const HandoffCardState& state) {
  using State = HandoffCardState;
  // SymbolImage and TintedIconTile both take their tint when constructed, so a new symbol or tint
  // means building a new tile and swapping it into the slot.
  if (changed(&State::tileSymbol) || changed(&State::tileTint)) {
    auto* symbol = new SymbolImage(qtext(state.tileSymbol),
                                   {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title3), .tint = state.tileTint});
    symbol->setObjectName(QStringLiteral("orv-home-handoff-symbol"));
    auto* tile = new TintedIconTile(symbol, {.size = 44, .cornerRadius = 9, .tint = state.tileTint});
    tile->setObjectName(QStringLiteral("orv-home-handoff-tile"));
    tile_->replace(tile);
  }
  if (changed(&State::title)) title_->setText(qtext(state.title));
  if (changed(&State::verify)) verify_->present(state.verify);
  if (changed(&State::copy)) copy_->present(state.copy);
  if (changed(&State::report)) {
    // Both branches are cast to QWidget* so the conditional has one type. A report shows the
    // receipt; no report shows the not-verified caption.
    verification_->replace(
        state.report ? static_cast<QWidget*>(new AgentHandoffVerificationReceipt(model_, *state.report, false))
                     : symbolText(qtext(Text::notVerified), qtext(Text::notVerifiedSymbol), BrandPalette::textTertiary,
                                  textFont(TextStyle::caption), true, QStringLiteral("orv-home-handoff-not-verified")));
  }
}

}  // namespace orv
