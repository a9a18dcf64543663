/*
 * Builds the receipt's widgets once, from the state that make derives from the report. A headline
 * row carries the check time at its right, an AdaptiveGrid holds one cell per fact, and a column
 * holds a line per step. paintEvent then fills a rounded frame and strokes it in the state's tint.
 * The state is kept, so painting and state() read the same values the widgets were built from.
 */
#include "app/screens/common/AgentHandoffVerificationReceipt.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/screens/common/AdaptiveGrid.h"
#include "app/screens/common/KeyValueMono.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

namespace {

// A symbol beside a wrapping text, both in the tint.
QWidget* symbolLine(const std::string& text, const std::string& symbol, const QColor& tint, const QFont& font,
                    const char* name, bool wraps = true) {
  auto* line = new QWidget;
  line->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  // The symbol is one pixel larger than the font's pixel size and aligned to the top, so it stays
  // beside the first line when the text wraps.
  row->addWidget(
      new SymbolImage(qtext(symbol), {.pixelSize = static_cast<qreal>(QFontInfo(font).pixelSize()) + 1, .tint = tint}),
      0, Qt::AlignTop);
  QLabel* label = styledLabel(qtext(text), font, tint);
  label->setObjectName(QStringLiteral("orv-handoff-receipt-text"));
  // The headline passes false here and stays on one line; step lines wrap.
  label->setWordWrap(wraps);
  row->addWidget(label, 1);
  return line;
}

QWidget* factCell(HandoffFace& model, const AgentHandoffVerificationReceiptState::Fact& fact) {
  auto* cell = new QWidget;
  cell->setObjectName(QStringLiteral("orv-handoff-receipt-fact"));
  cell->setAccessibleName(qtext(fact.label));
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(
      styledLabel(qtext(fact.label), textFont(TextStyle::caption2, QFont::DemiBold), BrandPalette::textTertiary));
  // The value goes into a MiddleElidedText given the model, which copies the value.
  auto* value = new MiddleElidedText(model, qtext(fact.value));
  // The fixed-width system font is resized to the caption2 pixel size, so the value matches its
  // label's size in a monospaced face.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(textPixelSize(TextStyle::caption2));
  value->setFont(mono);
  value->setObjectName(QStringLiteral("orv-handoff-receipt-fact-value"));
  column->addWidget(value);
  return cell;
}

}  // namespace

AgentHandoffVerificationReceipt::AgentHandoffVerificationReceipt(HandoffFace& model,
                                                                 const AgentHandoffVerificationReport& report,
                                                                 bool showsConfigPath, QWidget* parent)
    : QWidget(parent), state_(AgentHandoffVerificationReceiptState::make(report, showsConfigPath)) {
  setObjectName(QStringLiteral("orv-handoff-receipt"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);

  auto* verdict = new QHBoxLayout;
  verdict->setSpacing(8);
  verdict->addWidget(symbolLine(state_.headline, state_.headlineSymbol, state_.tint,
                                textFont(TextStyle::caption, QFont::DemiBold), "orv-handoff-receipt-headline", false),
                     0, Qt::AlignBaseline);
  verdict->addStretch(1);
  QLabel* checkedAt = styledLabel(qtext(state_.checkedAt), textFont(TextStyle::caption2), BrandPalette::textTertiary);
  checkedAt->setObjectName(QStringLiteral("orv-handoff-receipt-checked-at"));
  verdict->addSpacing(8);
  verdict->addWidget(checkedAt);
  column->addLayout(verdict);

  // Fact columns are at least 170 px wide and 8 px apart, with rows 6 px apart; the count follows
  // the receipt's width.
  auto* facts = new AdaptiveGrid(170, 8, 6);
  facts->setObjectName(QStringLiteral("orv-handoff-receipt-facts"));
  // Cells come in the state's order: the four fixed facts, then Config when it is present.
  for (const auto& fact : state_.facts) facts->addCell(factCell(model, fact));
  column->addWidget(facts);

  auto* steps = new QVBoxLayout;
  steps->setSpacing(4);
  for (const auto& line : state_.lines) {
    steps->addWidget(
        symbolLine(line.detail, line.symbol, line.tint, textFont(TextStyle::caption2), "orv-handoff-receipt-step"));
  }
  column->addLayout(steps);

  // One element for assistive technology, reading every text of the receipt.
  QStringList texts{qtext(state_.headline), qtext(state_.checkedAt)};
  for (const auto& fact : state_.facts) texts << qtext(fact.label) << qtext(fact.value);
  for (const auto& line : state_.lines) texts << qtext(line.detail);
  setAccessibleName(texts.join(QStringLiteral(", ")));
}

void AgentHandoffVerificationReceipt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect());
  // The fill and the stroke both use radius 7. The stroke is drawn in the verdict's tint at 35%
  // opacity.
  painter.fillPath(painting::roundedRect(frame, 7), BrandPalette::inkField);
  painting::strokeInside(painter, frame, 7, withOpacity(state_.tint, 0.35));
}

}  // namespace orv
