#include "app/screens/unlock/NativeVaultSecurityFallback.h"

#include "app/design/BrandPalette.h"
#include "app/design/CenteredCard.h"
#include "app/design/LabelButton.h"
#include "app/design/SecureField.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/unlock/ORVVaultPasswordCopy.h"
#include "app/screens/unlock/ResetLocalVaultConfirmation.h"
#include "app/screens/unlock/VaultPasswordAttempt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace orv {

using State = NativeVaultSecurityFallbackState;
using namespace NativeVaultSecurityText;

NativeVaultSecurityFallback::NativeVaultSecurityFallback(VaultSessionFace& model, Mode mode,
                                                         std::function<void()> onComplete,
                                                         std::function<void()> onRetry, QWidget* parent)
    : ORVWindowBackground(parent),
      model_(model),
      mode_(mode),
      onComplete_(std::move(onComplete)),
      onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("orv-vault-screen"));
  setPalette(brandPalette());

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  headerSymbol_ = new SymbolImage(
      QString(), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::largeTitle), .tint = BrandPalette::accent});
  headerSymbol_->setObjectName(QStringLiteral("orv-vault-symbol"));
  header->addWidget(headerSymbol_, 0, Qt::AlignTop);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(4);
  title_ = styledLabel(QString(), textFont(TextStyle::title2, QFont::DemiBold), BrandPalette::textPrimary);
  title_->setObjectName(QStringLiteral("orv-vault-title"));
  subtitle_ = styledLabel(QString(), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  subtitle_->setObjectName(QStringLiteral("orv-vault-subtitle"));
  subtitle_->setWordWrap(true);
  headings->addWidget(title_);
  headings->addWidget(subtitle_);
  header->addLayout(headings, 1);
  column->addLayout(header);

  auto* fields = new QVBoxLayout;
  fields->setSpacing(10);
  passphraseField_ = secureField(qtext(passphrasePrompt));
  passphraseField_->setObjectName(QStringLiteral("orv-vault-passphrase"));
  confirmField_ = secureField(qtext(confirmPrompt));
  confirmField_->setObjectName(QStringLiteral("orv-vault-passphrase-confirm"));
  errorLabel_ = styledLabel(QString(), textFont(TextStyle::footnote, QFont::Medium), BrandPalette::danger);
  errorLabel_->setObjectName(QStringLiteral("orv-vault-error"));
  errorLabel_->setWordWrap(true);
  fields->addWidget(passphraseField_);
  fields->addWidget(confirmField_);
  fields->addWidget(errorLabel_);
  column->addLayout(fields);
  // Return in either field presses the primary button, which does nothing while it is disabled.
  for (QLineEdit* field : {passphraseField_, confirmField_}) {
    connect(field, &QLineEdit::returnPressed, this, [this] { primaryButton_->click(); });
  }

  buttonRow_ = new QHBoxLayout;
  buttonRow_->setSpacing(10);
  buttonRow_->addStretch(1);
  column->addLayout(buttonRow_);

  resetLink_ = new LabelButton(qtext(forgotPassword), {.systemImage = qtext(forgotPasswordSymbol),
                                                       .style = LabelButtonStyle::borderless,
                                                       .tint = BrandPalette::warning});
  resetLink_->setObjectName(QStringLiteral("orv-vault-forgot-password"));
  resetLink_->setToolTip(qtext(forgotPasswordHelp));
  connect(resetLink_, &QPushButton::clicked, this, &NativeVaultSecurityFallback::askToResetForgottenPassword);
  column->addWidget(resetLink_, 0, Qt::AlignLeft);

  centerCard(this, content, {.card = {.padding = 28, .tint = BrandPalette::accent, .radius = 12}});
  // The screen shows no value of the model, so it observes none: it changes only by its own actions.
  render();
}

void NativeVaultSecurityFallback::setMode(Mode mode) {
  mode_ = mode;
  render();
}

