/*
 * Lays out one sidebar app row from a ConnectorListRowState, which the row copies and keeps. The
 * row holds a logo tile, the name and, only when the state asks for it, the connected mark.
 * Nothing changes after construction. The row is read out under the state's accessibility label,
 * and the tile stays reachable through tile().
 */
#include "app/screens/sidebar/ConnectorListRow.h"

#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orv {

ConnectorListRow::ConnectorListRow(const ConnectorListRowState& state, const BrandAssetLocations& locations,
                                   QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("orv-connector-row"));
  setAccessibleName(qtext(state_.accessibilityLabel));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 1, 0, 1);
  row->setSpacing(10);
  // The tile falls back to the state's symbol when there is no logo. Its tint comes from the
  // state: the success colour while connected and pewter otherwise.
  tile_ = new ConnectorLogoTile({.connectorId = qtext(state_.connectorId),
                                 .fallbackSystemImage = qtext(state_.fallbackSymbol),
                                 .tint = state_.tileTint,
                                 .size = 22,
                                 .cornerRadius = 6,
                                 .padding = 3,
                                 .showsBackground = true},
                                locations, this);
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  auto* name = styledLabel(qtext(state_.displayName), textFont(TextStyle::body), BrandPalette::textPrimary, this);
  name->setObjectName(QStringLiteral("orv-connector-row-name"));
  // One line: a long name is cut rather than widening the sidebar.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A zero minimum width lets the ignored size policy shrink the label all the way, instead of
  // stopping at the width of its text.
  name->setMinimumWidth(0);
  row->addWidget(name, 1);
  row->addSpacing(4);
  if (state_.showsConnectedMark) {
    auto* mark = new SymbolImage(
        qtext(ConnectorListRowText::connectedSymbol),
        {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption), .tint = BrandPalette::success}, this);
    mark->setObjectName(QStringLiteral("orv-connector-row-connected"));
    // The help text is the number of connected accounts, for example "2 connected".
    mark->setToolTip(qtext(state_.connectedHelp));
    row->addWidget(mark, 0, Qt::AlignVCenter);
  }
}

}  // namespace orv
