/*
 * Hosts one fallback screen in a slot and chooses it again from the model: followModel drives
 * makeState and apply on model changes, and apply either swaps the slot's content for a new screen
 * or, for the vault screen, only changes its mode. Screens report back through signals: the vault
 * screen's completion refreshes the model, while the other two forward their retries as this
 * view's retryRequested.
 */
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

WebViewFallback::WebViewFallback(Faces model, URLOpener& opener, QWidget* parent)
    : QWidget(parent), model_(model), opener_(opener) {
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
  // The same choice with a vault mode means the current screen is the vault screen that makeScreen
  // built, which is why the cast holds; the first apply, with no last state, always builds.
  if (last && last->choice == state.choice && state.vaultMode) {
    static_cast<NativeVaultSecurityFallback*>(current())->setMode(*state.vaultMode);
  } else {
    screen_->replace(makeScreen(state));
  }
}

QWidget* WebViewFallback::makeScreen(const State& state) {
  switch (state.choice) {
    case WebViewFallbackChoice::vaultSecurity: {
      auto* screen = new NativeVaultSecurityFallback(model_.vaultFace(), *state.vaultMode);
      // Refreshing after completion lets the next state reflect the new vault status and choose
      // another screen.
      connect(screen, &NativeVaultSecurityFallback::completed, this, [this] { model_.modelFace().refresh(); });
      return screen;
    }
    case WebViewFallbackChoice::operatorUnlock: {
      auto* screen = new NativeOperatorUnlockFallback(model_.vaultFace(), false);
      connect(screen, &NativeOperatorUnlockFallback::retryRequested, this, &WebViewFallback::retryRequested);
      return screen;
    }
    // Generic falls out of the switch to the shared return below, which also covers any value the
    // cases do not name.
    case WebViewFallbackChoice::generic: break;
  }
  auto* screen = new GenericDashboardFallback(model_.settingsFace(), opener_);
  connect(screen, &GenericDashboardFallback::retryRequested, this, &WebViewFallback::retryRequested);
  return screen;
}

}  // namespace orv
