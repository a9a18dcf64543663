#pragma once

#include "app/design/BrandAsset.h"
#include "app/screens/sidebar/ConnectorListRowState.h"

#include <QWidget>

namespace orv {

class ConnectorLogoTile;

// The sidebar row of one app: its logo tile, its name and, while an account is connected, the connected
// mark with the number of accounts as its help. Read out as one element, its state's label. Drawn from
// its state; the sidebar makes a new row when the state changes.
class ConnectorListRow : public QWidget {
  Q_OBJECT
 public:
  explicit ConnectorListRow(const ConnectorListRowState& state,
                            const BrandAssetLocations& locations = BrandAssetLocations::application(),
                            QWidget* parent = nullptr);

  const ConnectorListRowState& state() const { return state_; }
  ConnectorLogoTile* tile() const { return tile_; }

 private:
  ConnectorListRowState state_;
  ConnectorLogoTile* tile_;
};

}  // namespace orv
