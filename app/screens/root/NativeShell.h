#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/root/NativeShellState.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QSplitter;

namespace QCoro {
template <typename T>
class Task;
}

namespace orv {

class Cancellation;
class Clock;
class MainWindowToolbar;
class ORVSidebar;
class SidebarSelection;
class Slot;
class StatusBannerView;
class URLOpener;

// The main window's own navigation surface: the sidebar beside the detail column, which holds the
// title and the toolbar over the screen of the current selection, with the model's status banner laid
// over its top. The selection belongs to the root view; the shell only reads it, and the screens and
// the sidebar set it.
//
// A banner shows from the moment the model publishes it, or from the moment the shell comes on screen
// when it was published before, and removes itself on `clock` 4 seconds later (7 for an error) unless
// a newer banner has replaced it; its dismiss button removes it at once.
class NativeShell : public QWidget, public StateView<NativeShellState> {
  Q_OBJECT
 public:
  static constexpr int kSidebarMinimumWidth = 220;
  static constexpr int kSidebarIdealWidth = 240;
  static constexpr int kSidebarMaximumWidth = 300;
  static constexpr int kBannerMaximumWidth = 580;

  // Every face a screen of the detail column may take.
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace, ApprovalsFace,
                           SettingsFace, ProxiesFace>;

  // `clock` times the banners and the screens' copy confirmations; it and `opener` must outlive the shell.
  NativeShell(Faces model, SidebarSelection& selection, URLOpener& opener, Clock& clock, bool reduceMotion,
              QWidget* parent = nullptr);
  ~NativeShell() override;

  const DetailRoute& route() const { return state().route; }
  QWidget* detail() const;
  StatusBannerView* banner() const { return banner_; }
  // With reduced motion, banners appear without moving and the sidebar's hover does not animate.
  void setReduceMotion(bool reduceMotion);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  NativeShellState makeState() const override;
  void apply(const NativeShellState& state) override;
  QWidget* makeHeader(QWidget* parent);
  // Shows the banner on the model while the shell is on screen, unless it shows already.
  void renderBanner();
  void placeBanner();
  void removeBanner();
  static QCoro::Task<void> removeBannerLater(QPointer<NativeShell> shell, Clock& clock, StatusBanner banner,
                                             std::shared_ptr<Cancellation> cancellation);

  Faces model_;
  SidebarSelection& selection_;
  URLOpener& opener_;
  Clock& clock_;
  bool reduceMotion_;

  QSplitter* splitter_;
  ORVSidebar* sidebar_;
  QWidget* column_;
  QLabel* title_;
  MainWindowToolbar* toolbar_;
  Slot* detail_;
  StatusBannerView* banner_ = nullptr;
  std::shared_ptr<Cancellation> bannerTimer_;
};

}  // namespace orv
