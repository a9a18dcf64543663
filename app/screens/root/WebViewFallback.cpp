#include "app/screens/root/WebViewFallback.h"

#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/Slot.h"
#include "app/screens/root/GenericDashboardFallback.h"
#include "app/screens/unlock/NativeOperatorUnlockFallback.h"
#include "app/screens/unlock/NativeVaultSecurityFallback.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = WebViewFallbackState;

WebViewFallback::WebViewFallback(Faces model, URLOpener& opener, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), model_(model), opener_(opener), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("orv-web-fallback"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  screen_ = new Slot(QStringLiteral("orv-web-fallback-screen"), this);
  layout->addWidget(screen_);
  followModel(model_.modelFace(), this);
}

QWidget* WebViewFallback::current() const { return screen_->content(); }

void WebViewFallback::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the desktop (un-minimised) is not a new showing.
  if (event->spontaneous()) return;
  if (State::refreshesWhenShown(WebViewFallbackInputs::read(model_))) model_.modelFace().refresh();
}

State WebViewFallback::makeState() const { return State::make(WebViewFallbackInputs::read(model_)); }

void WebViewFallback::apply(const State& state) {
  // The vault screen keeps its fields when only its mode changes; any other change is a new screen.
  const State* last = lastState();
  if (last && last->choice == state.choice && state.vaultMode) {
    static_cast<NativeVaultSecurityFallback*>(current())->setMode(*state.vaultMode);
  } else {
    screen_->replace(makeScreen(state));
  }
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
