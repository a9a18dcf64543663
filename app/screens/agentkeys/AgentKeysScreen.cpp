/*
 * Shows the agent keys page: a fixed header card, then a body slot that holds either a locked
 * notice or the working cards. Each render computes AgentKeysScreenState from the service, vault
 * and keys faces. apply rebuilds the whole body only when the gate or the notice changes;
 * otherwise it swaps just the handoff card when its visibility flips. handoff_ points into the
 * current body, so it is reset whenever the body is replaced.
 */
#include "app/screens/agentkeys/AgentKeysScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/Painting.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/design/TintedIconTile.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/HandoffFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/agentkeys/ActiveKeysCard.h"
#include "app/screens/agentkeys/AgentAppSetupCard.h"
#include "app/screens/agentkeys/AgentKeyCreateCard.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCard.h"
#include "app/screens/common/DetailHeaderCard.h"
#include "app/screens/common/LockedNotice.h"
#include "app/screens/common/Slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

using namespace AgentKeysText;

namespace {

// Built once in the constructor; it does not depend on the state.
ORVCard* headerCard() {
  auto* symbol = new SymbolImage(
      qtext(headerSymbol), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title2), .tint = BrandPalette::accent});
  return detailHeaderCard(
      {.tile = new TintedIconTile(symbol, {.size = 52, .cornerRadius = 11, .tint = BrandPalette::accent}),
       .title = qtext(headerTitle),
       .message = qtext(headerMessage),
       .name = QStringLiteral("orv-agent-keys"),
       .messageName = QStringLiteral("orv-agent-keys-message")});
}

}  // namespace

AgentKeysScreen::AgentKeysScreen(Faces model, Clock& clock, QWidget* parent)
    : QWidget(parent), model_(model), clock_(clock) {
  setObjectName(QStringLiteral("orv-agent-keys-screen"));
  setPalette(brandPalette());
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  // The scaffold hosts the page content; the header and the body slot go into its content layout.
  scaffold_ = new ScreenScaffold(880);
  page->addWidget(scaffold_);
  scaffold_->contentLayout()->addWidget(headerCard());
  body_ = new Slot(QStringLiteral("orv-agent-keys-body-slot"));
  scaffold_->contentLayout()->addWidget(body_);
  // Follows the model only after body_ exists, since apply replaces its content.
  followModel(model_.modelFace(), this);
}

AgentKeysScreenState AgentKeysScreen::makeState() const {
  return AgentKeysScreenState::make(
      AgentKeysScreenInputs::read(model_.serviceFace(), model_.vaultFace(), model_.keysFace()));
}

void AgentKeysScreen::apply(const AgentKeysScreenState& state) {
  // A closed gate drops the cards, and open gates make fresh ones.
  if (changed(&AgentKeysScreenState::showsCards) || changed(&AgentKeysScreenState::noticeSymbol) ||
      changed(&AgentKeysScreenState::noticeMessage)) {
    // The old handoff slot lives inside the body about to be replaced, so the pointer is cleared
    // first; makeBody sets it again when the new body shows the cards.
    handoff_ = nullptr;
    body_->replace(makeBody(state));
  } else if (handoff_ && changed(&AgentKeysScreenState::showsHandoffCard)) {
    handoff_->replace(makeHandoffCard(state));
  }
}

QWidget* AgentKeysScreen::makeBody(const AgentKeysScreenState& state) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("orv-agent-keys-body"));
  auto* cards = new QVBoxLayout(body);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(ScreenScaffold::kSpacing);
  // Closed gate: only the notice, built from the state's symbol and message, and handoff_ stays
  // null.
  if (!state.showsCards) {
    cards->addWidget(new LockedNotice(qtext(state.noticeSymbol), qtext(lockedTitle), qtext(state.noticeMessage),
                                      BrandPalette::amber));
    return body;
  }
  cards->addWidget(new AgentKeyCreateCard(model_));
  handoff_ = new Slot(QStringLiteral("orv-created-key-handoff-slot"));
  cards->addWidget(handoff_);
  // The first handoff card, or none, is placed into the slot as soon as it is made.
  handoff_->replace(makeHandoffCard(state));
  // The clock is passed on to the cards that show copy confirmations.
  cards->addWidget(new ActiveKeysCard(model_, clock_));
  cards->addWidget(new AgentAppSetupCard(model_.handoffFace(), clock_));
  return body;
}

// A new card each time it shows, so its flash state starts off.
QWidget* AgentKeysScreen::makeHandoffCard(const AgentKeysScreenState& state) {
  // Null when the model holds neither a created key nor its record id.
  return state.showsHandoffCard ? new CreatedKeyHandoffCard(model_, clock_) : nullptr;
}

}  // namespace orv
