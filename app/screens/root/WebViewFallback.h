#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/root/WebViewFallbackState.h"

#include <QWidget>

namespace orv {

class Slot;
class URLOpener;

// What the main window shows when the embedded dashboard cannot be: the vault password screen while the
// vault is unconfigured or locked, the operator unlock screen while a ready service wants an operator
// session, else the load-failure card. The choice follows the model on every change; a screen that is
// replaced by another kind starts afresh, while the vault screen keeps its fields when only its mode
// changes. Each time it is shown it refreshes the model once, unless the service is ready, verified and
// protected by an operator session. The opener must outlive the view.
class WebViewFallback : public QWidget, public StateView<WebViewFallbackState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, SettingsFace>;

  WebViewFallback(Faces model, URLOpener& opener, QWidget* parent = nullptr);

  // The screen in place now.
  QWidget* current() const;

 signals:
  // A screen's "Try again", or the operator screen's unlock or reset, asks for the dashboard again.
  void retryRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  WebViewFallbackState makeState() const override;
  void apply(const WebViewFallbackState& state) override;
  QWidget* makeScreen(const WebViewFallbackState& state);

  Faces model_;
  URLOpener& opener_;
  Slot* screen_;
};

}  // namespace orv
