#include "app/screens/agentkeys/AgentKeysScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/Painting.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"
#include "app/design/TintedIconTile.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/HandoffFace.h"
#include "app/model/ModelObserver.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/agentkeys/ActiveKeysCard.h"
#include "app/screens/agentkeys/AgentAppSetupCard.h"
#include "app/screens/agentkeys/AgentKeyCreateCard.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCard.h"
#include "app/screens/common/DetailHeaderCard.h"
#include "app/screens/common/LockedNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

using namespace AgentKeysText;

namespace {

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
  scaffold_ = new ScreenScaffold(880);
  page->addWidget(scaffold_);
  scaffold_->contentLayout()->addWidget(headerCard());
  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

void AgentKeysScreen::render() {
  AgentKeysScreenState state = AgentKeysScreenState::make({
      .brokerHealthReady = model_.serviceFace().brokerHealthReady(),
      .brokerIdentityVerified = model_.serviceFace().brokerIdentityVerified(),
      .operatorUnlocked = model_.vaultFace().operatorUnlocked(),
      .holdsCreatedKey = model_.keysFace().createdMasterKeyHeld(),
      .holdsCreatedKeyRecordID = !model_.keysFace().createdMasterKeyRecordID().empty(),
  });
  if (rendered_ && *rendered_ == state) return;
  const bool sameBody = rendered_ && rendered_->showsCards == state.showsCards &&
                        rendered_->noticeSymbol == state.noticeSymbol &&
                        rendered_->noticeMessage == state.noticeMessage;
  if (!sameBody) {
    buildBody(state);
  } else if (state.showsCards && rendered_->showsHandoffCard != state.showsHandoffCard) {
    if (state.showsHandoffCard) {
      // A new card each time, so its flash state starts off.
      handoffCard_ = new CreatedKeyHandoffCard(model_, clock_);
      cards_->insertWidget(1, handoffCard_);
    } else {
      delete handoffCard_;
      handoffCard_ = nullptr;
    }
  }
  rendered_ = std::move(state);
}

// Made anew whenever the gates change: a closed gate drops the cards, and open gates make fresh ones.
void AgentKeysScreen::buildBody(const AgentKeysScreenState& state) {
  delete body_;
  handoffCard_ = nullptr;
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("orv-agent-keys-body"));
  cards_ = new QVBoxLayout(body_);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(ScreenScaffold::kSpacing);
  if (state.showsCards) {
    cards_->addWidget(new AgentKeyCreateCard(model_));
    if (state.showsHandoffCard) {
      handoffCard_ = new CreatedKeyHandoffCard(model_, clock_);
      cards_->addWidget(handoffCard_);
    }
    cards_->addWidget(new ActiveKeysCard(model_.keysFace()));
    cards_->addWidget(new AgentAppSetupCard(model_.handoffFace()));
  } else {
    cards_->addWidget(new LockedNotice(qtext(state.noticeSymbol), qtext(lockedTitle), qtext(state.noticeMessage),
                                       BrandPalette::amber));
  }
  scaffold_->contentLayout()->addWidget(body_);
}

}  // namespace orv
