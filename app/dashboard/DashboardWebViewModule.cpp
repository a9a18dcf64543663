// The web engine module's entry point: the program loads this module when it makes its first
// dashboard, and resolves the rest of what the view uses (its coordinator among it) from itself.

#include "app/dashboard/DashboardEngine.h"
#include "app/dashboard/DashboardWebView.h"

extern "C" Q_DECL_EXPORT QWidget* orvMakeDashboardWebView(const orv::DashboardInputs& inputs,
                                                          const orv::DashboardWebViewServices& services,
                                                          QWidget* parent,
                                                          orv::DashboardWebViewCoordinator** coordinator) {
  auto* view = new orv::DashboardWebView(inputs, services, parent);
  *coordinator = &view->coordinator();
  return view;
}

// The program's type for the entry point and the one above must agree.
static_assert(std::is_same_v<orv::DashboardEngine::MakeView, decltype(&orvMakeDashboardWebView)>);
