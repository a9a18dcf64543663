/*
 * Builds the card that points toward the agent keys: an accent icon tile, a title over a wrapping
 * message, and a prominent button that runs onAction. The tile, its symbol and the button share
 * one tint. The card holds no state; the callback is owned by the button's click connection.
 */
#include "app/screens/overview/NudgeCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TintedIconTile.h"
#include "app/screens/overview/OverviewBuilders.h"
#include "app/screens/overview/OverviewScreenState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

using namespace OverviewText;

QWidget* nudgeCard(std::function<void()> onAction) {
  const QColor tint = BrandPalette::accent;
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  // The symbol and the 44-point tile use the same tint, so the icon and its background match.
  row->addWidget(new TintedIconTile(overview::symbol(nudgeActionIcon, TextStyle::title3, tint),
                                    {.size = 44, .cornerRadius = 9, .tint = tint}));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(styledLabel(qtext(nudgeTitle), textFont(TextStyle::headline), BrandPalette::textPrimary));
  texts->addWidget(overview::wrapping(qtext(nudgeMessage), TextStyle::subheadline, BrandPalette::textSecondary));
  row->addLayout(texts, 1);
  // Eight extra points sit between the text column, which takes all stretch, and the button.
  row->addSpacing(8);
  LabelButton* action =
      overview::button(nudgeActionTitle, nudgeActionIcon, {.style = LabelButtonStyle::borderedProminent, .tint = tint},
                       "orv-overview-nudge-action");
  // The button itself is the context object, so the connection and the moved-in callback go away
  // when the button is destroyed.
  QObject::connect(action, &QPushButton::clicked, action, std::move(onAction));
  row->addWidget(action);
  return overview::card(inner, "orv-overview-nudge");
}

}  // namespace orv
