#include "app/agents/BrowserHandoffQAReceipt.h"

namespace orv::BrowserHandoffQAReceipt {

void openDashboard(const QUrl& url, URLOpener& opener) { opener.open(url); }

}  // namespace orv::BrowserHandoffQAReceipt
