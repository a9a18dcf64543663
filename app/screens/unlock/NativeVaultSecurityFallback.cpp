/*
 * Builds the vault password screen in a centered card: the password and confirmation fields, an
 * error line, a slot for the primary button and the forgotten-password link. Both fields go to a
 * PasswordFormController, which runs the model's operations one at a time. Every change goes
 * through render: makeState turns the mode and the controller's status into a
 * NativeVaultSecurityFallbackState, and apply pushes it onto the widgets. The controller's
 * statusChanged and setMode both re-render, and its succeeded is passed on as completed.
 */
#include "app/screens/unlock/NativeVaultSecurityFallback.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SecureField.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/CenteredFallbackCard.h"
#include "app/screens/common/Slot.h"
#include "app/screens/unlock/PasswordFormController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = NativeVaultSecurityFallbackState;
using namespace NativeVaultSecurityText;

// The model is held by reference, not owned.
NativeVaultSecurityFallback::NativeVaultSecurityFallback(VaultSessionFace& model, Mode mode, QWidget* parent)
    : ORVWindowBackground(parent), model_(model), mode_(mode) {
  setObjectName(QStringLiteral("orv-vault-screen"));
  setPalette(brandPalette());

  // The card provides the header symbol, title, message label and the column that everything below
  // is added to; apply sets their texts, not this call.
  const CenteredFallbackCard card = centerFallbackCard(this,
                                                       {.tint = BrandPalette::accent,
                                                        .name = QStringLiteral("orv-vault"),
                                                        .messageName = QStringLiteral("orv-vault-subtitle")},
                                                       {.spacing = 18});
  // Kept so apply can swap the header texts when the mode changes.
  headerSymbol_ = card.symbol;
  title_ = card.title;
  subtitle_ = card.message;

  auto* fields = new QVBoxLayout;
  fields->setSpacing(10);
  passphraseField_ = secureField(qtext(passphrasePrompt));
  passphraseField_->setObjectName(QStringLiteral("orv-vault-passphrase"));
  confirmField_ = secureField(qtext(confirmPrompt));
  confirmField_->setObjectName(QStringLiteral("orv-vault-passphrase-confirm"));
  // Starts empty; apply fills it and shows it only when the state carries an error.
  errorLabel_ = styledLabel(QString(), textFont(TextStyle::footnote, QFont::Medium), BrandPalette::danger);
  errorLabel_->setObjectName(QStringLiteral("orv-vault-error"));
  errorLabel_->setWordWrap(true);
  fields->addWidget(passphraseField_);
  fields->addWidget(confirmField_);
  fields->addWidget(errorLabel_);
  card.column->addLayout(fields);
  // Return in either field presses the primary button, which does nothing while it is disabled.
  for (QLineEdit* field : {passphraseField_, confirmField_}) {
    connect(field, &QLineEdit::returnPressed, this, [this] {
      // primary_ is read only when Return is pressed, after the constructor has made the slot; if
      // the slot holds no LabelButton the cast gives null and nothing is clicked.
      if (auto* button = qobject_cast<LabelButton*>(primary_->content())) button->click();
    });
  }

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(10);
  // Holds the current primary button; apply replaces its content whenever the primary title
  // changes.
  primary_ = new Slot(QStringLiteral("orv-vault-primary-slot"));
  buttonRow->addWidget(primary_);
  buttonRow->addStretch(1);
  card.column->addLayout(buttonRow);

  resetLink_ = new LabelButton(qtext(forgotPassword), {.systemImage = qtext(forgotPasswordSymbol),
                                                       .style = LabelButtonStyle::borderless,
                                                       .tint = BrandPalette::warning});
  resetLink_->setObjectName(QStringLiteral("orv-vault-forgot-password"));
  resetLink_->setToolTip(qtext(forgotPasswordHelp));
  card.column->addWidget(resetLink_, 0, Qt::AlignLeft);

  // The passphrase field is listed first, so it is focused on show and after a failure, and its
  // accessible description carries the error; both fields are emptied on success.
  form_ = new PasswordFormController(this, {passphraseField_, confirmField_});
  // Each successful setup, unlock or reset reaches the owner as completed.
  connect(form_, &PasswordFormController::succeeded, this, &NativeVaultSecurityFallback::completed);
  connect(form_, &PasswordFormController::statusChanged, this, [this] { render(); });
  // The controller asks first and runs the model's reset only after the destructive button; a
  // click while an operation runs is ignored.
  connect(resetLink_, &QPushButton::clicked, this,
          [this] { form_->askToReset([&model = model_] { return model.resetLocalVaultForForgottenPassword(); }); });
  // Fills the card, fields and buttons from the initial mode and the controller's empty status.
  render();
}

