#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/connector/ConnectorScreenState.h"
#include "platform/URLOpener.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orv {

class ScreenScaffold;
class Slot;

// The screen of one app: its header card, then either the notice that says why the app cannot be
// connected now, or its accounts area (the linked accounts, the connect form, the last health result).
// The main window makes a new screen for each app, so the form is prepared once per visit: when the
// screen is first shown. Named "orv-connector-screen"; parts "orv-connector-header" (with
// "orv-connector-title", "-description", "-badges", "-connected-badge"), "orv-locked-notice",
// "orv-connected-accounts", "orv-connect-form", "orv-connector-add-another", "orv-health-result".
class ConnectorScreen : public QWidget, public StateView<ConnectorScreenState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace>;

  // `urlOpener` opens the provider's key page; the desktop's unless given.
  ConnectorScreen(Faces model, ConnectorSummary connector, QWidget* parent = nullptr,
                  std::shared_ptr<URLOpener> urlOpener = makeDesktopURLOpener());

  const ConnectorSummary& connector() const { return connector_; }
  // The extra form of "Add another account" or "Rotate key" is open.
  bool addingAnother() const { return inputs().addingAnother; }
  const std::optional<std::string>& initializedID() const { return initializedID_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ConnectorScreenInputs inputs() const;
  // The skeleton's render, not QWidget's.
  using StateView<ConnectorScreenState>::render;
  ConnectorScreenState makeState() const override;
  void apply(const ConnectorScreenState& state) override;
  QWidget* accountsArea(const ConnectorScreenState& state);
  void prepareForm();
  void addAnother();
  void cancelAddingAnother();
  void rotated();
  void openExtraForm();

  Faces model_;
  const ConnectorSummary connector_;
  std::shared_ptr<URLOpener> urlOpener_;
  std::optional<std::string> initializedID_;
  // The connected count when the extra form opened; none while it is closed. The form stays while that
  // count holds and this app's form is open: a new or disconnected account, or the form closed by a
  // successful link (a rotation keeps the count), ends it.
  std::optional<int64_t> extraFormCount_;

  ScreenScaffold* scaffold_;
  Slot* header_;
  Slot* area_;
  Slot* health_;
};

}  // namespace orv
