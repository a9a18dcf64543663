#include "app/design/SettingsButton.h"

#include "app/design/InFlightSpinner.h"
#include "app/design/ShownTimer.h"
#include "app/design/SymbolRegistry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace orv {

namespace {
constexpr int kIconSize = 16;
}  // namespace

SettingsButton::SettingsButton(const QString& title, const QString& systemImage, QWidget* parent)
    : QPushButton(parent),
      turning_(new ShownTimer(
          this, InFlightSpinner::kTurnInterval,
          [this] {
            phase_ = (phase_ + 1) % InFlightSpinner::kSpokes;
            update();
          },
          this)) {
  setIconSize(QSize(kIconSize, kIconSize));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setLabel(title, systemImage);
}

void SettingsButton::setLabel(const QString& title, const QString& systemImage) {
  title_ = title;
  systemImage_ = systemImage;
  // A shorter label ("Copied" after "Copy ...") keeps the room of the longest: the buttons beside it stay.
  widestTitle_ = std::max(widestTitle_, fontMetrics().horizontalAdvance(title_));
  setAccessibleName(title_);
  showLabel();
  updateGeometry();
}

void SettingsButton::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  turning_->setWanted(busy_);
  showLabel();
}

void SettingsButton::showLabel() {
  // Busy, the label is gone but its room stays (sizeHint measures the label, not what is shown).
  // A push button reads "&" as a mnemonic marker; the titles mean the character.
  setText(busy_ ? QString() : QString(title_).replace(QLatin1Char('&'), QLatin1String("&&")));
  setIcon(busy_ ? QIcon() : SymbolRegistry::icon(systemImage_, kIconSize, palette().color(QPalette::ButtonText)));
}

QSize SettingsButton::sizeHint() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text = title_;
  const QSize content(std::max(widestTitle_, fontMetrics().horizontalAdvance(title_)) + kIconSize + 4,
                      std::max(fontMetrics().height(), kIconSize));
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void SettingsButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) showLabel();
}

void SettingsButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!busy_) return;
  QPainter painter(this);
  // The button is disabled while busy; the spinner still reads at full strength.
  drawSpinnerSpokes(painter, QRectF(rect()).center(), phase_, palette().color(QPalette::Active, QPalette::ButtonText));
}

}  // namespace orv
