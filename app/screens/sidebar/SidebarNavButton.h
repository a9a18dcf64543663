#pragma once

#include "app/screens/common/SidebarItem.h"

#include <QAbstractButton>

namespace orv {

class HoverHighlight;

// A sidebar destination: clicking sets the window's selection to its item. Its content stretches to
// the full width; behind it a rounded pewter fill shows while the selection equals its item exactly.
class SidebarNavButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(bool highlighted READ highlighted)
 public:
  SidebarNavButton(SidebarItem item, QWidget* content, SidebarSelection& selection, QWidget* parent = nullptr);

  const SidebarItem& item() const { return item_; }
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  HoverHighlight* hover() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SidebarItem item_;
  bool highlighted_ = false;
  HoverHighlight* hover_;
};

}  // namespace orv