void NativeVaultSecurityFallback::setMode(Mode mode) {
  mode_ = mode;
  render();
}

// Nothing of the model enters the state: only mode_ and the controller's working, resetting and
// error.
State NativeVaultSecurityFallback::makeState() const { return State::make(mode_, form_->status()); }

void NativeVaultSecurityFallback::apply(const State& state) {
  // Each widget is touched only when changed holds for its member, so parts that did not change
  // are not set again.
  if (changed(&State::headerSymbol)) headerSymbol_->setSymbol(qtext(state.headerSymbol));
  if (changed(&State::title)) title_->setText(qtext(state.title));
  if (changed(&State::subtitle)) subtitle_->setText(qtext(state.subtitle));
  // Shown in setup only; text typed into it stays while hidden and is still cleared on success.
  if (changed(&State::showsConfirmField)) confirmField_->setVisible(state.showsConfirmField);
  if (changed(&State::showsResetLink)) resetLink_->setVisible(state.showsResetLink);
  if (changed(&State::inlineError)) {
    errorLabel_->setText(qtext(state.inlineError));
    // An empty error hides the line so it takes no room under the fields.
    errorLabel_->setVisible(!state.inlineError.empty());
  }
  // Labels are fixed at creation, so a new title means a new button.
  const bool newButton = changed(&State::primaryTitle);
  if (newButton) primary_->replace(primaryButton(qtext(state.primaryTitle)));
  // Also runs after a replacement because the fresh button has not had the busy flag applied yet.
  // For example, a setMode during an operation changes the title while busy stays true; without
  // newButton the new button would stay clickable.
  if (newButton || changed(&State::busy)) {
    auto* button = static_cast<LabelButton*>(primary_->content());
    passphraseField_->setEnabled(!state.busy);
    confirmField_->setEnabled(!state.busy);
    button->setEnabled(!state.busy);
    button->setInFlight(state.busy);
    resetLink_->setEnabled(!state.busy);
  }
  // The link shows its spinner only during a reset, while busy alone disables it for either
  // operation.
  if (changed(&State::resetInFlight)) resetLink_->setInFlight(state.resetInFlight);
}

LabelButton* NativeVaultSecurityFallback::primaryButton(const QString& title) {
  auto* button = new LabelButton(title, {.systemImage = qtext(primarySymbol),
                                         .style = LabelButtonStyle::borderedProminent,
                                         .tint = BrandPalette::accent,
                                         .size = ControlSize::large});
  button->setObjectName(QStringLiteral("orv-vault-primary-action"));
  button->setToolTip(title);
  // Every button made here is wired to submit, so a replaced button still works.
  connect(button, &QPushButton::clicked, this, &NativeVaultSecurityFallback::submit);
  return button;
}

void NativeVaultSecurityFallback::submit() {
  // The texts and the mode are copied at the click, so later edits, clearing of the fields or a
  // setMode do not change the attempt already running.
  form_->submit([&model = model_, mode = mode_, passphrase = passphraseField_->text().toStdString(),
                 confirm = confirmField_->text().toStdString()] {
    // In unlock mode the confirmation text is captured but not sent.
    return mode == Mode::setup ? model.setupVaultPassphrase(passphrase, confirm)
                               : model.unlockVaultPassphrase(passphrase);
  });
}

}  // namespace orv
