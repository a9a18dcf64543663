#include "app/screens/unlock/NativeOperatorUnlockFallback.h"

#include "app/design/BrandPalette.h"
#include "app/design/CenteredCard.h"
#include "app/design/LabelButton.h"
#include "app/design/SecureField.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"
#include "app/model/ModelObserver.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"
#include "app/screens/unlock/ResetLocalVaultConfirmation.h"
#include "app/screens/unlock/VaultPasswordAttempt.h"
#include "core/OperatorSessionRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace orv {

using State = NativeOperatorUnlockFallbackState;
using namespace NativeOperatorUnlockText;

namespace {

LabelButton* unlockButton(std::string_view title) {
  return new LabelButton(qtext(title), {.systemImage = qtext(unlockSymbol),
                                        .style = LabelButtonStyle::borderedProminent,
                                        .tint = BrandPalette::accent,
                                        .size = ControlSize::large});
}

LabelButton* retryButton(const QString& name) {
  auto* button = new LabelButton(
      qtext(retryAction),
      {.systemImage = qtext(retrySymbol), .style = LabelButtonStyle::bordered, .size = ControlSize::large});
  button->setObjectName(name);
  button->setToolTip(qtext(retryHelp));
  return button;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  for (QWidget* button : buttons) row->addWidget(button, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return row;
}

}  // namespace

NativeOperatorUnlockFallback::NativeOperatorUnlockFallback(VaultSessionFace& model, std::function<void()> onRetry,
                                                           bool showsRetryButton, QWidget* parent)
    : ORVWindowBackground(parent), model_(model), onRetry_(std::move(onRetry)), showsRetryButton_(showsRetryButton) {
  setObjectName(QStringLiteral("orv-operator-screen"));
  setPalette(brandPalette());

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  auto* symbol = new SymbolImage(qtext(headerSymbol), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::largeTitle),
                                                       .tint = BrandPalette::accent});
  symbol->setObjectName(QStringLiteral("orv-operator-symbol"));
  header->addWidget(symbol, 0, Qt::AlignTop);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(4);
  auto* titleLabel = styledLabel(qtext(title), textFont(TextStyle::title2, QFont::DemiBold), BrandPalette::textPrimary);
  titleLabel->setObjectName(QStringLiteral("orv-operator-title"));
  subtitle_ = styledLabel(QString(), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  subtitle_->setObjectName(QStringLiteral("orv-operator-subtitle"));
  subtitle_->setWordWrap(true);
  hint_ = styledLabel(QString(), textFont(TextStyle::footnote, QFont::Medium), BrandPalette::textSecondary);
  hint_->setObjectName(QStringLiteral("orv-operator-hint"));
  hint_->setWordWrap(true);
  headings->addWidget(titleLabel);
  headings->addWidget(subtitle_);
  headings->addWidget(hint_);
  header->addLayout(headings, 1);
  column->addLayout(header);

  passphraseForm_ = new QWidget;
  passphraseForm_->setObjectName(QStringLiteral("orv-operator-passphrase-form"));
  auto* passphraseColumn = new QVBoxLayout(passphraseForm_);
  passphraseColumn->setContentsMargins(0, 0, 0, 0);
  passphraseColumn->setSpacing(10);
  passphraseField_ = secureField(qtext(passphrasePrompt));
  passphraseField_->setObjectName(QStringLiteral("orv-operator-passphrase"));
  errorLabel_ = styledLabel(QString(), textFont(TextStyle::footnote, QFont::Medium), BrandPalette::danger);
  errorLabel_->setObjectName(QStringLiteral("orv-operator-passphrase-error"));
  errorLabel_->setWordWrap(true);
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
  passphraseColumn->addWidget(passphraseField_);
  passphraseColumn->addWidget(errorLabel_);
  passphraseColumn->addLayout(buttonRow({unlockButton_, passphraseRetryButton_}));
  passphraseColumn->addWidget(resetLink_, 0, Qt::AlignLeft);
  column->addWidget(passphraseForm_);
  // Return in the field presses Unlock, which does nothing while it is disabled.
  connect(passphraseField_, &QLineEdit::returnPressed, unlockButton_, &QAbstractButton::click);
  connect(unlockButton_, &QPushButton::clicked, this, &NativeOperatorUnlockFallback::submitPassphrase);
  connect(resetLink_, &QPushButton::clicked, this, &NativeOperatorUnlockFallback::askToResetForgottenPassword);

  plainForm_ = new QWidget;
  plainForm_->setObjectName(QStringLiteral("orv-operator-plain-form"));
  auto* plainColumn = new QVBoxLayout(plainForm_);
  plainColumn->setContentsMargins(0, 0, 0, 0);
  plainColumn->setSpacing(16);
  statusDetail_ = styledLabel(QString(), textFont(TextStyle::footnote, QFont::Medium), BrandPalette::textSecondary);
  statusDetail_->setObjectName(QStringLiteral("orv-operator-status-detail"));
  statusDetail_->setWordWrap(true);
  // No shortcut and no default: the plain unlock opens a macOS prompt only when clicked.
  plainUnlockButton_ = unlockButton(plainUnlockAction);
  plainUnlockButton_->setObjectName(QStringLiteral("orv-operator-plain-unlock"));
  plainUnlockButton_->setAutoDefault(false);
  plainRetryButton_ = retryButton(QStringLiteral("orv-operator-plain-retry"));
  plainColumn->addWidget(statusDetail_);
  plainColumn->addLayout(buttonRow({plainUnlockButton_, plainRetryButton_}));
  column->addWidget(plainForm_);
  // The model reports the outcome through its own state, which this screen follows.
  connect(plainUnlockButton_, &QPushButton::clicked, this, [this] { model_.unlockOperatorSession(); });

  for (LabelButton* button : {passphraseRetryButton_, plainRetryButton_}) {
    connect(button, &QPushButton::clicked, this, &NativeOperatorUnlockFallback::retry);
  }

  centerCard(this, content, {.card = {.padding = 28, .tint = BrandPalette::accent, .radius = 12}});
  new ModelObserver(model_, this, [this] { render(); });
  render();
}

