#include "app/screens/settings/SettingsPaneForm.h"

#include "app/design/SettingsText.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"

#include <QVBoxLayout>

namespace orv {

namespace {
// The platform's scene insets.
constexpr int kInset = 20;
}  // namespace

SettingsPaneForm::SettingsPaneForm(SettingsSection section, QWidget* parent)
    : QScrollArea(parent), section_(section), rows_(new QVBoxLayout) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No stop of its own for Tab: the pane scrolls to the control that takes the focus.
  setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("orv-settings-form"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kInset, kInset, kInset, kInset);
  column->setSpacing(10);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(14);
  column->addLayout(rows_);
  auto* subtitle =
      new SettingsText(qtext(section_.subtitle()), {.font = textFont(TextStyle::footnote), .secondary = true}, content);
  subtitle->setObjectName(QStringLiteral("orv-settings-subtitle"));
  column->addWidget(subtitle);
  column->addStretch(1);
  setWidget(content);
  // The window's own background shows through, in whichever appearance applies.
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
}

}  // namespace orv
