/*
 * Builds the Home screen's hero: a Slot whose card wraps one content column built in the
 * constructor. The column holds the brand mark, name, headline, promise, status badge, primary
 * button and a phase line that starts hidden. apply compares the new OverviewHeroState with the
 * previous one (null on the first call) and updates only what changed. Parts whose look is fixed
 * when made, namely the card tint, the badge and the primary button, are rebuilt and swapped into
 * their slots. Labels are set in place. A press of the primary button reaches callers only through
 * the primaryPressed signal.
 */
#include "app/screens/overview/OverviewHero.h"

#include "app/design/BrandMark.h"
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/ORVCard.h"
#include "app/design/Painting.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/OverviewBuilders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orv {

using namespace OverviewText;
using overview::column;
using overview::symbol;
using overview::wrapping;

// The slot stays empty until the first apply wraps content_ in a card.
OverviewHero::OverviewHero(QWidget* parent) : Slot(QStringLiteral("orv-overview-hero-slot"), parent) {
  QVBoxLayout* heroColumn = nullptr;
  // content_ is built once and outlives every card rebuild, so the labels and slots that apply
  // writes to stay valid.
  content_ = column(14, &heroColumn);
  heroColumn->addLayout(makeTop());
  heroColumn->addWidget(makePhaseLine());
}

// The mark, the name, the headline and the promise; on the right the badge over the primary button.
QLayout* OverviewHero::makeTop() {
  auto* top = new QHBoxLayout;
  top->setSpacing(20);
  top->addWidget(new BrandMark({.size = 66, .cornerRadius = 14}), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(8);
  texts->addWidget(
      styledLabel(qtext(productName), textFont(TextStyle::largeTitle, QFont::Bold), BrandPalette::textPrimary));
  // The headline starts empty; apply sets it from hero.headline.
  headline_ = wrapping(QString(), TextStyle::title3, BrandPalette::textSecondary, "orv-overview-headline");
  texts->addWidget(headline_);
  // The symbol and a text that wraps, so a narrow window does not hold the hero open.
  auto* promiseRow = new QHBoxLayout;
  promiseRow->setContentsMargins(0, 2, 0, 0);
  promiseRow->setSpacing(5);
  promiseRow->addWidget(symbol(promiseSymbol, TextStyle::callout, BrandPalette::pewterLight), 0, Qt::AlignTop);
  promiseRow->addWidget(
      wrapping(qtext(promise), TextStyle::callout, BrandPalette::pewterLight, "orv-overview-promise", QFont::Medium),
      1);
  texts->addLayout(promiseRow);
  top->addLayout(texts, 1);
  top->addSpacing(12);
  auto* trailing = new QWidget;
  // The 240-point cap keeps the badge and button column from taking width that the wrapping texts
  // need.
  trailing->setMaximumWidth(240);
  auto* primaryColumn = new QVBoxLayout(trailing);
  primaryColumn->setContentsMargins(0, 0, 0, 0);
  primaryColumn->setSpacing(10);
  // The badge and the primary button each live in a slot, because apply replaces them whole.
  badgeSlot_ = new Slot(QStringLiteral("orv-overview-badge-slot"));
  primaryColumn->addWidget(badgeSlot_, 0, Qt::AlignRight);
  primarySlot_ = new Slot(QStringLiteral("orv-overview-primary-slot"));
  primaryColumn->addWidget(primarySlot_, 0, Qt::AlignRight);
  top->addWidget(trailing, 0, Qt::AlignTop);
  return top;
}

// A divider, then the phase's icon beside its title, the seconds and the detail. Hidden until a start runs.
QWidget* OverviewHero::makePhaseLine() {
  QVBoxLayout* phaseColumn = nullptr;
  phaseLine_ = column(14, &phaseColumn);
  phaseLine_->setObjectName(QStringLiteral("orv-overview-phase-line"));
  phaseColumn->addWidget(painting::hairlineDivider());
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  auto* iconHolder = new QWidget;
  // The fixed 18-point width keeps the title at the same x, whichever icon page is showing.
  iconHolder->setFixedWidth(18);
  // In the order of StartPhaseLineState::Icon.
  phaseIcon_ = new QStackedLayout(iconHolder);
  // Pages are 0 spinner, 1 approval needed, 2 warning. applyPhaseLine casts the enum straight to a
  // page index, so the two orders must match.
  phaseIcon_->addWidget(new ProgressSpinner);
  phaseIcon_->addWidget(symbol(approvalNeededSymbol, TextStyle::callout, BrandPalette::amber));
  phaseIcon_->addWidget(symbol(warningSymbol, TextStyle::callout, BrandPalette::danger));
  line->addWidget(iconHolder, 0, Qt::AlignTop);
  auto* phaseTexts = new QVBoxLayout;
  phaseTexts->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  phaseTitle_ = styledLabel(QString(), textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary);
  phaseTitle_->setObjectName(QStringLiteral("orv-overview-phase-title"));
  QFont digits = textFont(TextStyle::caption);
  // A monospace hint keeps the digits of the elapsed time at a steady width as they change.
  digits.setStyleHint(QFont::Monospace);
  phaseElapsed_ = styledLabel(QString(), digits, BrandPalette::textTertiary);
  phaseElapsed_->setObjectName(QStringLiteral("orv-overview-phase-elapsed"));
  titleRow->addWidget(phaseTitle_);
  titleRow->addWidget(phaseElapsed_);
  titleRow->addStretch(1);
  phaseTexts->addLayout(titleRow);
  phaseDetail_ = wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, "orv-overview-phase-detail");
  phaseTexts->addWidget(phaseDetail_);
  line->addLayout(phaseTexts, 1);
  phaseColumn->addLayout(line);
  // apply shows the line only when showsPhaseLine is set.
  phaseLine_->hide();
  return phaseLine_;
}

