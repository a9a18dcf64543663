/*
 * Builds the fixed first-run card: a section header, then one row for each entry of
 * howItWorksRows. Each row has a round numeral badge, a symbol, and a title over a wrapping
 * detail. NumeralBadge paints its own circle and numeral instead of using a label. Each call
 * builds a new widget tree and keeps no reference to it.
 */
#include "app/screens/overview/HowItWorksCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/OverviewBuilders.h"
#include "app/screens/overview/OverviewScreenState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

namespace {

using namespace OverviewText;

// The numeral badge of a first-run row.
class NumeralBadge : public QWidget {
 public:
  // The fixed 26 by 26 square makes drawEllipse over rect() a circle.
  explicit NumeralBadge(std::string_view number) : number_(qtext(number)) { setFixedSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No pen, so the circle is filled with accent at 0.16 opacity and has no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(BrandPalette::accent, 0.16));
    painter.drawEllipse(rect());
    // The pen is switched to full accent only for the numeral, drawn centred over the filled
    // circle.
    painter.setPen(BrandPalette::accent);
    painter.setFont(textFont(TextStyle::caption, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, number_);
  }

 private:
  QString number_;
};

QHBoxLayout* stepRow(const HowItWorksRow& step) {
  auto* row = new QHBoxLayout;
  row->setSpacing(11);
  row->addWidget(new NumeralBadge(step.number), 0, Qt::AlignVCenter);
  SymbolImage* icon = overview::symbol(step.icon, TextStyle::body, BrandPalette::pewterLight);
  // A fixed 20-point width keeps the titles of every row at the same x, whatever each symbol's
  // natural width.
  icon->setFixedWidth(20);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(
      styledLabel(qtext(step.title), textFont(TextStyle::subheadline, QFont::DemiBold), BrandPalette::textPrimary));
  texts->addWidget(overview::wrapping(qtext(step.detail), TextStyle::caption, BrandPalette::textSecondary));
  // Stretch 1 hands the text column the remaining width, which lets the detail label wrap instead
  // of widening the card.
  row->addLayout(texts, 1);
  return row;
}

}  // namespace

QWidget* howItWorksCard() {
  QVBoxLayout* layout = nullptr;
  // column returns the holder widget and writes its layout through the out-parameter, which the
  // next lines fill.
  QWidget* content = overview::column(12, &layout);
  layout->addWidget(new SectionHeader(
      qtext(howItWorksTitle),
      {.subtitle = qtext(howItWorksSubtitle), .systemImage = qtext(howItWorksSymbol), .tint = BrandPalette::pewter}));
  QVBoxLayout* rows = nullptr;
  layout->addWidget(overview::column(10, &rows));
  // Rows appear in the order of howItWorksRows, one per entry.
  for (const HowItWorksRow& step : howItWorksRows) rows->addLayout(stepRow(step));
  return overview::card(content, "orv-overview-how-it-works");
}

}  // namespace orv
