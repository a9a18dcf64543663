/*
 * First-run welcome screen: a brand header, one primary button, a status row with a spinner or
 * lock, a paragraph, and a confirmation overlay for starting the local service. `makeState` reads
 * the `ServiceFace` model into a state, and `apply` changes only the parts whose field differs
 * from the last state. When their titles change, the primary and confirm buttons are rebuilt
 * inside their slots. The primary action is chosen from fresh model values on each press;
 * `confirmStart` opens the overlay, and its confirm button or Return starts or repairs the
 * service. Fades run opacity effects, pause the effects inside, and show or hide at once when
 * motion is reduced.
 */
#include "app/screens/firstrun/FirstRunWelcomeView.h"

#include "app/design/AccessibleRole.h"
#include "app/design/BrandMark.h"
#include "app/design/BrandPalette.h"
#include "app/design/CenteredCard.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/MotionPreference.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/Shadow.h"
#include "app/design/ShrinkingText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ServiceFace.h"
#include "app/screens/common/Slot.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariant>

#include <functional>
#include <utility>

namespace orv {

using State = FirstRunWelcomeViewState;
using namespace FirstRunWelcomeText;

namespace {

constexpr int kOverlayFadeMilliseconds = 180;
constexpr int kStatusFadeMilliseconds = 250;

// The confirmation's layer: a dimmed backdrop under a centred card. A press on the backdrop, outside
// the card, dismisses it.
class ConfirmationOverlay : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  // Until a card is set, every press counts as a backdrop press.
  void setCard(QWidget* card) { card_ = card; }

 signals:
  void backdropPressed();

 protected:
  // A question keeps the keyboard until it is answered: Tab and Shift+Tab go round its own buttons.
  bool focusNextPrevChild(bool next) override {
    QList<QWidget*> stops;
    // In the window's order: a button made later (a new label) joins the chain away from its neighbours.
    const QWidget* start = window();
    // Walks the whole window's focus chain, not only the overlay's, so the stops keep the window's
    // tab order. Only enabled descendants that take Tab focus and are visible within the overlay
    // are kept.
    for (QWidget* widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
      if (isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(this) &&
          widget->isEnabled()) {
        stops << widget;
      }
    }
    // With no stop inside, no focus move is made.
    if (stops.isEmpty()) return false;
    const qsizetype at = stops.indexOf(focusWidget());
    const qsizetype count = stops.size();
    // With 3 stops and focus on the last (2), Tab gives (2+1)%3 = 0, the first; Shift+Tab from 0
    // gives (0+2)%3 = 2, the last. Focus outside the stops goes to the first in either direction.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Dims everything under the overlay with translucent black; the card paints itself above this.
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.38f));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Accepted, so the press never reaches the screen under the backdrop.
    event->accept();
    // Presses on the card's own buttons reach those buttons. A press on the card's bare area maps
    // inside its rect and does not dismiss.
    const bool onCard = card_ && card_->rect().contains(card_->mapFrom(this, event->position().toPoint()));
    if (!onCard) emit backdropPressed();
  }

 private:
  QWidget* card_ = nullptr;
};

// Qt draws no effect inside another: a lit button under a fading layer would paint into a device already
// being painted. The effects inside a layer rest while it fades, and come back after; an effect a newer
// fade finds resting stays so until that one ends.
constexpr const char* kRestingForFade = "orvRestingForFade";

void restInnerEffects(QWidget* layer, bool resting) {
  for (QWidget* child : layer->findChildren<QWidget*>()) {
    QGraphicsEffect* inner = child->graphicsEffect();
    if (inner == nullptr) continue;
    // Only effects that are active now get rested and marked, so an effect that was already off
    // for another reason is never turned on by the restore branch.
    if (resting && inner->isEnabled()) {
      inner->setEnabled(false);
      inner->setProperty(kRestingForFade, true);
    } else if (!resting && inner->property(kRestingForFade).toBool()) {
      inner->setProperty(kRestingForFade, QVariant());
      inner->setEnabled(true);
    }
  }
}

