/*
 * Builds the Security settings pane as three cards stacked in the form's rows. Only the
 * operator-trust line and the sealed-unlock card change after construction, and they are filled
 * from a SecuritySettingsPaneState. makeState reads the model and derives that state. apply then
 * writes into a widget only the fields that changed reports, so labels, tooltips and visibility
 * are not reset needlessly. A click on the one button checks the current state to pick enable or
 * disable on the model. The feedback symbol's tint is worked out again whenever the palette
 * changes.
 */
#include "app/screens/settings/SecuritySettingsPane.h"

#include "app/design/BrandPalette.h"
#include "app/design/SettingsButton.h"
#include "app/design/SettingsCard.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsStatusLine.h"
#include "app/design/SettingsText.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/AppMetadata.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/settings/SettingsLines.h"
#include "platform/URLOpener.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = SecuritySettingsPaneState;
namespace Text = SecuritySettingsPaneText;

namespace {

// The contrast argument that showFeedbackTint passes to SettingsCard::legibleTint for the feedback
// symbol's tint.
constexpr double kSymbolContrast = 3.0;

}  // namespace

SecuritySettingsPane::SecuritySettingsPane(VaultSessionFace& model, std::shared_ptr<URLOpener> urlOpener,
                                           QWidget* parent)
    : SettingsPaneForm(SettingsSection::security, parent), model_(model), urlOpener_(std::move(urlOpener)) {
  // The call order sets the cards' top-to-bottom order in rows().
  addCustodyCard();
  addSealedUnlockCard();
  addRuleCard();
  // Called only after all three cards are built, so every widget pointer apply writes to is
  // already set when the pane starts following the model.
  followModel(model_, this);
}

void SecuritySettingsPane::addCustodyCard() {
  // Each line here has fixed text. Only the operator-trust line below starts with an empty value,
  // which apply fills from state.operatorTrust.
  auto* card = new SettingsCard(12);
  card->setObjectName(QStringLiteral("orv-settings-custody"));
  card->column()->addWidget(new SettingsStatusLine(qtext(Text::custodyTitle), qtext(Text::custodyValue),
                                                   QStringLiteral("lock.fill"), BrandPalette::pewterLight));
  card->column()->addWidget(new SettingsStatusLine(qtext(Text::diagnosticsTitle), qtext(Text::diagnosticsValue),
                                                   QStringLiteral("eye.slash.fill"), BrandPalette::amber));
  card->column()->addWidget(new SettingsStatusLine(qtext(Text::promptTitle), qtext(Text::promptValue),
                                                   QStringLiteral("key.slash.fill"), BrandPalette::pewterLight));
  operatorTrust_ = new SettingsStatusLine(qtext(Text::operatorTrustTitle), QString(), QStringLiteral("key.fill"),
                                          BrandPalette::success);
  operatorTrust_->setObjectName(QStringLiteral("orv-settings-operator-trust"));
  card->column()->addWidget(operatorTrust_);
  rows()->addWidget(card);
}

void SecuritySettingsPane::addSealedUnlockCard() {
  auto* card = new SettingsCard(10);
  card->setObjectName(QStringLiteral("orv-settings-sealed"));
  card->column()->addWidget(settingsCardTitle(Text::sealedTitle));
  // Created empty; its text arrives through apply from state.description.
  description_ = new SettingsHelpText(QString());
  description_->setObjectName(QStringLiteral("orv-settings-sealed-description"));
  card->column()->addWidget(description_);

  // Title, symbol, tooltip, enabled and busy all come later from apply, so the button has no label
  // until the first render.
  sealedUnlock_ = new SettingsButton(QString(), QString());
  sealedUnlock_->setObjectName(QStringLiteral("orv-settings-sealed-unlock"));
  connect(sealedUnlock_, &QPushButton::clicked, this, &SecuritySettingsPane::sealedUnlockClicked);
  card->column()->addWidget(sealedUnlock_, 0, Qt::AlignLeading);

  feedback_ = new QWidget;
  feedback_->setObjectName(QStringLiteral("orv-settings-sealed-feedback"));
  auto* feedbackRow = new QHBoxLayout(feedback_);
  feedbackRow->setContentsMargins(0, 0, 0, 0);
  feedbackRow->setSpacing(6);
  // Sized from the caption style so the symbol matches the caption-font text beside it.
  feedbackSymbol_ = new SymbolImage(QString(), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption)});
  feedbackRow->addWidget(feedbackSymbol_, 0, Qt::AlignTop);
  feedbackText_ = new SettingsText(QString(), {.font = textFont(TextStyle::caption)});
  feedbackText_->setObjectName(QStringLiteral("text"));
  feedbackRow->addWidget(feedbackText_, 1);
  // Stays hidden until apply sees a feedback value in the state.
  feedback_->hide();
  card->column()->addWidget(feedback_);

  note_ = new SettingsHelpText(QString());
  note_->setObjectName(QStringLiteral("orv-settings-sealed-note"));
  // Hidden until the state carries a note, which happens only when sealing is impossible on this
  // computer.
  note_->hide();
  card->column()->addWidget(note_);
  rows()->addWidget(card);
}

