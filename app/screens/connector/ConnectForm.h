#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/design/ORVCard.h"
#include "app/model/FormFields.h"
#include "app/screens/common/StateView.h"
#include "app/screens/connector/ConnectFormState.h"

#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLayout;
class QLineEdit;
class QStackedWidget;

namespace orv {

class ConnectionsFace;
class LabelButton;
class Slot;
class URLOpener;

// The card in which one provider account of an app is linked. Its values live in the model (the chosen
// method, the key, the account id and label, the last failure); the fields write the model as the user
// types and are set only when the model's value differs, so the cursor and focus stay. The key goes to
// the model's link operation and nowhere else. One of three bodies shows, by the selected method's type:
// the API-key body, the OAuth notice or the local-adapter text.
//
// Named "orv-connect-form". Parts: "orv-connect-method-<n>" (only with two or more methods), the bodies
// "orv-connect-api-key", "-oauth", "-adapter"; the key body's "orv-connect-prompt", "-instructions",
// "-secret", "-error", "-account-options" (the disclosure), "-account-id", "-label", "-submit", "-get-key";
// "orv-connect-adapter-description"; "orv-connect-cancel" in each body while the form is `cancellable`.
class ConnectForm : public ORVCard, public StateView<ConnectFormState> {
  Q_OBJECT
 public:
  // Not `cancellable`: the form cannot be dismissed and shows no "Cancel".
  ConnectForm(ConnectionsFace& model, ConnectorSummary connector, bool cancellable,
              std::shared_ptr<URLOpener> urlOpener, QWidget* parent = nullptr);

  QLineEdit* secretField() const { return secret_; }

  // Return in the key field and the Connect button: hands a non-blank key to the model's link operation
  // for this form's app, whatever form was open before.
  void submit();

 signals:
  // "Cancel" was clicked.
  void cancelled();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The skeleton's render, not QWidget's.
  using StateView<ConnectFormState>::render;
  ConnectFormState makeState() const override;
  void apply(const ConnectFormState& state) override;
  // The parts, each made once.
  QWidget* methodPicker(const ConnectFormState& initial);
  QWidget* apiKeyBody(const ConnectFormState& initial);
  QLayout* accountOptions();
  QWidget* oauthBody(const ConnectFormState& initial);
  QWidget* adapterBody(const ConnectFormState& initial);
  // The row with "Cancel" while the form may be dismissed; hidden otherwise.
  QWidget* cancelRow(const ConnectFormState& initial, int topMargin);
  // A field that writes `field` of the model as the user types.
  QLineEdit* modelField(QLineEdit* edit, Field<std::string> ConnectFormFields::*field);
  void chooseMethod(int index);
  void showSegments(const ConnectFormState& state);
  void focusSecret();

  ConnectionsFace& model_;
  ConnectorSummary connector_;
  bool cancellable_;
  std::shared_ptr<URLOpener> urlOpener_;

  Slot* header_;
  QButtonGroup* methods_;
  QStackedWidget* bodies_;
  QLabel* prompt_;
  QLabel* instructions_;
  QLineEdit* secret_;
  QWidget* errorRow_;
  QLabel* error_;
  QAbstractButton* accountOptions_;
  QWidget* accountFields_;
  QLineEdit* accountID_;
  QLineEdit* label_;
  LabelButton* submit_;
  LabelButton* getKey_;
  QLabel* adapterDescription_;
};

}  // namespace orv