// Shows or hides `widget`, fading over `milliseconds` unless motion is reduced.
void fade(QWidget* widget, bool shown, int milliseconds, bool reduceMotion) {
  if (reduceMotion) {
    // Dropping the effect deletes any running fade's effect, and with it that fade's animation,
    // its child. The widget then shows or hides at once with its inner effects restored.
    widget->setGraphicsEffect(nullptr);
    restInnerEffects(widget, false);
    widget->setVisible(shown);
    return;
  }
  // Inner effects rest before the new opacity effect goes on, so none of them paints while the
  // layer fades.
  restInnerEffects(widget, true);
  auto* effect = new QGraphicsOpacityEffect(widget);
  // The start opacity is set before `show`, so a fade-in never flashes at full strength for a
  // frame.
  effect->setOpacity(shown ? 0 : 1);
  widget->setGraphicsEffect(effect);
  // A fade-out leaves the widget visible; it is hidden only when the animation ends.
  if (shown) widget->show();
  auto* animation = new QPropertyAnimation(effect, "opacity", effect);
  animation->setDuration(milliseconds);
  animation->setEasingCurve(HoverHighlight::easeInOut());
  animation->setStartValue(shown ? 0.0 : 1.0);
  animation->setEndValue(shown ? 1.0 : 0.0);
  QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, shown, effect] {
    // A newer fade may have replaced this one meanwhile.
    if (widget->graphicsEffect() != effect) return;
    if (!shown) widget->hide();
    // Removing the effect at the end puts back normal painting, after which inner effects are
    // restored.
    widget->setGraphicsEffect(nullptr);
    restInnerEffects(widget, false);
  });
  animation->start();
}

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, const char* name) {
  QLabel* label = styledLabel(text, font, color);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// The mark over the product's name and its promise.
QLayout* brandHeader() {
  auto* brand = new QVBoxLayout;
  brand->setSpacing(18);
  auto* mark = new BrandMark({.size = 76, .cornerRadius = 18});
  mark->setObjectName(QStringLiteral("orv-first-run-mark"));
  castShadow(mark, {.color = withOpacity(BrandPalette::pewter, 0.22), .radius = 28, .offsetY = 18});
  brand->addWidget(mark, 0, Qt::AlignHCenter);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(10);
  QFont titleFont = textFont(TextStyle::largeTitle, QFont::Bold);
  titleFont.setPixelSize(44);
  // Two lines at most, shrinking to 0.72 of its size before it is cut.
  auto* name = new ShrinkingText(qtext(title), titleFont, BrandPalette::textPrimary,
                                 {.maximumLines = 2, .minimumScale = 0.72, .alignment = Qt::AlignCenter});
  name->setObjectName(QStringLiteral("orv-first-run-title"));
  headings->addWidget(name);
  QFont promiseFont = textFont(TextStyle::body, QFont::Medium);
  promiseFont.setPixelSize(17);
  headings->addWidget(centredLabel(qtext(promise), promiseFont, BrandPalette::textSecondary, "orv-first-run-promise"));
  brand->addLayout(headings);
  return brand;
}

}  // namespace

FirstRunWelcomeView::FirstRunWelcomeView(ServiceFace& model, std::string primaryActionHelp,
                                         std::optional<bool> reduceMotion, QWidget* parent)
    : QWidget(parent), model_(model), primaryActionHelp_(std::move(primaryActionHelp)), reduceMotion_(reduceMotion) {
  setObjectName(QStringLiteral("orv-first-run-welcome"));
  setAccessibleName(qtext(accessibilityLabel));
  setPalette(brandPalette());

  // The content column, at most 720 wide, centred.
  auto* page = new QHBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  // The overlay is made after the page and is not in its layout, so it floats above the content;
  // `resizeEvent` sizes it.
  page->addWidget(makeContent());
  makeConfirmation();
  installKeys();
  // Comes after every widget is built; `apply` writes into the slots, status row, paragraph and
  // overlay labels.
  followModel(model_, this);
}

QWidget* FirstRunWelcomeView::makeContent() {
  auto* content = new QWidget;
  content->setMaximumWidth(720);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(36, 32, 36, 32);
  column->setSpacing(28);
  // Equal stretches above and below centre the column vertically.
  column->addStretch(1);
  column->addSpacing(24);
  column->addLayout(brandHeader());
  column->addLayout(makeActions());
  column->addSpacing(24);
  column->addStretch(1);
  return content;
}