void NativeVaultSecurityFallback::render() {
  State state = State::make(mode_, isWorking_, isResettingLocalVault_, inlineError_);
  if (rendered_ && *rendered_ == state) return;
  const State* last = rendered_ ? &*rendered_ : nullptr;
  const auto changed = [&](auto member) { return !last || last->*member != state.*member; };

  if (changed(&State::headerSymbol)) headerSymbol_->setSymbol(qtext(state.headerSymbol));
  if (changed(&State::title)) title_->setText(qtext(state.title));
  if (changed(&State::subtitle)) subtitle_->setText(qtext(state.subtitle));
  if (changed(&State::showsConfirmField)) confirmField_->setVisible(state.showsConfirmField);
  if (changed(&State::showsResetLink)) resetLink_->setVisible(state.showsResetLink);
  if (changed(&State::inlineError)) {
    errorLabel_->setText(qtext(state.inlineError));
    errorLabel_->setVisible(!state.inlineError.empty());
  }
  const bool newButton = changed(&State::primaryTitle);
  if (newButton) replacePrimaryButton(qtext(state.primaryTitle));
  if (newButton || changed(&State::busy)) {
    passphraseField_->setEnabled(!state.busy);
    confirmField_->setEnabled(!state.busy);
    primaryButton_->setEnabled(!state.busy);
    primaryButton_->setInFlight(state.busy);
    resetLink_->setEnabled(!state.busy);
  }
  if (changed(&State::resetInFlight)) resetLink_->setInFlight(state.resetInFlight);
  rendered_ = std::move(state);
}

// A button's label is fixed when it is made, so a new title is a new button in the old one's place.
void NativeVaultSecurityFallback::replacePrimaryButton(const QString& title) {
  auto* button = new LabelButton(title, {.systemImage = qtext(primarySymbol),
                                         .style = LabelButtonStyle::borderedProminent,
                                         .tint = BrandPalette::accent,
                                         .size = ControlSize::large});
  button->setObjectName(QStringLiteral("orv-vault-primary-action"));
  button->setToolTip(title);
  connect(button, &QPushButton::clicked, this, &NativeVaultSecurityFallback::submit);
  if (primaryButton_) {
    delete buttonRow_->replaceWidget(primaryButton_, button);
    delete primaryButton_;
  } else {
    buttonRow_->insertWidget(0, button);
  }
  primaryButton_ = button;
}

void NativeVaultSecurityFallback::submit() {
  if (isWorking_ || isResettingLocalVault_) return;
  inlineError_.clear();
  isWorking_ = true;
  render();
  awaitSubmit(this, model_, mode_, passphraseField_->text().toStdString(), confirmField_->text().toStdString());
}

void NativeVaultSecurityFallback::askToResetForgottenPassword() {
  if (isWorking_ || isResettingLocalVault_) return;
  if (resetConfirmation_ && resetConfirmation_->isVisible()) return;
  resetConfirmation_ = openResetLocalVaultConfirmation(this, [screen = QPointer(this)] {
    if (screen) screen->resetForgottenPassword();
  });
}

void NativeVaultSecurityFallback::resetForgottenPassword() {
  if (isWorking_ || isResettingLocalVault_) return;
  inlineError_.clear();
  isResettingLocalVault_ = true;
  render();
  awaitReset(this, model_);
}

void NativeVaultSecurityFallback::finish(bool NativeVaultSecurityFallback::*flag, std::optional<std::string> failure) {
  if (failure) {
    inlineError_ = std::move(*failure);
    this->*flag = false;
    render();
    return;
  }
  passphraseField_->clear();
  confirmField_->clear();
  // The caller's action may replace this screen: it runs from a copy, and the screen is touched
  // afterwards only while it still exists.
  const QPointer<NativeVaultSecurityFallback> alive(this);
  const std::function<void()> onComplete = onComplete_;
  if (onComplete) onComplete();
  if (!alive) return;
  this->*flag = false;
  render();
}

QCoro::Task<void> NativeVaultSecurityFallback::awaitSubmit(QPointer<NativeVaultSecurityFallback> screen,
                                                           VaultSessionFace& model, Mode mode, std::string passphrase,
                                                           std::string confirm) {
  std::optional<std::string> failure;
  if (mode == Mode::setup) {
    failure = co_await vaultPasswordFailure(model.setupVaultPassphrase(std::move(passphrase), std::move(confirm)));
  } else {
    failure = co_await vaultPasswordFailure(model.unlockVaultPassphrase(std::move(passphrase)));
  }
  if (screen) screen->finish(&NativeVaultSecurityFallback::isWorking_, std::move(failure));
}

QCoro::Task<void> NativeVaultSecurityFallback::awaitReset(QPointer<NativeVaultSecurityFallback> screen,
                                                          VaultSessionFace& model) {
  std::optional<std::string> failure = co_await vaultPasswordFailure(model.resetLocalVaultForForgottenPassword());
  if (screen) screen->finish(&NativeVaultSecurityFallback::isResettingLocalVault_, std::move(failure));
}

}  // namespace orv
