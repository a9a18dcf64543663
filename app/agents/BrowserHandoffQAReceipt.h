#pragma once

#include "platform/URLOpener.h"

#include <QUrl>

namespace orv {

// Opening the local dashboard in the user's browser.
namespace BrowserHandoffQAReceipt {

// Opens `url` (the broker's address) in the default browser. Reports nothing.
void openDashboard(const QUrl& url, URLOpener& opener);

}  // namespace BrowserHandoffQAReceipt

}  // namespace orv
