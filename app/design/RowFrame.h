#pragma once

#include "app/design/InsetPanel.h"

namespace orv {

// The frame every row of a card's list stands in: its content 12 points in, over the ink at half
// opacity, with corners of 9.
class RowFrame : public InsetPanel {
  Q_OBJECT
 public:
  explicit RowFrame(QWidget* content, QWidget* parent = nullptr);
};

}  // namespace orv
