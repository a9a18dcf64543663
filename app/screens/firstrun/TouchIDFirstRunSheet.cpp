/*
 * Builds the one-time unlock offer dialog and keeps it in step with the model. The constructor
 * lays out a symbol tile, a title, an explanation and two buttons with empty texts, and
 * followModel lets the state view call makeState and apply as the model changes. makeState joins
 * the model's method and offered flag with the sheet's own isEnabling_, so starting or ending an
 * enable re-renders like a model change. "Enable" sets that flag, renders, then runs a coroutine
 * that awaits the model and clears the flag afterwards if the dialog still exists. Once the model
 * stops offering, apply closes the dialog.
 */
#include "app/screens/firstrun/TouchIDFirstRunSheet.h"

#include "app/design/BrandPalette.h"
#include "app/design/DialogFrame.h"
#include "app/design/LabelButton.h"
#include "app/design/Painting.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/design/TintedIconTile.h"
#include "app/model/VaultSessionFace.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

using State = TouchIDFirstRunSheetState;

namespace {

constexpr int kSheetWidth = 460;
constexpr int kTileSize = 52;

}  // namespace

TouchIDFirstRunSheet::TouchIDFirstRunSheet(VaultSessionFace& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("orv-touch-id-sheet"));
  useDialogFrame(this);
  // Window-modal blocks input to the parent window only, not to the whole application.
  setWindowModality(Qt::WindowModal);
  setPalette(brandPalette());
  setAutoFillBackground(true);
  // The width is fixed, so the word-wrapped title and explanation grow in height as their text
  // gets longer.
  setFixedWidth(kSheetWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  symbol_ = new SymbolImage(QString(), {.pixelSize = SymbolRegistry::glyphPixelSize(24), .tint = BrandPalette::accent});
  symbol_->setObjectName(QStringLiteral("orv-touch-id-symbol"));
  header->addWidget(
      new TintedIconTile(symbol_,
                         {.size = kTileSize, .cornerRadius = 10, .tint = BrandPalette::accent, .strokeOpacity = 0.42}),
      0, Qt::AlignVCenter);
  title_ = styledLabel(QString(), textFont(TextStyle::title2, QFont::Bold), BrandPalette::textPrimary);
  title_->setObjectName(QStringLiteral("orv-touch-id-title"));
  title_->setWordWrap(true);
  header->addWidget(title_, 1, Qt::AlignVCenter);
  column->addLayout(header);

  explanation_ = styledLabel(QString(), textFont(TextStyle::callout), BrandPalette::textSecondary);
  explanation_->setObjectName(QStringLiteral("orv-touch-id-explanation"));
  explanation_->setWordWrap(true);
  column->addWidget(explanation_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addStretch(1);
  notNowButton_ = new LabelButton(qtext(TouchIDFirstRunSheetText::notNow), {.style = LabelButtonStyle::bordered});
  notNowButton_->setObjectName(QStringLiteral("orv-touch-id-not-now"));
  enableButton_ = new LabelButton(qtext(TouchIDFirstRunSheetText::enable),
                                  {.style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::accent});
  enableButton_->setObjectName(QStringLiteral("orv-touch-id-enable"));
  // Return answers "Enable" wherever the focus is; Escape goes to reject(), "Not now".
  notNowButton_->setAutoDefault(false);
  enableButton_->setAutoDefault(false);
  enableButton_->setDefault(true);
  buttons->addWidget(notNowButton_);
  buttons->addWidget(enableButton_);
  column->addLayout(buttons);
  connect(notNowButton_, &QPushButton::clicked, this, &TouchIDFirstRunSheet::notNow);
  connect(enableButton_, &QPushButton::clicked, this, &TouchIDFirstRunSheet::enable);

  // Called last: apply dereferences symbol_, title_, explanation_ and enableButton_, so every
  // widget must exist before the first render.
  followModel(model_, this);
}

State TouchIDFirstRunSheet::makeState() const { return State::make(State::Inputs::read(model_), isEnabling_); }

void TouchIDFirstRunSheet::apply(const State& state) {
  if (changed(&State::symbol)) symbol_->setSymbol(qtext(state.symbol));
  if (changed(&State::title)) title_->setText(qtext(state.title));
  if (changed(&State::explanation)) explanation_->setText(qtext(state.explanation));
  if (changed(&State::enabling)) {
    // Disabling the button together with the spinner keeps a second click from reaching enable
    // while one runs, in addition to the guard there.
    enableButton_->setEnabled(!state.enabling);
    enableButton_->setInFlight(state.enabling);
  }
  // done() does not call reject(), so closing here records no "Not now"; the visibility check
  // leaves a sheet that was never shown untouched.
  if (!state.offered && isVisible()) done(QDialog::Rejected);
}

void TouchIDFirstRunSheet::notNow() { model_.declineUnlockOffer(); }

// The dialog is not closed here: declining clears the offer in the model, and apply closes the
// sheet once it reads offered as false.
void TouchIDFirstRunSheet::reject() { notNow(); }

void TouchIDFirstRunSheet::closeEvent(QCloseEvent* event) {
  // A close while the enable runs is ignored, so the dialog stays up until finishEnabling clears
  // the flag.
  if (isEnabling_) {
    event->ignore();
    return;
  }
  // Any dismissal other than the two answers.
  model_.dismissUnlockOffer();
  // QDialog::done directly rather than reject(), so a window close is recorded as a dismissal and
  // not also as "Not now".
  QDialog::done(QDialog::Rejected);
  event->accept();
}

void TouchIDFirstRunSheet::enable() {
  if (isEnabling_) return;
  isEnabling_ = true;
  // Rendering before the call puts the spinner on "Enable" at once, before the model's operation
  // has started.
  StateView::render();
  awaitEnable(this, model_);
}

void TouchIDFirstRunSheet::finishEnabling() {
  isEnabling_ = false;
  StateView::render();
}

// Static and given a QPointer because the sheet can be destroyed while the model's operation is
// awaited; the pointer then reads null.
QCoro::Task<void> TouchIDFirstRunSheet::awaitEnable(QPointer<TouchIDFirstRunSheet> sheet, VaultSessionFace& model) {
  try {
    co_await model.enableTouchIDFromFirstRunPrompt();
  } catch (...) {
    // The model reports every failure on its status line; whatever escapes it ends here.
  }
  // Skipped when the sheet is gone, so a finished enable never touches a destroyed dialog.
  if (sheet) sheet->finishEnabling();
}

}  // namespace orv