// The primary button, the status row and the paragraph.
QLayout* FirstRunWelcomeView::makeActions() {
  auto* actions = new QVBoxLayout;
  actions->setSpacing(14);
  auto* primaryRow = new QHBoxLayout;
  primaryRow->setContentsMargins(0, 0, 0, 0);
  // A slot, so `apply` can swap in a rebuilt button when the title or symbol changes.
  primary_ = new Slot(QStringLiteral("orv-first-run-primary"));
  primaryRow->addWidget(primary_, 0, Qt::AlignHCenter);
  actions->addLayout(primaryRow);
  actions->addWidget(makeStatusRow());

  paragraph_ =
      centredLabel(QString(), textFont(TextStyle::callout), BrandPalette::textSecondary, "orv-first-run-paragraph");
  // As wide as the column allows up to 590, centred, so the text wraps at that width and grows downwards.
  paragraph_->setMaximumWidth(590);
  paragraph_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* paragraphRow = new QHBoxLayout;
  paragraphRow->addStretch(0);
  paragraphRow->addWidget(paragraph_, 1);
  paragraphRow->addStretch(0);
  actions->addLayout(paragraphRow);
  return actions;
}

// The spinner or the lock before the status line; hidden while there is no line.
QWidget* FirstRunWelcomeView::makeStatusRow() {
  statusRow_ = new QWidget;
  statusRow_->setObjectName(QStringLiteral("orv-first-run-status"));
  auto* statusLayout = new QHBoxLayout(statusRow_);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->setSpacing(8);
  statusLayout->addStretch(1);
  auto* iconHolder = new QWidget;
  // Index 0 is the spinner and index 1 the lock; `apply` picks between them with
  // `statusShowsSpinner`.
  statusIcon_ = new QStackedLayout(iconHolder);
  statusIcon_->addWidget(new ProgressSpinner);
  auto* lock = new SymbolImage(qtext(statusSymbol), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption),
                                                     .tint = BrandPalette::pewterLight});
  lock->setObjectName(QStringLiteral("orv-first-run-status-symbol"));
  statusIcon_->addWidget(lock);
  statusLayout->addWidget(iconHolder, 0, Qt::AlignVCenter);
  statusLabel_ = new ShrinkingText(QString(), textFont(TextStyle::caption, QFont::Medium), BrandPalette::textSecondary,
                                   {.maximumLines = 2, .minimumScale = 0.85, .alignment = Qt::AlignCenter});
  statusLabel_->setObjectName(QStringLiteral("orv-first-run-status-text"));
  // Its own width between the stretches that centre it, down to none in a narrow window.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  statusLabel_->setSizePolicy(policy);
  statusLayout->addWidget(statusLabel_, 0, Qt::AlignVCenter);
  statusLayout->addStretch(1);
  // Starts hidden; the first state sets its visibility without a fade.
  statusRow_->hide();
  return statusRow_;
}

