/*
 * Builds the operator unlock screen on a centered fallback card whose column holds a password form
 * and a plain form, only one of them visible at a time. The constructor connects both retry
 * buttons and the controller's success to retryRequested, then hooks the screen to the model with
 * followModel. Each render goes through makeState, which reads the model and the
 * PasswordFormController's status into a state. apply then copies into the widgets only the fields
 * that changed. The password unlock and the reset run through the controller, whose status changes
 * call render. The plain unlock calls the model directly, and the screen learns the outcome from
 * the model's own state.
 */
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SecureField.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/CenteredFallbackCard.h"
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"
#include "app/screens/unlock/PasswordFormController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = NativeOperatorUnlockFallbackState;
using namespace NativeOperatorUnlockText;

namespace {

// Gives both unlock buttons the same look. The caller sets each button's name and tooltip; the
// plain button's tooltip changes with the state in apply.
LabelButton* unlockButton(std::string_view title) {
  return new LabelButton(qtext(title), {.systemImage = qtext(unlockSymbol),
                                        .style = LabelButtonStyle::borderedProminent,
                                        .tint = BrandPalette::accent,
                                        .size = ControlSize::large});
}

// The two retry buttons differ only by object name. The constructor connects both of them to
// retryRequested.
LabelButton* retryButton(const QString& name) {
  auto* button = new LabelButton(
      qtext(retryAction),
      {.systemImage = qtext(retrySymbol), .style = LabelButtonStyle::bordered, .size = ControlSize::large});
  button->setObjectName(name);
  button->setToolTip(qtext(retryHelp));
  return button;
}

// The stretch after the buttons keeps them at the row's left, at their own size, rather than
// spread across the card's width.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  for (QWidget* button : buttons) row->addWidget(button, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return row;
}

// Starts empty. apply sets the text and the visibility, and word wrap lets a long status or error
// line wrap inside the card.
QLabel* footnote(const QColor& color, const char* name) {
  QLabel* label = styledLabel(QString(), textFont(TextStyle::footnote, QFont::Medium), color);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

}  // namespace

NativeOperatorUnlockFallback::NativeOperatorUnlockFallback(VaultSessionFace& model, bool showsRetryButton,
                                                           QWidget* parent)
    : ORVWindowBackground(parent), model_(model), showsRetryButton_(showsRetryButton) {
  setObjectName(QStringLiteral("orv-operator-screen"));
  setPalette(brandPalette());

  const CenteredFallbackCard card = centerFallbackCard(this, {.symbol = qtext(headerSymbol),
                                                              .tint = BrandPalette::accent,
                                                              .title = qtext(title),
                                                              .name = QStringLiteral("orv-operator"),
                                                              .messageName = QStringLiteral("orv-operator-subtitle")});
  subtitle_ = card.message;
  hint_ = footnote(BrandPalette::textSecondary, "orv-operator-hint");
  card.headings->addWidget(hint_);
  // The forms must be built before the loop below, which reads passphraseRetryButton_ and
  // plainRetryButton_, and these do not exist until passphraseForm and plainForm create them.
  card.column->addWidget(passphraseForm());
  card.column->addWidget(plainForm());
  for (LabelButton* button : {passphraseRetryButton_, plainRetryButton_}) {
    connect(button, &QPushButton::clicked, this, &NativeOperatorUnlockFallback::retryRequested);
  }
  // Comes last because makeState dereferences form_ and apply touches every widget, so all of them
  // must exist before the first render.
  followModel(model_, this);
}

