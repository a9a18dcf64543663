#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/sidebar/SidebarStatusFooterState.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace orv {

// The sidebar's bottom line: a coloured dot, a title and a detail saying whether the service is on,
// whether the vault is open, whether the agent handoff is verified and what the last operation said.
// Read out as one element, "<title>, <detail>". Follows the model; writes nothing.
class SidebarStatusFooter : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor tint READ tint)
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, HandoffFace>;

  explicit SidebarStatusFooter(Faces model, QWidget* parent = nullptr);

  QColor tint() const { return rendered_ ? rendered_->tint : QColor(); }

  // The footer's state from the model's values.
  static SidebarStatusFooterState stateOf(
      ModelFaces<const ServiceFace, const VaultSessionFace, const HandoffFace> model);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  Faces model_;
  std::optional<SidebarStatusFooterState> rendered_;
  QWidget* dot_;
  QLabel* title_;
  QLabel* detail_;
};

}  // namespace orv
