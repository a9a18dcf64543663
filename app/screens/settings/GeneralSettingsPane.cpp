/*
 * Runs the General settings tab. The constructor builds the appearance checkbox, the broker
 * address field with its rule text, and an identity grid. StateView then renders
 * GeneralSettingsPaneState into them, and apply touches only the fields that changed. The checkbox
 * writes the force-dark preference directly and re-renders. Typing in the field pushes each
 * acceptable address to the settings model at once; unacceptable text stays on screen until
 * editing ends or focus leaves, and then the model's address is put back.
 */
#include "app/screens/settings/GeneralSettingsPane.h"

#include "app/design/AppAppearance.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsKeyValueGrid.h"
#include "app/design/TextConversion.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/screens/settings/SettingsLines.h"
#include "platform/Preferences.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = GeneralSettingsPaneState;
namespace Text = GeneralSettingsPaneText;

GeneralSettingsPane::GeneralSettingsPane(Faces model, std::shared_ptr<Preferences> preferences, AppMetadata metadata,
                                         QWidget* parent)
    : SettingsPaneForm(SettingsSection::general, parent),
      model_(model),
      preferences_(std::move(preferences)),
      metadata_(std::move(metadata)) {
  followSystemAppearance_ = new QCheckBox(qtext(Text::followSystemAppearance));
  followSystemAppearance_->setObjectName(QStringLiteral("orv-settings-follow-system-appearance"));
  followSystemAppearance_->setToolTip(qtext(Text::followSystemAppearanceHelp));
  rows()->addWidget(followSystemAppearance_);
  // `clicked` fires only for the user's clicks, not for setChecked in apply, so rendering never
  // writes the preference.
  connect(followSystemAppearance_, &QCheckBox::clicked, this, &GeneralSettingsPane::followSystemAppearanceClicked);
  rows()->addWidget(new SettingsHelpText(qtext(Text::appearanceHelp)));

  auto* brokerRow = new QHBoxLayout;
  brokerRow->setSpacing(10);
  auto* brokerLabel = new QLabel(qtext(Text::brokerURL));
  brokerLabel->setTextFormat(Qt::PlainText);
  brokerRow->addWidget(brokerLabel);
  brokerURL_ = new QLineEdit;
  brokerURL_->setObjectName(QStringLiteral("orv-settings-broker-url"));
  brokerURL_->setAccessibleName(qtext(Text::brokerURL));
  brokerURL_->setToolTip(qtext(Text::brokerURLHelp));
  brokerLabel->setBuddy(brokerURL_);
  brokerRow->addWidget(brokerURL_, 1);
  rows()->addLayout(brokerRow);
  // Every keystroke is tried, and only text the loopback rule accepts reaches the model.
  connect(brokerURL_, &QLineEdit::textEdited, this, &GeneralSettingsPane::brokerURLEdited);
  connect(brokerURL_, &QLineEdit::editingFinished, this, &GeneralSettingsPane::showModelBrokerURL);
  // Focus can leave without editingFinished (an unchanged or unacceptable text): the address comes back then too.
  brokerURL_->installEventFilter(this);

  brokerRule_ = new SettingsHelpText(QString());
  brokerRule_->setObjectName(QStringLiteral("orv-settings-broker-rule"));
  rows()->addWidget(brokerRule_);

  // Each value's copy action goes through the settings model rather than straight to the
  // clipboard.
  identity_ = new SettingsKeyValueGrid(
      {}, [this](const QString& value) { model_.settingsFace().copyText(value.toStdString()); });
  identity_->setObjectName(QStringLiteral("orv-settings-identity"));
  rows()->addWidget(identity_);

  // Comes last: apply writes into all four widgets, so they must exist before the pane follows the
  // model.
  followModel(model_.modelFace(), this);
}

// Reads afresh from the service and settings faces, the preferences and the metadata each time;
// apply then updates only the widgets whose field changed.
State GeneralSettingsPane::makeState() const {
  return State::make(State::Inputs::read(model_.serviceFace(), model_.settingsFace(), *preferences_, metadata_));
}

void GeneralSettingsPane::apply(const State& state) {
  if (changed(&State::followSystemAppearance)) {
    // Blocked so that setting the box from the model emits nothing back to the pane.
    const QSignalBlocker quiet(followSystemAppearance_);
    followSystemAppearance_->setChecked(state.followSystemAppearance);
  }
  // What is being typed stays; the model's address comes back when editing ends.
  if (changed(&State::brokerURL) && !brokerURL_->hasFocus()) brokerURL_->setText(qtext(state.brokerURL));
  if (changed(&State::brokerRule)) brokerRule_->setText(qtext(state.brokerRule));
  if (changed(&State::identityRows)) identity_->setRows(settingsGridRows(state.identityRows));
}

void GeneralSettingsPane::followSystemAppearanceClicked(bool follow) {
  // The preference stores the opposite of the box: checking it (follow) writes false. The render
  // comes before the signal, so listeners find the pane already showing the new choice.
  preferences_->setValue(AppAppearance::forceDarkKey, !follow);
  StateView::render();
  emit forceDarkAppearanceChanged(!follow);
}

void GeneralSettingsPane::brokerURLEdited(const QString& text) {
  // When the text fails to parse or breaks the rule, nothing is written; the field keeps the typed
  // text until showModelBrokerURL restores the model's address.
  if (const std::optional<QUrl> url = State::acceptedBrokerURL(text, model_.serviceFace().runtimeIdentity())) {
    model_.settingsFace().setBrokerURL(*url);
  }
}

void GeneralSettingsPane::showModelBrokerURL() {
  // Brought up to date first: the render of a change the typing made may still be queued, and the state
  // on screen must name what the field shows, or a later change back would not count as a change.
  StateView::render();
  brokerURL_->setText(qtext(state().brokerURL));
}

bool GeneralSettingsPane::eventFilter(QObject* watched, QEvent* event) {
  // Every event is still passed on to the base filter, so the field itself also receives its
  // focus-out.
  if (watched == brokerURL_ && event->type() == QEvent::FocusOut) showModelBrokerURL();
  return SettingsPaneForm::eventFilter(watched, event);
}

}  // namespace orv
