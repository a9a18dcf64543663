#pragma once

#include "app/dashboard/DashboardInputs.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "app/dashboard/DashboardWebViewServices.h"

#include <QLibrary>
#include <QObject>
#include <QString>
#include <QWidget>

namespace orv {

// The dashboard's web engine, loaded when the first dashboard is made. The engine and the OpenGL it
// draws with take a third of a second and a hundred megabytes, which a window that never shows the
// dashboard (the first-run screens) should not pay; so the engine lives in a module of its own, and
// the program links neither.
//
// The engine draws in a GL context shared with every window's. That context is made just before the
// module loads; a window that already exists was made for plain widgets and is remade when a GL
// child joins it, so its owner is told first (`webContentWillJoin`) and can move its content to a
// window made for both.
class DashboardEngine final : public QObject {
  Q_OBJECT

 public:
  // Builds the view for `inputs` as a child of `parent`; `coordinator` receives the view's
  // coordinator, which goes with the view.
  using MakeView = QWidget* (*)(const DashboardInputs& inputs, const DashboardWebViewServices& services,
                                QWidget* parent, DashboardWebViewCoordinator** coordinator);
  // The module's one entry point, of type `MakeView`.
  static constexpr const char* entryName = "orvMakeDashboardWebView";

  // The module as the bundle holds it: PlugIns beside the program's own folder.
  static QString bundledModulePath();

  explicit DashboardEngine(QString modulePath = bundledModulePath(), QObject* parent = nullptr);
  ~DashboardEngine() override;
  DashboardEngine(const DashboardEngine&) = delete;
  DashboardEngine& operator=(const DashboardEngine&) = delete;

  // Whether the shared GL context has been made: windows made from now on are made for the engine.
  bool started() const { return started_; }

  // The entry point, with the engine started the first time: the shared GL context, then
  // `webContentWillJoin` for the window `host` lies in, then the module. None when the engine cannot
  // start; that stays so, and `failure` says why.
  MakeView start(QWidget& host);
  const QString& failure() const { return failure_; }

 signals:
  // A view of the engine is about to join `window`.
  void webContentWillJoin(QWidget* window);

 private:
  void load();

  QString modulePath_;
  bool started_ = false;
  bool tried_ = false;
  MakeView make_ = nullptr;
  QString failure_;
  QLibrary module_;
};

}  // namespace orv