// The confirmation overlay, over everything, closed.
void FirstRunWelcomeView::makeConfirmation() {
  auto* overlay = new ConfirmationOverlay(this);
  // A press on the backdrop answers like Cancel.
  connect(overlay, &ConfirmationOverlay::backdropPressed, this, [this] { setConfirmationShown(false); });
  overlay_ = overlay;
  overlay_->setObjectName(QStringLiteral("orv-first-run-confirmation"));
  // Drawn inside the window, it is still a question that waits for an answer.
  setAccessibleRole(overlay_, QAccessible::Dialog);
  auto* cardContent = new QWidget;
  auto* cardColumn = new QVBoxLayout(cardContent);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(16);
  auto* cardHeader = new QHBoxLayout;
  cardHeader->setSpacing(12);
  cardHeader->addWidget(
      new SymbolImage(qtext(confirmationSymbol),
                      {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title2), .tint = BrandPalette::accent}),
      0, Qt::AlignTop);
  auto* cardTexts = new QVBoxLayout;
  cardTexts->setSpacing(6);
  confirmationTitle_ =
      styledLabel(QString(), textFont(TextStyle::headline, QFont::DemiBold), BrandPalette::textPrimary);
  confirmationTitle_->setObjectName(QStringLiteral("orv-first-run-confirmation-title"));
  confirmationTitle_->setWordWrap(true);
  confirmationMessage_ = styledLabel(QString(), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  confirmationMessage_->setObjectName(QStringLiteral("orv-first-run-confirmation-message"));
  confirmationMessage_->setWordWrap(true);
  cardTexts->addWidget(confirmationTitle_);
  cardTexts->addWidget(confirmationMessage_);
  cardHeader->addLayout(cardTexts, 1);
  cardColumn->addLayout(cardHeader);

  auto* confirmRow = new QHBoxLayout;
  confirmRow->setSpacing(10);
  confirmRow->addStretch(1);
  auto* cancelButton =
      new LabelButton(qtext(cancel), {.style = LabelButtonStyle::bordered, .size = ControlSize::large});
  cancelButton->setObjectName(QStringLiteral("orv-first-run-cancel"));
  cancelButton->setAccessibleName(qtext(cancelAccessibilityLabel));
  connect(cancelButton, &QPushButton::clicked, this, [this] { setConfirmationShown(false); });
  confirmRow->addWidget(cancelButton);
  confirm_ = new Slot(QStringLiteral("orv-first-run-confirm"));
  confirmRow->addWidget(confirm_);
  confirmRow->addStretch(1);
  cardColumn->addLayout(confirmRow);
  overlayCard_ = centerCard(overlay_, cardContent,
                            {.maxWidth = 360, .margin = 36, .card = {.padding = 24, .tint = BrandPalette::accent}});
  // The card is handed to the overlay so that presses inside it are not taken as backdrop presses.
  overlay->setCard(overlayCard_);
  overlay_->hide();
}

// Return and Escape answer whichever layer is on top; shown only while this screen is.
void FirstRunWelcomeView::installKeys() {
  // Both the main Return key and the keypad Enter key press the default answer.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &FirstRunWelcomeView::pressDefault);
  }
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    // Escape only closes an open confirmation; otherwise it does nothing.
    if (confirmServiceStart_) setConfirmationShown(false);
  });
}

State FirstRunWelcomeView::makeState() const { return State::make(FirstRunWelcomeInputs::read(model_)); }

void FirstRunWelcomeView::apply(const State& state) {
  // A new title or symbol rebuilds the whole button. A change to the enabled flag alone only
  // toggles the button already in place.
  if (changed(&State::primaryTitle) || changed(&State::primarySymbol)) primary_->replace(makePrimaryButton(state));
  if (changed(&State::primaryEnabled)) primary_->content()->setEnabled(state.primaryEnabled);
  if (changed(&State::statusShowsSpinner)) statusIcon_->setCurrentIndex(state.statusShowsSpinner ? 0 : 1);
  if (changed(&State::statusLine)) {
    statusLabel_->setText(qtext(state.statusLine));
    const bool shown = !state.statusLine.empty();
    // With no earlier state, the row's visibility is set directly and nothing fades.
    if (!lastState()) {
      statusRow_->setVisible(shown);
    } else if (lastState()->statusLine.empty() == shown) {
      fade(statusRow_, shown, kStatusFadeMilliseconds, reducesMotion(reduceMotion_));
    }
  }
  if (changed(&State::confirmationTitle)) {
    confirmationTitle_->setText(qtext(state.confirmationTitle));
    // The overlay is announced as a dialog, so its accessible name follows the question's title.
    overlay_->setAccessibleName(qtext(state.confirmationTitle));
  }
  if (changed(&State::confirmationMessage)) {
    confirmationMessage_->setText(qtext(state.confirmationMessage));
    // The same message fills both the confirmation card and the paragraph under the button.
    paragraph_->setText(qtext(state.confirmationMessage));
  }
  if (changed(&State::confirmationActionTitle)) confirm_->replace(makeConfirmButton(state.confirmationActionTitle));
}