// A null was makes every comparison below pass, so the first call builds and fills everything.
void OverviewHero::apply(const OverviewHeroState& hero, const OverviewHeroState* was) {
  if (!was || was->heroTint != hero.heroTint) {
    // A card's tint is fixed when it is made: the content moves into a new card of the new tint.
    QWidget* old = release();
    content_->setParent(nullptr);
    Slot::retire(old);
    auto* card = new ORVCard({.padding = 18, .emphasized = true, .tint = hero.heroTint, .radius = 16}, content_);
    card->setObjectName(QStringLiteral("orv-overview-hero"));
    replace(card);
    content_->show();
  }
  // Each field is compared on its own, so a headline change alone only sets this one label.
  if (!was || was->headline != hero.headline) headline_->setText(qtext(hero.headline));
  if (!was || was->statusTitle != hero.statusTitle || was->statusIcon != hero.statusIcon ||
      was->statusTint != hero.statusTint) {
    // The badge's label, symbol and tint are fixed when it is made, so any of the three changing
    // means building a new badge.
    auto* badge =
        new ORVBadge(qtext(hero.statusTitle), {.systemImage = qtext(hero.statusIcon), .tint = hero.statusTint});
    badge->setObjectName(QStringLiteral("orv-overview-badge"));
    badgeSlot_->replace(badge);
  }
  // A change of title, icon or working state rebuilds the button. A change of the hint alone
  // updates the tooltip and description on the existing button.
  if (!was || was->primaryTitle != hero.primaryTitle || was->primaryIcon != hero.primaryIcon ||
      was->isWorking != hero.isWorking) {
    replacePrimaryButton(hero);
  } else if (was->primaryHint != hero.primaryHint) {
    // Reaching this branch means a previous apply already put the button into the slot, so
    // content() holds it.
    QWidget* primary = primarySlot_->content();
    primary->setToolTip(qtext(hero.primaryHint));
    primary->setAccessibleDescription(qtext(hero.primaryHint));
  }
  // Visibility is toggled only when the flag changes; the line's contents are updated separately
  // below.
  if (!was || was->showsPhaseLine != hero.showsPhaseLine) phaseLine_->setVisible(hero.showsPhaseLine);
  if (!was || was->phaseLine != hero.phaseLine) applyPhaseLine(hero.phaseLine);
}

void OverviewHero::applyPhaseLine(const StartPhaseLineState& line) {
  // The enum value is used directly as the page index of phaseIcon_.
  phaseIcon_->setCurrentIndex(static_cast<int>(line.icon));
  phaseTitle_->setText(qtext(line.title));
  phaseElapsed_->setText(qtext(line.elapsed));
  // An empty elapsed string hides the label, so no stray gap follows the title.
  phaseElapsed_->setVisible(!line.elapsed.empty());
  phaseDetail_->setText(qtext(line.detail));
  // The accessible name is set on the whole line, so it is read as one unit.
  phaseLine_->setAccessibleName(qtext(line.accessibilityLabel));
}

// A button's label is fixed when it is made, so a new title, symbol or working state is a new button.
void OverviewHero::replacePrimaryButton(const OverviewHeroState& hero) {
  LabelButtonOptions options{
      .style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::accent, .size = ControlSize::large};
  // While working, the label gets no symbol; a spinner is inserted at the front of the label's row
  // instead.
  if (!hero.isWorking) options.systemImage = qtext(hero.primaryIcon);
  auto* made = new LabelButton(qtext(hero.primaryTitle), options);
  if (hero.isWorking) {
    auto* spinner = new ProgressSpinner;
    spinner->setObjectName(QStringLiteral("orv-overview-primary-spinner"));
    spinner->setAccessibleName(qtext(workingSpinner));
    // This assumes the label's layout is a QHBoxLayout; index 0 puts the spinner before the title.
    static_cast<QHBoxLayout*>(made->label()->layout())->insertWidget(0, spinner);
    made->setProperty("accessibilityValue", qtext(inProgress));
  }
  made->setObjectName(QStringLiteral("orv-overview-primary"));
  // The button is at least 150 wide and never grows vertically, so title changes do not resize the
  // row's height.
  made->setMinimumWidth(150);
  made->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  made->setToolTip(qtext(hero.primaryHint));
  made->setAccessibleDescription(qtext(hero.primaryHint));
  // The button is disabled while working, so clicks do not reach primaryPressed until the state
  // ends.
  made->setEnabled(!hero.isWorking);
  connect(made, &QPushButton::clicked, this, &OverviewHero::primaryPressed);
  // replace swaps out the previous button, which drops that button's connection to primaryPressed
  // along with it.
  primarySlot_->replace(made);
}

}  // namespace orv
