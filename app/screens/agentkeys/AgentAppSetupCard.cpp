/*
 * Builds the card of supported agent apps: a section header, a caption and a warning above a grid
 * with one setup row per client descriptor. The card's own state covers only the warning. Each row
 * gets the model and the clock and renders itself. `followModel` ties the card to the model, and
 * `apply` touches the warning only when its flag changed.
 */
#include "app/screens/agentkeys/AgentAppSetupCard.h"

#include "app/agents/AgentClientDescriptor.h"
#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/HandoffFace.h"
#include "app/screens/agentkeys/AgentAppSetupRow.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"
#include "app/screens/common/AdaptiveGrid.h"
#include "app/screens/common/SymbolText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orv {

namespace Text = AgentAppSetupText;

// The card wraps a fresh content widget; every layout below is built on `content()`, not on the
// card itself.
AgentAppSetupCard::AgentAppSetupCard(HandoffFace& model, Clock& clock, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model) {
  setObjectName(QStringLiteral("orv-agent-app-setup-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(
      new SectionHeader(qtext(AgentKeysText::appSetupTitle), {.subtitle = qtext(AgentKeysText::appSetupSubtitle),
                                                              .systemImage = qtext(AgentKeysText::appSetupSymbol),
                                                              .tint = BrandPalette::accent}));
  QLabel* caption = styledLabel(qtext(Text::caption), textFont(TextStyle::caption), BrandPalette::textTertiary);
  caption->setObjectName(QStringLiteral("orv-agent-app-setup-caption"));
  caption->setWordWrap(true);
  column->addWidget(caption);
  warning_ =
      symbolText(qtext(Text::warning), qtext(Text::warningSymbol), BrandPalette::amber,
                 textFont(TextStyle::caption, QFont::DemiBold), true, QStringLiteral("orv-agent-app-setup-warning"));
  column->addWidget(warning_);

  // 240 is the least column width, so the grid's column count follows the card's width.
  auto* grid = new AdaptiveGrid(240, 10, 10);
  grid->setObjectName(QStringLiteral("orv-agent-app-setup-grid"));
  // Rows are made here once, in the order `all()` returns. `rows_` keeps them for `rows()`, and no
  // row is added or removed afterwards.
  for (const AgentClientDescriptor& client : AgentClientDescriptor::all()) {
    rows_.push_back(new AgentAppSetupRow(model_, client, clock));
    grid->addCell(rows_.back());
  }
  column->addWidget(grid);
  // This is called only after `warning_` exists, because `apply` dereferences it.
  followModel(model_, this);
}

AgentAppSetupCardState AgentAppSetupCard::makeState() const {
  return AgentAppSetupCardState::make(AgentAppSetupCardInputs::read(model_));
}

void AgentAppSetupCard::apply(const AgentAppSetupCardState& state) {
  // Only the warning depends on the card state; the rows ignore it and keep working whether or not
  // it shows.
  if (changed(&AgentAppSetupCardState::showsWarning)) warning_->setVisible(state.showsWarning);
}

}  // namespace orv