QWidget* NativeOperatorUnlockFallback::passphraseForm() {
  passphraseForm_ = new QWidget;
  passphraseForm_->setObjectName(QStringLiteral("orv-operator-passphrase-form"));
  auto* column = new QVBoxLayout(passphraseForm_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  passphraseField_ = secureField(qtext(passphrasePrompt));
  passphraseField_->setObjectName(QStringLiteral("orv-operator-passphrase"));
  errorLabel_ = footnote(BrandPalette::danger, "orv-operator-passphrase-error");
  unlockButton_ = unlockButton(unlockAction);
  unlockButton_->setObjectName(QStringLiteral("orv-operator-passphrase-unlock"));
  unlockButton_->setToolTip(qtext(unlockHelp));
  passphraseRetryButton_ = retryButton(QStringLiteral("orv-operator-passphrase-retry"));
  resetLink_ = new LabelButton(qtext(NativeVaultSecurityText::forgotPassword),
                               {.systemImage = qtext(NativeVaultSecurityText::forgotPasswordSymbol),
                                .style = LabelButtonStyle::borderless,
                                .tint = BrandPalette::warning});
  resetLink_->setObjectName(QStringLiteral("orv-operator-forgot-password"));
  resetLink_->setToolTip(qtext(NativeVaultSecurityText::forgotPasswordHelp));
  column->addWidget(passphraseField_);
  column->addWidget(errorLabel_);
  column->addLayout(buttonRow({unlockButton_, passphraseRetryButton_}));
  column->addWidget(resetLink_, 0, Qt::AlignLeft);

  // Watches only passphraseField_. The plain form has no field of its own and calls the model
  // without the controller.
  form_ = new PasswordFormController(passphraseForm_, {passphraseField_});
  connect(form_, &PasswordFormController::succeeded, this, &NativeOperatorUnlockFallback::retryRequested);
  // The form's working, resetting and error values live in the controller rather than the model,
  // so a change there must request a render itself.
  connect(form_, &PasswordFormController::statusChanged, this, [this] { render(); });
  // Return in the field presses Unlock, which does nothing while it is disabled.
  connect(passphraseField_, &QLineEdit::returnPressed, unlockButton_, &QAbstractButton::click);
  connect(unlockButton_, &QPushButton::clicked, this, [this] {
    // An empty field goes to the model as it is; the model refuses it in its own words.
    form_->submit([&model = model_, passphrase = passphraseField_->text().toStdString()] {
      return model.unlockVaultPassphrase(passphrase);
    });
  });
  connect(resetLink_, &QPushButton::clicked, this,
          [this] { form_->askToReset([&model = model_] { return model.resetLocalVaultForForgottenPassword(); }); });
  return passphraseForm_;
}

QWidget* NativeOperatorUnlockFallback::plainForm() {
  plainForm_ = new QWidget;
  plainForm_->setObjectName(QStringLiteral("orv-operator-plain-form"));
  auto* column = new QVBoxLayout(plainForm_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  statusDetail_ = footnote(BrandPalette::textSecondary, "orv-operator-status-detail");
  // No shortcut and no default: the plain unlock opens a macOS prompt only when clicked.
  plainUnlockButton_ = unlockButton(plainUnlockAction);
  plainUnlockButton_->setObjectName(QStringLiteral("orv-operator-plain-unlock"));
  plainUnlockButton_->setAutoDefault(false);
  plainRetryButton_ = retryButton(QStringLiteral("orv-operator-plain-retry"));
  column->addWidget(statusDetail_);
  column->addLayout(buttonRow({plainUnlockButton_, plainRetryButton_}));
  // The model reports the outcome through its own state, which this screen follows.
  connect(plainUnlockButton_, &QPushButton::clicked, this, [this] { model_.unlockOperatorSession(); });
  return plainForm_;
}

State NativeOperatorUnlockFallback::makeState() const {
  // Combines the model's values, the controller's current status and the fixed retry flag; nothing
  // else feeds the state.
  return State::make(NativeOperatorUnlockFallbackInputs::read(model_, form_->status(), showsRetryButton_));
}

void NativeOperatorUnlockFallback::apply(const State& state) {
  // Both forms flip together, so they stay mutually exclusive.
  if (changed(&State::passphraseForm)) {
    passphraseForm_->setVisible(state.passphraseForm);
    plainForm_->setVisible(!state.passphraseForm);
  }
  if (changed(&State::subtitle)) subtitle_->setText(qtext(state.subtitle));
  if (changed(&State::hint)) {
    // A hint of nullopt both clears the text and hides the label. For example, when the plain form
    // shows and the method is not the secure-enclave one, hintText returns nullopt, so no hint
    // line appears.
    hint_->setText(qtext(state.hint.value_or(std::string())));
    hint_->setVisible(state.hint.has_value());
  }
  if (changed(&State::inlineError)) {
    // An empty error clears the line and hides it, so no blank gap is left under the field.
    errorLabel_->setText(qtext(state.inlineError));
    errorLabel_->setVisible(!state.inlineError.empty());
  }
  if (changed(&State::primaryHelp)) plainUnlockButton_->setToolTip(qtext(state.primaryHelp));
  if (changed(&State::statusDetail)) {
    statusDetail_->setText(qtext(state.statusDetail.value_or(std::string())));
    statusDetail_->setVisible(state.statusDetail.has_value());
  }
  if (changed(&State::showsRetryButton)) {
    passphraseRetryButton_->setVisible(state.showsRetryButton);
    plainRetryButton_->setVisible(state.showsRetryButton);
  }
  // passphraseBusy is true during a reset as well as an unlock. A running reset therefore also
  // disables the field and both buttons and puts the spinner on Unlock, while the link's own
  // spinner follows resetInFlight below.
  if (changed(&State::passphraseBusy)) {
    passphraseField_->setEnabled(!state.passphraseBusy);
    unlockButton_->setEnabled(!state.passphraseBusy);
    unlockButton_->setInFlight(state.passphraseBusy);
    passphraseRetryButton_->setEnabled(!state.passphraseBusy);
    resetLink_->setEnabled(!state.passphraseBusy);
  }
  if (changed(&State::plainBusy)) {
    // plainBusy mirrors the model's operatorUnlockInProgress, so the button comes back only once
    // the model reports that the unlock ended.
    plainUnlockButton_->setEnabled(!state.plainBusy);
    plainUnlockButton_->setInFlight(state.plainBusy);
    plainRetryButton_->setEnabled(!state.plainBusy);
  }
  if (changed(&State::resetInFlight)) resetLink_->setInFlight(state.resetInFlight);
}

}  // namespace orv
