#pragma once

#include "app/dashboard/DashboardInputs.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/Slot.h"
#include "app/screens/root/ContentViewState.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv {

class Clock;
class DashboardEngine;
class URLOpener;

// The embedded dashboard as the root view holds it: the page's widget, and the coordinator through
// which the page gets its inputs and reports back. The coordinator goes with the widget.
struct EmbeddedDashboard {
  QWidget* widget = nullptr;
  DashboardWebViewCoordinator* coordinator = nullptr;
};

// Builds the embedded dashboard for `inputs` as a child of `parent`.
using DashboardFactory = std::function<EmbeddedDashboard(const DashboardInputs& inputs, QWidget* parent)>;

// The dashboard web view trusting the broker port of `identity`, on `clock`, opening external links
// with `opener`, from `engine`. When the engine cannot start, the page reports its load failed.
DashboardFactory webDashboardFactory(const ORVRuntimeIdentity& identity, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<URLOpener> opener, std::shared_ptr<DashboardEngine> engine);

// The load error a page reports when the web engine could not start.
inline constexpr int kEngineUnavailableErrorCode = -1;

// The root view's dashboard surface: the snapshot of the model the page is fed from, the page while
// the snapshot lets it exist, the cover over it (the operator unlock or the loading view), and what
// the page's reports do. A load failure and a vault-reset request are the root view's to act on, so
// they leave as signals; a page stopped from reaching a foreign listener on the broker port tells the
// model, and the page goes when the model no longer holds the broker verified.
class DashboardBinding final : public QObject {
  Q_OBJECT

 public:
  DashboardBinding(ModelFaces<ServiceFace, VaultSessionFace, SettingsFace> model, DashboardFactory makeDashboard,
                   const QUrl& identityBrokerURL, QObject* parent);

  const DashboardSnapshot& snapshot() const { return snapshot_; }
  // The page's widget while it exists.
  QWidget* pageWidget() const;

  // Takes the snapshot again when `values` differ from those it was last taken from; the model's own
  // vault word alone does not count (it is read when something else changes). Says what changed.
  std::optional<DashboardSyncOutcome> sync(const DashboardModelValues& values);
  // The dashboard surface's widget: the page at the bottom, its cover above. The binding fills it
  // until `leave`.
  QWidget* makeSurface(QWidget* parent);
  // The surface is being replaced: the page goes.
  void leave();
  // Builds, updates or removes the page as the snapshot asks (`outcome`: what the last sync changed),
  // runs the automatic unlock and puts up the cover.
  void render(const std::optional<DashboardSyncOutcome>& outcome);
  // The page counts as not ready: the loading view covers it until it reports ready again.
  void markNotReady();

 signals:
  void loadFailed();
  void vaultResetRequested();

 private:
  void build();
  void tearDown();
  void connectPage(DashboardWebViewCoordinator& coordinator);
  void runAutomaticUnlock();
  void renderCover();

  ModelFaces<ServiceFace, VaultSessionFace, SettingsFace> model_;
  DashboardFactory makeDashboard_;
  DashboardSnapshot snapshot_;
  std::optional<DashboardModelValues> lastSynced_;
  // The surface's two layers while the dashboard is placed.
  QPointer<Slot> page_;
  QPointer<Slot> cover_;
  QPointer<DashboardWebViewCoordinator> coordinator_;
  std::optional<DashboardCover> coverShown_;
  std::optional<std::string> autoUnlockKey_;
};

}  // namespace orv
