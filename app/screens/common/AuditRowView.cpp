/*
 * Derives an AuditRowContent from one audit event and lays it out as a single row. The row holds a
 * fixed-width sequence, an action that stretches and is cut, the decision with its symbol, and a
 * right-aligned, fixed-width hash prefix. It sits over a translucent rounded background.
 * recentEventsOf chooses which events get rows by taking the end of the list in reverse.
 */
#include "app/screens/common/AuditRowView.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "support/Text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace orv {

namespace {

constexpr size_t kHashCharacters = 10;

}  // namespace

AuditRowContent AuditRowContent::of(const AuditEvent& event) {
  // An exact comparison: any other decision, including an empty one or "Allow", gets the refusal
  // symbol and amber.
  const bool allowed = event.decision == "allow";
  return {.sequence = "#" + std::to_string(event.sequence),
          .action = event.action,
          .decision = event.decision,
          .decisionSymbol = std::string(allowed ? AuditRowText::allowedSymbol : AuditRowText::refusedSymbol),
          .decisionTint = allowed ? BrandPalette::success : BrandPalette::amber,
          .hashPrefix = std::string(leadingCharacters(event.hash, kHashCharacters))};
}

AuditRowView::AuditRowView(const AuditEvent& event, QWidget* parent)
    : QWidget(parent), content_(AuditRowContent::of(event)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 7, 10, 7);
  row->setSpacing(10);

  QFont digits = textFont(TextStyle::caption);
  // Hints a monospaced face, so the digits of sequences line up within the fixed 40 px column.
  digits.setStyleHint(QFont::Monospace);
  QLabel* sequence = styledLabel(qtext(content_.sequence), digits, BrandPalette::textTertiary);
  sequence->setObjectName(QStringLiteral("orv-audit-row-sequence"));
  sequence->setFixedWidth(40);
  sequence->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(sequence);

  QLabel* action =
      styledLabel(qtext(content_.action), textFont(TextStyle::caption), withOpacity(BrandPalette::textPrimary, 0.92));
  action->setObjectName(QStringLiteral("orv-audit-row-action"));
  // One line: a long action is cut where the row ends.
  action->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  action->setMinimumWidth(0);
  row->addWidget(action, 1);

  auto* decision = new SymbolLabel(qtext(content_.decision), qtext(content_.decisionSymbol),
                                   textFont(TextStyle::caption2, QFont::Bold), content_.decisionTint);
  decision->setObjectName(QStringLiteral("orv-audit-row-decision"));
  row->addWidget(decision);

  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(textPixelSize(TextStyle::caption2));
  QLabel* hash = styledLabel(qtext(content_.hashPrefix), mono, BrandPalette::textTertiary);
  hash->setObjectName(QStringLiteral("orv-audit-row-hash"));
  hash->setFixedWidth(80);
  hash->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(hash);

  // For sequence 12, action "read" and decision "allow", this reads "#12 read, allow"; the hash is
  // left out.
  setAccessibleName(qtext(content_.sequence + " " + content_.action + ", " + content_.decision));
}

void AuditRowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The background is the brand ink at 45% opacity with a 7 px radius.
  painter.fillPath(painting::roundedRect(rect(), 7), withOpacity(BrandPalette::ink, 0.45));
}

std::vector<AuditEvent> recentEventsOf(const std::vector<AuditEvent>& events, size_t limit) {
  // The count is clamped, so a limit beyond the list's size returns all of it and a limit of 0
  // returns nothing. With 5 events and a limit of 3, the result is events 5, 4 and 3, in that
  // order.
  const size_t count = std::min(events.size(), limit);
  return std::vector<AuditEvent>(events.rbegin(), events.rbegin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace orv
