#pragma once

#include "app/dashboard/DashboardDialogPresenter.h"
#include "app/model/AppModelCollaborators.h"
#include "core/BrokerPeerIdentity.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/SystemLog.h"
#include "platform/URLOpener.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orv {

// What the dashboard's coordinator works with: the identity whose broker port is trusted, the clock
// of its timers, the desktop's URL opening, the dialogs' presenter (none: every dialog is refused; the
// web view puts message boxes in its place), the product web site's host names that external links
// may go to (empty: the build's web site), the system log that a failed load's reason goes to
// (none: the reason is not written), the listener rule every request to the broker port must pass
// when it is sent (empty: none passes), and the owner of the view's profile once the view has gone.
struct DashboardWebViewServices {
  ORVRuntimeIdentity identity;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<URLOpener> urlOpener;
  std::shared_ptr<DashboardDialogPresenter> dialogPresenter;
  std::vector<QString> externalLinkHosts;
  std::shared_ptr<platform::SystemLogWriter> log = platform::makeJournalLogWriter();
  std::function<bool(int port)> brokerListenersAreOurs = BrokerPeerIdentity::brokerListenersAreOurs;
  // Keeps a gone view's profile while its page's last requests are decided, and deletes it, should that
  // wait not be over, when it goes itself: something that goes before the application object, as the
  // dashboard engine does. None: the profile keeps itself until its wait is over or the application quits.
  QPointer<QObject> retiringProfileOwner;
};

}  // namespace orv