void SecuritySettingsPane::addRuleCard() {
  auto* card = new SettingsCard(10);
  card->setObjectName(QStringLiteral("orv-settings-rule"));
  card->column()->addWidget(settingsCardTitle(Text::ruleTitle));
  card->column()->addWidget(new SettingsHelpText(qtext(Text::ruleSecrets)));
  card->column()->addWidget(new SettingsHelpText(qtext(Text::ruleAgents)));
  auto* guide = new SettingsButton(qtext(Text::guide), qtext(Text::guideSymbol));
  guide->setObjectName(QStringLiteral("orv-settings-trust-guide"));
  guide->setToolTip(qtext(Text::guideHelp));
  // The connection's context is this pane, so the lambda is dropped with the pane. urlOpener_ is a
  // shared_ptr the pane holds, so it lives as long as the lambda can run.
  connect(guide, &QPushButton::clicked, this, [this] { urlOpener_->open(AppMetadata::trustURL()); });
  card->column()->addWidget(guide, 0, Qt::AlignLeading);
  rows()->addWidget(card);
}

// Reads the model afresh on every call; make itself uses nothing but those inputs.
State SecuritySettingsPane::makeState() const { return State::make(State::Inputs::read(model_)); }

void SecuritySettingsPane::apply(const State& state) {
  // Both fields are checked together because setValue takes the text and the tint at once.
  if (changed(&State::operatorTrust) || changed(&State::operatorTrustTint)) {
    operatorTrust_->setValue(qtext(state.operatorTrust), state.operatorTrustTint);
  }
  if (changed(&State::description)) description_->setText(qtext(state.description));
  if (changed(&State::buttonTitle) || changed(&State::buttonSymbol)) {
    sealedUnlock_->setLabel(qtext(state.buttonTitle), qtext(state.buttonSymbol));
  }
  if (changed(&State::buttonHelp)) sealedUnlock_->setToolTip(qtext(state.buttonHelp));
  if (changed(&State::buttonEnabled)) sealedUnlock_->setEnabled(state.buttonEnabled);
  if (changed(&State::busy)) sealedUnlock_->setBusy(state.busy);
  if (changed(&State::feedback)) {
    // When feedback goes from a value to none, the widget is only hidden; the old symbol and text
    // remain but are not shown.
    feedback_->setVisible(state.feedback.has_value());
    if (state.feedback) {
      feedbackSymbol_->setSymbol(qtext(state.feedback->symbol));
      feedbackText_->setText(qtext(state.feedback->text));
      feedbackText_->setTint(state.feedback->tint);
      // The raw tint is kept so that a later palette change can recompute the symbol's legible
      // tint without the state. The text gets the raw tint, and the symbol gets the adjusted one.
      feedbackTint_ = state.feedback->tint;
      showFeedbackTint();
    }
  }
  if (changed(&State::note)) {
    note_->setVisible(state.note.has_value());
    // With no note, the text is cleared to an empty string as well as hidden.
    note_->setText(qtext(state.note.value_or(std::string())));
  }
}

void SecuritySettingsPane::showFeedbackTint() {
  feedbackSymbol_->setTint(SettingsCard::legibleTint(feedbackTint_, palette(), kSymbolContrast));
}

void SecuritySettingsPane::changeEvent(QEvent* event) {
  SettingsPaneForm::changeEvent(event);
  // The base handler runs first. Then, on a palette change only, the symbol tint is derived again
  // against the new palette from the stored feedbackTint_.
  if (event->type() == QEvent::PaletteChange) showFeedbackTint();
}

void SecuritySettingsPane::sealedUnlockClicked() {
  // Commands: each reports through the model's feedback and status line and never throws.
  if (state().offersDisable) {
    // state() is the last state applied, and offersDisable copies sealedEnabled, so the click acts
    // on what the button was showing.
    model_.disableSecureEnclaveUnlock();
  } else {
    model_.enableSecureEnclaveUnlock();
  }
}

}  // namespace orv
