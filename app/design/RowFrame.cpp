/*
 * Passes the row frame's fixed inset, colour, opacity and corners to InsetPanel.
 */
#include "app/design/RowFrame.h"

#include "app/design/BrandPalette.h"

namespace orv {

RowFrame::RowFrame(QWidget* content, QWidget* parent) : InsetPanel(content, 12, BrandPalette::ink, 0.5, 9, parent) {}

}  // namespace orv