void NativeOperatorUnlockFallback::render() {
  State state = State::make({
      .operatorPassphraseRequired = model_.operatorPassphraseRequired(),
      .unlockMethod = model_.operatorStatus().unlockMethod,
      // Asked afresh each time: the computer's authentication can change while the screen shows.
      .available = model_.availableUnlockMethod(),
      .statusMessage = model_.statusMessage(),
      .operatorUnlockInProgress = model_.operatorUnlockInProgress(),
      .showsRetryButton = showsRetryButton_,
      .isUnlockingWithPassphrase = isUnlockingWithPassphrase_,
      .isResettingLocalVault = isResettingLocalVault_,
      .inlineError = inlineError_,
  });
  if (rendered_ && *rendered_ == state) return;
  const State* last = rendered_ ? &*rendered_ : nullptr;
  const auto changed = [&](auto member) { return !last || last->*member != state.*member; };

  if (changed(&State::passphraseForm)) {
    passphraseForm_->setVisible(state.passphraseForm);
    plainForm_->setVisible(!state.passphraseForm);
  }
  if (changed(&State::subtitle)) subtitle_->setText(qtext(state.subtitle));
  if (changed(&State::hint)) {
    hint_->setText(qtext(state.hint.value_or(std::string())));
    hint_->setVisible(state.hint.has_value());
  }
  if (changed(&State::inlineError)) {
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
  if (changed(&State::passphraseBusy)) {
    passphraseField_->setEnabled(!state.passphraseBusy);
    unlockButton_->setEnabled(!state.passphraseBusy);
    unlockButton_->setInFlight(state.passphraseBusy);
    passphraseRetryButton_->setEnabled(!state.passphraseBusy);
    resetLink_->setEnabled(!state.passphraseBusy);
  }
  if (changed(&State::plainBusy)) {
    plainUnlockButton_->setEnabled(!state.plainBusy);
    plainUnlockButton_->setInFlight(state.plainBusy);
    plainRetryButton_->setEnabled(!state.plainBusy);
  }
  if (changed(&State::resetInFlight)) resetLink_->setInFlight(state.resetInFlight);
  rendered_ = std::move(state);
}

void NativeOperatorUnlockFallback::submitPassphrase() {
  if (isUnlockingWithPassphrase_ || isResettingLocalVault_) return;
  inlineError_.clear();
  isUnlockingWithPassphrase_ = true;
  render();
  // An empty field goes to the model as it is; the model refuses it in its own words.
  awaitPassphraseUnlock(this, model_, passphraseField_->text().toStdString());
}

void NativeOperatorUnlockFallback::askToResetForgottenPassword() {
  if (isUnlockingWithPassphrase_ || isResettingLocalVault_) return;
  if (resetConfirmation_ && resetConfirmation_->isVisible()) return;
  resetConfirmation_ = openResetLocalVaultConfirmation(this, [screen = QPointer(this)] {
    if (screen) screen->resetForgottenPassword();
  });
}

void NativeOperatorUnlockFallback::resetForgottenPassword() {
  if (isUnlockingWithPassphrase_ || isResettingLocalVault_) return;
  inlineError_.clear();
  isResettingLocalVault_ = true;
  render();
  awaitReset(this, model_);
}

void NativeOperatorUnlockFallback::retry() {
  // The caller's action may replace this screen: it runs from a copy.
  const std::function<void()> onRetry = onRetry_;
  if (onRetry) onRetry();
}

void NativeOperatorUnlockFallback::finish(bool NativeOperatorUnlockFallback::*flag,
                                          std::optional<std::string> failure) {
  if (failure) {
    inlineError_ = std::move(*failure);
    this->*flag = false;
    render();
    return;
  }
  passphraseField_->clear();
  const QPointer<NativeOperatorUnlockFallback> alive(this);
  retry();
  if (!alive) return;
  this->*flag = false;
  render();
}

QCoro::Task<void> NativeOperatorUnlockFallback::awaitPassphraseUnlock(QPointer<NativeOperatorUnlockFallback> screen,
                                                                      VaultSessionFace& model, std::string passphrase) {
  std::optional<std::string> failure =
      co_await vaultPasswordFailure(model.unlockVaultPassphrase(std::move(passphrase)));
  if (screen) screen->finish(&NativeOperatorUnlockFallback::isUnlockingWithPassphrase_, std::move(failure));
}

QCoro::Task<void> NativeOperatorUnlockFallback::awaitReset(QPointer<NativeOperatorUnlockFallback> screen,
                                                           VaultSessionFace& model) {
  std::optional<std::string> failure = co_await vaultPasswordFailure(model.resetLocalVaultForForgottenPassword());
  if (screen) screen->finish(&NativeOperatorUnlockFallback::isResettingLocalVault_, std::move(failure));
}

}  // namespace orv