LabelButton* FirstRunWelcomeView::makePrimaryButton(const State& state) {
  QFont font = textFont(TextStyle::headline);
  auto* button = new LabelButton(qtext(state.primaryTitle), {.systemImage = qtext(state.primarySymbol),
                                                             .style = LabelButtonStyle::borderedProminent,
                                                             .tint = BrandPalette::accent,
                                                             .size = ControlSize::large,
                                                             .font = font});
  button->setObjectName(QStringLiteral("orv-first-run-turn-on"));
  button->setToolTip(qtext(primaryActionHelp_));
  button->setAccessibleDescription(qtext(primaryActionHelp_));
  // The button can grow with its title but never drops below 245 wide, and its height stays fixed.
  button->setMinimumWidth(245);
  button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  button->setEnabled(state.primaryEnabled);
  // Each rebuilt button is connected again, since the slot holds a new widget after every title or
  // symbol change.
  connect(button, &QPushButton::clicked, this, &FirstRunWelcomeView::runPrimaryAction);
  return button;
}

LabelButton* FirstRunWelcomeView::makeConfirmButton(const std::string& title) {
  auto* button = new LabelButton(qtext(title), {.systemImage = qtext(confirmSymbol),
                                                .style = LabelButtonStyle::borderedProminent,
                                                .tint = BrandPalette::accent,
                                                .size = ControlSize::large});
  button->setObjectName(QStringLiteral("orv-first-run-confirm-turn-on"));
  connect(button, &QPushButton::clicked, this, &FirstRunWelcomeView::confirm);
  return button;
}

void FirstRunWelcomeView::runPrimaryAction() {
  // Decided on the model's values now, not on the last drawing.
  switch (State::primaryActionFor(FirstRunWelcomeInputs::read(model_))) {
    case FirstRunPrimaryAction::none: return;
    case FirstRunPrimaryAction::checkAgain: model_.refreshLocalServiceStatus(); return;
    // The model's confirmed start takes the same road in every repair state: reconcile, then refresh
    // what may stay or start afresh.
    case FirstRunPrimaryAction::repair: model_.confirmLocalServiceStartOrRepair(); return;
    case FirstRunPrimaryAction::continueToDashboard: model_.refresh(); return;
    case FirstRunPrimaryAction::confirmStart: setConfirmationShown(true); return;
  }
}

// With the overlay open, Return confirms. Otherwise it runs the primary action only when the last
// drawn state enabled the button, so a disabled button is never triggered by a key.
void FirstRunWelcomeView::pressDefault() {
  if (confirmServiceStart_) {
    confirm();
  } else if (state().primaryEnabled) {
    runPrimaryAction();
  }
}

void FirstRunWelcomeView::confirm() {
  // The overlay closes before the model is asked to start, so the keyboard returns to the primary
  // button first.
  setConfirmationShown(false);
  model_.confirmLocalServiceStartOrRepair();
}

void FirstRunWelcomeView::setConfirmationShown(bool shown) {
  // Repeated calls with the same value do nothing, so Escape or a backdrop press while the overlay
  // is closed has no effect.
  if (confirmServiceStart_ == shown) return;
  confirmServiceStart_ = shown;
  if (shown) {
    // Sized and raised before the fade, so it covers the whole view above the content from its
    // first frame.
    overlay_->setGeometry(rect());
    overlay_->raise();
  }
  // Taken before the fade, because hiding the overlay can move the focus out of it.
  const bool focusWasInOverlay = overlay_->isAncestorOf(QApplication::focusWidget());
  fade(overlay_, shown, kOverlayFadeMilliseconds, reducesMotion(reduceMotion_));
  // The question takes the keyboard to its default answer; answered, the keyboard goes back to the
  // button under it.
  if (shown) {
    if (QWidget* button = confirm_->content()) button->setFocus(Qt::OtherFocusReason);
  } else if (focusWasInOverlay) {
    if (QWidget* button = primary_->content()) button->setFocus(Qt::OtherFocusReason);
  }
}

void FirstRunWelcomeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The overlay is not in any layout, so it is resized by hand to cover the view on every resize.
  overlay_->setGeometry(rect());
}

void FirstRunWelcomeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Paints the view's full ink background behind all content.
  painter.fillRect(rect(), BrandPalette::ink);
}

}  // namespace orv

#include "FirstRunWelcomeView.moc"
