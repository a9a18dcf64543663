#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/sidebar/SidebarStatusFooterState.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace orv {

class FooterStatusMark;
class ShrinkingText;

// The sidebar's bottom line: a coloured dot, a title and a detail saying whether the service is on,
// whether the vault is open, whether the agent handoff is verified and what the last operation said.
// Read out as one element, "<title>, <detail>". Follows the model; writes nothing.
class SidebarStatusFooter : public QWidget, public StateView<SidebarStatusFooterState> {
  Q_OBJECT
  Q_PROPERTY(QColor tint READ tint)
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, HandoffFace>;

  explicit SidebarStatusFooter(Faces model, QWidget* parent = nullptr);

  QColor tint() const { return state().tint; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SidebarStatusFooterState makeState() const override;
  void apply(const SidebarStatusFooterState& state) override;

  Faces model_;
  FooterStatusMark* dot_;
  QLabel* title_;
  ShrinkingText* detail_;
};

}  // namespace orv
