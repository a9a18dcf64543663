#include "app/screens/root/WebViewFallback.h"

#include "app/model/ModelObserver.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/root/GenericDashboardFallback.h"
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"
#include "app/screens/unlock/NativeVaultSecurityFallback.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = WebViewFallbackState;

WebViewFallback::WebViewFallback(Faces model, URLOpener& opener, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), model_(model), opener_(opener), onRetry_(std::move(onRetry)), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("orv-web-fallback"));
  layout_->setContentsMargins(0, 0, 0, 0);
  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

WebViewFallbackInputs WebViewFallback::inputs() const {
  return {
      .healthVault = model_.serviceFace().health().vault,
      .vaultStatus = model_.vaultFace().vaultStatus(),
      .brokerHealthReady = model_.serviceFace().brokerHealthReady(),
      .brokerIdentityVerified = model_.serviceFace().brokerIdentityVerified(),
      .operatorEnabled = model_.vaultFace().operatorStatus().enabled,
      .operatorUnlocked = model_.vaultFace().operatorUnlocked(),
  };
}

void WebViewFallback::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the desktop (un-minimised) is not a new showing.
  if (event->spontaneous()) return;
  if (State::refreshesWhenShown(inputs())) model_.modelFace().refresh();
}

void WebViewFallback::render() {
  State state = State::make(inputs());
  if (rendered_ && *rendered_ == state) return;
  if (rendered_ && rendered_->choice == state.choice && state.vaultMode) {
    static_cast<NativeVaultSecurityFallback*>(current_)->setMode(*state.vaultMode);
  } else {
    QWidget* next = makeScreen(state);
    if (current_) {
      delete layout_->replaceWidget(current_, next);
      current_->deleteLater();
      current_->hide();
    } else {
      layout_->addWidget(next);
    }
    current_ = next;
  }
  rendered_ = std::move(state);
}

QWidget* WebViewFallback::makeScreen(const State& state) {
  const auto retryAction = [this] { retry(); };
  switch (state.choice) {
    case WebViewFallbackChoice::vaultSecurity:
      return new NativeVaultSecurityFallback(
          model_.vaultFace(), *state.vaultMode, [this] { model_.modelFace().refresh(); }, retryAction);
    case WebViewFallbackChoice::operatorUnlock:
      return new NativeOperatorUnlockFallback(model_.vaultFace(), retryAction, false);
    case WebViewFallbackChoice::generic: break;
  }
  return new GenericDashboardFallback(model_.settingsFace(), opener_, retryAction);
}

void WebViewFallback::retry() {
  // The caller's action may replace this view: it runs from a copy.
  const std::function<void()> retryAction = onRetry_;
  if (retryAction) retryAction();
}

}  // namespace orv
