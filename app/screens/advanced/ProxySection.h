#pragma once

#include "app/broker/ProxyRecords.h"
#include "app/design/ORVCard.h"
#include "app/design/RowFrame.h"
#include "app/model/FormFields.h"
#include "app/model/ModelFaces.h"
#include "app/screens/advanced/ProxySectionState.h"
#include "app/screens/common/StateView.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;

namespace orv {

class LabelButton;
class RevokeLabelButton;
class RowLead;
class Slot;
class SymbolImage;

// One proxy profile, active or revoked: its dot, name and "<agent> · active|revoked" line, then "Copy run"
// and "Revoke", both unusable once the profile is revoked. Revoke asks first in a window-modal dialog
// ("orv-proxy-row-revoke-confirmation"); nothing is sent before its "Revoke". Named "orv-proxy-row-<id>";
// its parts "orv-proxy-row-dot", "-name", "-detail", "-copy", "-revoke".
class ProxyRowView : public RowFrame, public StatePresenter<ProxyRowViewState> {
  Q_OBJECT
 public:
  ProxyRowView(ProxiesFace& model, ProxyProfileSummary profile, const ProxyRowViewState& state,
               QWidget* parent = nullptr);

  // The same profile with newer values.
  void update(ProxyProfileSummary profile, const ProxyRowViewState& state);
  // The profile's list identity.
  const std::string& id() const { return profile_.id; }
  QMessageBox* confirmation() const { return confirmation_; }

 private:
  ProxyRowView(ProxiesFace& model, ProxyProfileSummary profile, QWidget* content, QWidget* parent);
  void apply(const ProxyRowViewState& state) override;
  void askToRevoke();

  ProxiesFace& model_;
  ProxyProfileSummary profile_;
  QPointer<QMessageBox> confirmation_;
  RowLead* lead_;
  LabelButton* copy_;
  RevokeLabelButton* revoke_;
};

// The button that shows and hides the revoked profiles: a chevron, the count with its archive symbol, and
// "Shown" or "Hidden" at the far end, on an inset of its own. Named "orv-proxy-history-toggle"; its parts
// "-chevron", "-count", "-trailing".
class ProxyHistoryToggle : public QPushButton {
  Q_OBJECT
 public:
  explicit ProxyHistoryToggle(QWidget* parent = nullptr);

  void present(const ProxyHistoryToggleState& state);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SymbolImage* chevron_;
  Slot* count_;
  QLabel* trailing_;
};

// The advanced screen's third section: the form that makes a proxy profile from an agent key, a connected
// account and a route (a catalogue template or a custom origin and path), then the active profiles, then
// the revoked ones behind a toggle. The chosen template and the open history are the section's own and
// start again (the custom route, the history hidden) whenever it is built; the form lives in the model.
// Pickers hold each item's tag as item data: a model value that names no item shows no selection and is
// left as it is; only a user's pick runs its steps. Named "orv-proxy-section"; its parts
// "orv-proxy-key-picker", "-connection-picker", "-recommended", "-template-picker", "-route-caption",
// "-profile-name", "-origin", "-path", "-create", "-empty-slot", "-active-rows", "-history-toggle",
// "-history".
class ProxySection : public ORVCard, public StateView<ProxySectionState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ProxiesFace, const AgentKeysFace>;

  explicit ProxySection(Faces model, QWidget* parent = nullptr);

  const std::vector<ProxyRowView*>& activeRows() const { return activeRows_; }
  const std::vector<ProxyRowView*>& revokedRows() const { return revokedRows_; }
  // The history opens and closes at once when set; by default as the desktop asks.
  void setReduceMotion(bool reduceMotion) { reduceMotion_ = reduceMotion; }
  // While the history is opening or closing.
  bool historyMoving() const;

 private:
  using StateView<ProxySectionState>::render;
  ProxySectionState makeState() const override;
  void apply(const ProxySectionState& state) override;
  QWidget* selectionRow();
  QLayout* createRow();
  QLineEdit* formField(Field<std::string> ProxyFormFields::*field, std::string_view prompt, const char* name);
  void chooseTemplate(const QString& id);
  void placeRows(std::vector<ProxyRowView*>& rows, QVBoxLayout& layout,
                 const std::vector<ProxyProfileSummary>& profiles, const std::vector<ProxyRowViewState>& states);
  void toggleHistory();
  void moveHistory(bool shown);

  Faces model_;
  // The section's own view state.
  std::string selectedTemplateID_{ProxySectionText::customTemplateID};
  bool showRevokedProfiles_ = false;
  bool reduceMotion_;

  QComboBox* keyPicker_;
  QComboBox* connectionPicker_;
  QComboBox* templatePicker_;
  QLabel* routeCaption_;
  QLineEdit* profileName_;
  QLineEdit* origin_;
  QLineEdit* path_;
  LabelButton* create_;
  Slot* empty_;
  QVBoxLayout* activeLayout_;
  ProxyHistoryToggle* toggle_;
  QWidget* history_;
  QVBoxLayout* historyLayout_;
  QVariantAnimation* historyMotion_ = nullptr;
  std::vector<ProxyRowView*> activeRows_;
  std::vector<ProxyRowView*> revokedRows_;
};

}  // namespace orv
