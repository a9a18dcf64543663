#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/model/ModelFaces.h"
#include "app/screens/connector/ConnectorScreenState.h"
#include "platform/URLOpener.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace orv {

class ConnectForm;
class ConnectedAccountsList;
class ScreenScaffold;

// The screen of one app: its header card, then either the notice that says why the app cannot be
// connected now, or its accounts area (the linked accounts, the connect form, the last health result).
// The main window makes a new screen for each app, so the form is prepared once per visit: when the
// screen is first shown. Named "orv-connector-screen"; parts "orv-connector-header" (with
// "orv-connector-title", "-description", "-badges", "-connected-badge"), "orv-locked-notice",
// "orv-connected-accounts", "orv-connect-form", "orv-connector-add-another", "orv-health-result".
class ConnectorScreen : public QWidget {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace>;

  // `urlOpener` opens the provider's key page; the desktop's unless given.
  ConnectorScreen(Faces model, ConnectorSummary connector, QWidget* parent = nullptr,
                  std::shared_ptr<URLOpener> urlOpener = makeDesktopURLOpener());

  const ConnectorSummary& connector() const { return connector_; }
  const ConnectorScreenState& state() const { return *rendered_; }
  bool addingAnother() const { return addingAnother_; }
  const std::optional<std::string>& initializedID() const { return initializedID_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void prepareForm();
  void addAnother();
  void cancelAddingAnother();
  void rotated();
  void replaceHeader(const ConnectorHeaderState& header);
  void rebuildGateArea(const ConnectorScreenState& state);
  void replaceHealth(const std::optional<HealthResultState>& health);

  Faces model_;
  const ConnectorSummary connector_;
  std::shared_ptr<URLOpener> urlOpener_;
  std::optional<std::string> initializedID_;
  bool addingAnother_ = false;
  // What the watches compare with: the last connected count and form id seen.
  std::optional<int64_t> watchedCount_;
  std::optional<std::string> watchedSheetID_;
  std::optional<ConnectorScreenState> rendered_;

  ScreenScaffold* scaffold_;
  QWidget* header_ = nullptr;
  QWidget* gateArea_;
  QVBoxLayout* gateLayout_;
  QWidget* health_ = nullptr;
};

}  // namespace orv
