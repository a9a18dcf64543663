/*
 * Builds the scope review panel, which turns the connections and agent-keys model into an
 * AgentScopeReviewState and rebuilds its whole body from that state on every apply. The
 * constructor lays out a padded frame around one Slot and starts following the model. makeState
 * reads both faces through AgentScopeReviewInputs::read and AgentScopeReviewState::make. apply
 * builds a fresh widget tree and hands it to the slot: either the empty-apps warning or a "can
 * use" row of chips with an optional overflow label, then an optional blocker line and a row of
 * three promise bullets. paintEvent draws the translucent rounded backdrop behind it all.
 */
#include "app/screens/agentkeys/AgentScopeReview.h"

#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/Painting.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/screens/common/Slot.h"
#include "app/screens/common/SymbolText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

namespace {

using namespace AgentScopeReviewText;

// A capsule holding the app's logo tile and name.
class ScopeChip : public QWidget {
 public:
  // The connector id is kept as the "connectorId" property and the app name as the accessible
  // name; neither affects what is drawn.
  explicit ScopeChip(const AgentScopeReviewState::Chip& chip) {
    setObjectName(QStringLiteral("orv-scope-chip"));
    setAccessibleName(qtext(chip.name));
    setProperty("connectorId", qtext(chip.connectorID));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    // A 16 px logo without a background of its own, so the capsule painted in paintEvent is the
    // chip's only backdrop.
    row->addWidget(new ConnectorLogoTile({.connectorId = qtext(chip.connectorID),
                                          .fallbackSystemImage = qtext(chip.fallbackSymbol),
                                          .tint = BrandPalette::pewterLight,
                                          .size = 16,
                                          .cornerRadius = 4,
                                          .padding = 2,
                                          .showsBackground = false}));
    QLabel* name =
        styledLabel(qtext(chip.name), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textPrimary);
    name->setObjectName(QStringLiteral("orv-scope-chip-name"));
    row->addWidget(name);
  }

 protected:
  // A radius of half the height gives fully round ends; for example, a 24 px tall chip gets radius
  // 12. Qt paints the parent before its children, so the logo and name sit on top of the capsule.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    painter.fillPath(painting::roundedRect(capsule, capsule.height() / 2), BrandPalette::inkField);
  }
};

}  // namespace

// body_ is created and placed before the view starts following the model, because apply writes
// into it.
AgentScopeReview::AgentScopeReview(Faces model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("orv-scope-review"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(12, 12, 12, 12);
  frame->setSpacing(0);
  body_ = new Slot(QStringLiteral("orv-scope-body"));
  frame->addWidget(body_);
  followModel(model_.modelFace(), this);
}

// Reads a fresh snapshot from both faces each time; the widget keeps no copy of model data besides
// the faces themselves.
AgentScopeReviewState AgentScopeReview::makeState() const {
  return AgentScopeReviewState::make(AgentScopeReviewInputs::read(model_.connectionsFace(), model_.keysFace()));
}

// Builds an entirely new body and gives it to body_ only at the end, so nothing from the previous
// state survives.
void AgentScopeReview::apply(const AgentScopeReviewState& state) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // With no chips, the amber warning takes the place of the whole "can use" block.
  if (state.chips.empty()) {
    column->addWidget(symbolText(qtext(noApps), qtext(warningSymbol), BrandPalette::amber,
                                 textFont(TextStyle::caption, QFont::DemiBold), true,
                                 QStringLiteral("orv-scope-empty")));
  } else {
    auto* scope = new QWidget;
    auto* scopeColumn = new QVBoxLayout(scope);
    scopeColumn->setContentsMargins(0, 0, 0, 0);
    scopeColumn->setSpacing(6);
    scopeColumn->addWidget(
        styledLabel(qtext(canUse), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textTertiary));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Chips arrive already capped by make; the overflow text, when present, follows the last chip.
    for (const auto& chip : state.chips) chips->addWidget(new ScopeChip(chip), 0, Qt::AlignVCenter);
    if (!state.overflow.empty()) {
      QLabel* overflow =
          styledLabel(qtext(state.overflow), textFont(TextStyle::caption, QFont::Bold), BrandPalette::textTertiary);
      overflow->setObjectName(QStringLiteral("orv-scope-overflow"));
      chips->addWidget(overflow, 0, Qt::AlignVCenter);
    }
    // The trailing stretch keeps the chips packed to the left instead of spread across the row.
    chips->addStretch(1);
    scopeColumn->addLayout(chips);
    column->addWidget(scope);
  }

  // The blocker line does not depend on the chips and can appear under either the chips or the
  // empty warning.
  if (!state.blocker.empty()) {
    column->addWidget(symbolText(qtext(state.blocker), qtext(warningSymbol), BrandPalette::amber,
                                 textFont(TextStyle::caption, QFont::DemiBold), true,
                                 QStringLiteral("orv-scope-blocker")));
  }

  // Only the risk bullet varies with the state; the other two promises are fixed text.
  auto* promises = new QHBoxLayout;
  promises->setSpacing(14);
  const QFont bulletFont = textFont(TextStyle::caption, QFont::Medium);
  promises->addWidget(symbolText(qtext(state.riskLabel), qtext(state.riskSymbol), BrandPalette::pewterLight, bulletFont,
                                 false, QStringLiteral("orv-scope-risk")));
  promises->addWidget(symbolText(qtext(noSecrets), qtext(noSecretsSymbol), BrandPalette::pewterLight, bulletFont, false,
                                 QStringLiteral("orv-scope-no-secrets")));
  promises->addWidget(symbolText(qtext(revoke), qtext(revokeSymbol), BrandPalette::pewterLight, bulletFont, false,
                                 QStringLiteral("orv-scope-revoke")));
  promises->addStretch(1);
  column->addLayout(promises);
  body_->replace(body);
}

// The backdrop is ink at 45% opacity with a 9 px radius, inside the 12 px padding set in the
// constructor.
void AgentScopeReview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(painting::roundedRect(QRectF(rect()), 9), withOpacity(BrandPalette::ink, 0.45));
}

}  // namespace orv
