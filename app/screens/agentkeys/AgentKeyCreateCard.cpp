/*
 * Builds the card for creating an agent key: preset buttons, a name field, an access menu, the
 * scope review, the action buttons, and a collapsible group holding the agent id and connector
 * ids. User edits go straight into the keys face, through text-edit and activation signals that
 * fire only on user input. Renders rebuild AgentKeyCreateCardState from the face, and apply writes
 * the changed parts back into the widgets, so the model stays the only store of the form's values.
 * Presets, the make button and the use-connected button call the face's actions directly.
 */
#include "app/screens/agentkeys/AgentKeyCreateCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/FieldText.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/screens/agentkeys/AgentScopeReview.h"
#include "app/screens/common/DisclosureGroup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orv {

using namespace AgentKeyCreateText;

// The card gets a fresh content widget, and all rows are laid out in `content()`.
AgentKeyCreateCard::AgentKeyCreateCard(Faces model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model) {
  setObjectName(QStringLiteral("orv-agent-key-create-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(new SectionHeader(qtext(title), {.systemImage = qtext(symbol), .tint = BrandPalette::accent}));
  column->addLayout(presetRow());
  column->addLayout(nameRow());
  // The scope review receives the same model faces and presumably follows them on its own; this
  // card only places it.
  column->addWidget(new AgentScopeReview(model_));
  column->addLayout(actionRow());
  column->addWidget(advancedRules());
  // Comes after all widgets are built, since apply writes to each of them.
  followModel(model_.modelFace(), this);
}

// Writes through the pointer to member on the keys face. textEdited is emitted only for user
// edits, not for setText, so apply's updates to the field do not echo back into the model.
QLineEdit* AgentKeyCreateCard::modelField(Field<std::string> CreateCardFields::*field, std::string_view placeholder,
                                          const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(qtext(placeholder));
  // The placeholder doubles as the field's accessible name, since the field has no visible label.
  edit->setAccessibleName(qtext(placeholder));
  edit->setFont(textFont(TextStyle::body));
  connect(edit, &QLineEdit::textEdited, this,
          [this, field](const QString& text) { model_.keysFace().*field = text.toStdString(); });
  return edit;
}

QLayout* AgentKeyCreateCard::presetRow() {
  auto* presets = new QHBoxLayout;
  presets->setSpacing(8);
  presets->addWidget(
      styledLabel(qtext(presetCaption), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textTertiary), 0,
      Qt::AlignVCenter);
  // One button per entry of agentKeyPresets, in that order. AgentKeyCreateCardState::make walks
  // the same list, so button i and state.presets[i] refer to the same preset, which apply relies
  // on.
  for (const AgentKeyPreset& preset : agentKeyPresets) {
    auto* button = new LabelButton(
        qtext(preset.name),
        {.style = LabelButtonStyle::bordered, .tint = BrandPalette::pewter, .size = ControlSize::small});
    button->setObjectName(QStringLiteral("orv-agent-key-preset-") + qtext(preset.agentID));
    button->setAccessibleName(QStringLiteral("Use ") + qtext(preset.name) + QStringLiteral(" agent preset"));
    // The preset is captured by value. A press sets the agent id and a key name of the form
    // "<name> Agent", the same text the state computes as keyName.
    connect(button, &QPushButton::clicked, this, [this, preset] {
      model_.keysFace().applyAgentPreset(std::string(preset.agentID), std::string(preset.name) + " Agent");
    });
    presets->addWidget(button, 0, Qt::AlignVCenter);
    presetButtons_.push_back(button);
  }
  presets->addStretch(1);
  return presets;
}

QLayout* AgentKeyCreateCard::nameRow() {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  nameField_ = modelField(&CreateCardFields::newMasterKeyName, namePlaceholder, "orv-agent-key-name");
  row->addWidget(nameField_, 1);
  accessMenu_ = new QComboBox;
  accessMenu_->setObjectName(QStringLiteral("orv-agent-key-access"));
  accessMenu_->setAccessibleName(qtext(accessLabel));
  accessMenu_->setFixedWidth(200);
  // Each item stores its level's tag as item data; the tag, not the visible title, is what the
  // model receives.
  for (const AgentKeyAccessLevel& level : agentKeyAccessLevels) {
    accessMenu_->addItem(qtext(level.title), qtext(level.tag));
  }
  // activated fires only on a user's choice, so apply's setCurrentIndex does not write back to the
  // model.
  connect(accessMenu_, &QComboBox::activated, this, [this](int index) {
    model_.keysFace().newMasterKeyMaxRisk = accessMenu_->itemData(index).toString().toStdString();
  });
  row->addWidget(accessMenu_);
  return row;
}

QLayout* AgentKeyCreateCard::actionRow() {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  auto* useConnectedButton = new LabelButton(
      qtext(useConnected), {.systemImage = qtext(useConnectedSymbol), .style = LabelButtonStyle::bordered});
  useConnectedButton->setObjectName(QStringLiteral("orv-agent-key-use-connected"));
  useConnectedButton->setAccessibleName(qtext(useConnectedAccessibility));
  connect(useConnectedButton, &QPushButton::clicked, this,
          [this] { model_.keysFace().useSuggestedConnectorsForMasterKey(); });
  actions->addWidget(useConnectedButton, 0, Qt::AlignVCenter);
  makeButton_ = new LabelButton(qtext(make), {.systemImage = qtext(makeSymbol),
                                              .style = LabelButtonStyle::borderedProminent,
                                              .tint = BrandPalette::accent,
                                              .size = ControlSize::large});
  makeButton_->setObjectName(QStringLiteral("orv-agent-key-make"));
  makeButton_->setAccessibleName(qtext(make));
  makeButton_->setToolTip(qtext(makeHelp));
  makeButton_->setMinimumWidth(130);
  // Only requests creation. The enabled and in-flight looks come back from the model through
  // apply.
  connect(makeButton_, &QPushButton::clicked, this, [this] { model_.keysFace().createMasterKey(); });
  actions->addWidget(makeButton_, 0, Qt::AlignVCenter);
  actions->addStretch(1);
  return actions;
}

QWidget* AgentKeyCreateCard::advancedRules() {
  auto* rules = new QWidget;
  auto* column = new QVBoxLayout(rules);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // These two fields sit inside the disclosure group, which starts collapsed.
  agentIDField_ = modelField(&CreateCardFields::newMasterKeyAgentID, agentIDPlaceholder, "orv-agent-key-agent-id");
  connectorIDsField_ =
      modelField(&CreateCardFields::newMasterKeyConnectorIDs, connectorIDsPlaceholder, "orv-agent-key-connector-ids");
  column->addWidget(agentIDField_);
  column->addWidget(connectorIDsField_);
  return new DisclosureGroup(qtext(advanced), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textTertiary,
                             rules, 6, QStringLiteral("orv-agent-key-advanced"));
}

AgentKeyCreateCardState AgentKeyCreateCard::makeState() const {
  return AgentKeyCreateCardState::make(AgentKeyCreateCardInputs::read(model_.keysFace()));
}

void AgentKeyCreateCard::apply(const AgentKeyCreateCardState& state) {
  if (changed(&AgentKeyCreateCardState::presets)) {
    // Indexes state.presets by the button count; both were built from agentKeyPresets, so the
    // lengths match.
    for (size_t index = 0; index < presetButtons_.size(); ++index) {
      presetButtons_[index]->setTint(state.presets[index].tint);
    }
  }
  // showModelText puts the model's text into each field.
  if (changed(&AgentKeyCreateCardState::name)) showModelText(nameField_, state.name);
  if (changed(&AgentKeyCreateCardState::agentID)) showModelText(agentIDField_, state.agentID);
  if (changed(&AgentKeyCreateCardState::connectorIDs)) showModelText(connectorIDsField_, state.connectorIDs);
  if (changed(&AgentKeyCreateCardState::accessIndex)) accessMenu_->setCurrentIndex(state.accessIndex);
  // False while a creation runs, even when the model would allow one, so a second press cannot
  // start another.
  if (changed(&AgentKeyCreateCardState::createEnabled)) makeButton_->setEnabled(state.createEnabled);
  if (changed(&AgentKeyCreateCardState::creating)) makeButton_->setInFlight(state.creating);
}

}  // namespace orv
