#include "app/screens/agentkeys/AgentKeyCreateCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ModelObserver.h"
#include "app/screens/agentkeys/AgentScopeReview.h"
#include "app/screens/common/DisclosureGroup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orv {

using namespace AgentKeyCreateText;

namespace {

QLineEdit* formField(const QString& placeholder, const char* name) {
  auto* field = new QLineEdit;
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(placeholder);
  field->setFont(textFont(TextStyle::body));
  return field;
}

// Shows the model's value unless the field already holds it, so typing keeps its cursor.
void showText(QLineEdit* field, const std::string& value) {
  const QString text = qtext(value);
  if (field->text() != text) field->setText(text);
}

}  // namespace

AgentKeyCreateCard::AgentKeyCreateCard(Faces model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model) {
  setObjectName(QStringLiteral("orv-agent-key-create-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  column->addWidget(new SectionHeader(qtext(title), {.systemImage = qtext(symbol), .tint = BrandPalette::accent}));

  auto* presets = new QHBoxLayout;
  presets->setSpacing(8);
  presets->addWidget(
      styledLabel(qtext(presetCaption), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textTertiary), 0,
      Qt::AlignVCenter);
  for (const AgentKeyPreset& preset : agentKeyPresets) {
    auto* button = new LabelButton(
        qtext(preset.name),
        {.style = LabelButtonStyle::bordered, .tint = BrandPalette::pewter, .size = ControlSize::small});
    button->setObjectName(QStringLiteral("orv-agent-key-preset-") + qtext(preset.agentID));
    button->setAccessibleName(QStringLiteral("Use ") + qtext(preset.name) + QStringLiteral(" agent preset"));
    connect(button, &QPushButton::clicked, this, [this, preset] {
      model_.keysFace().applyAgentPreset(std::string(preset.agentID), std::string(preset.name) + " Agent");
    });
    presets->addWidget(button, 0, Qt::AlignVCenter);
    presetButtons_.push_back(button);
  }
  presets->addStretch(1);
  column->addLayout(presets);

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(10);
  nameField_ = formField(qtext(namePlaceholder), "orv-agent-key-name");
  connect(nameField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.keysFace().newMasterKeyName = text.toStdString(); });
  nameRow->addWidget(nameField_, 1);
  accessMenu_ = new QComboBox;
  accessMenu_->setObjectName(QStringLiteral("orv-agent-key-access"));
  accessMenu_->setAccessibleName(qtext(accessLabel));
  accessMenu_->setFixedWidth(200);
  for (const AgentKeyAccessLevel& level : agentKeyAccessLevels)
    accessMenu_->addItem(qtext(level.title), qtext(level.tag));
  connect(accessMenu_, &QComboBox::activated, this, [this](int index) {
    model_.keysFace().newMasterKeyMaxRisk = accessMenu_->itemData(index).toString().toStdString();
  });
  nameRow->addWidget(accessMenu_);
  column->addLayout(nameRow);

  scopeReview_ = new AgentScopeReview(model_);
  column->addWidget(scopeReview_);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  useConnectedButton_ = new LabelButton(
      qtext(useConnected), {.systemImage = qtext(useConnectedSymbol), .style = LabelButtonStyle::bordered});
  useConnectedButton_->setObjectName(QStringLiteral("orv-agent-key-use-connected"));
  useConnectedButton_->setAccessibleName(qtext(useConnectedAccessibility));
  connect(useConnectedButton_, &QPushButton::clicked, this,
          [this] { model_.keysFace().useSuggestedConnectorsForMasterKey(); });
  actions->addWidget(useConnectedButton_, 0, Qt::AlignVCenter);
  makeButton_ = new LabelButton(qtext(make), {.systemImage = qtext(makeSymbol),
                                              .style = LabelButtonStyle::borderedProminent,
                                              .tint = BrandPalette::accent,
                                              .size = ControlSize::large});
  makeButton_->setObjectName(QStringLiteral("orv-agent-key-make"));
  makeButton_->setAccessibleName(qtext(make));
  makeButton_->setToolTip(qtext(makeHelp));
  makeButton_->setMinimumWidth(130);
  connect(makeButton_, &QPushButton::clicked, this, [this] { model_.keysFace().createMasterKey(); });
  actions->addWidget(makeButton_, 0, Qt::AlignVCenter);
  actions->addStretch(1);
  column->addLayout(actions);

  auto* rules = new QWidget;
  auto* rulesColumn = new QVBoxLayout(rules);
  rulesColumn->setContentsMargins(0, 0, 0, 0);
  rulesColumn->setSpacing(8);
  agentIDField_ = formField(qtext(agentIDPlaceholder), "orv-agent-key-agent-id");
  connect(agentIDField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.keysFace().newMasterKeyAgentID = text.toStdString(); });
  connectorIDsField_ = formField(qtext(connectorIDsPlaceholder), "orv-agent-key-connector-ids");
  connect(connectorIDsField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.keysFace().newMasterKeyConnectorIDs = text.toStdString(); });
  rulesColumn->addWidget(agentIDField_);
  rulesColumn->addWidget(connectorIDsField_);
  advanced_ = new DisclosureGroup(qtext(advanced), textFont(TextStyle::caption, QFont::DemiBold),
                                  BrandPalette::textTertiary, rules, 6, QStringLiteral("orv-agent-key-advanced"));
  column->addWidget(advanced_);

  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

void AgentKeyCreateCard::render() {
  AgentKeyCreateCardState state =
      AgentKeyCreateCardState::make({.agentID = model_.keysFace().newMasterKeyAgentID(),
                                     .name = model_.keysFace().newMasterKeyName(),
                                     .connectorIDs = model_.keysFace().newMasterKeyConnectorIDs(),
                                     .maxRisk = model_.keysFace().newMasterKeyMaxRisk(),
                                     .isCreating = model_.keysFace().isCreatingMasterKey(),
                                     .canCreate = model_.keysFace().canCreateMasterKey()});
  if (rendered_ && *rendered_ == state) return;
  for (size_t index = 0; index < presetButtons_.size(); ++index) {
    if (presetButtons_[index]->tintColor() != state.presets[index].tint) {
      presetButtons_[index]->setTint(state.presets[index].tint);
    }
  }
  showText(nameField_, state.name);
  showText(agentIDField_, state.agentID);
  showText(connectorIDsField_, state.connectorIDs);
  if (accessMenu_->currentIndex() != state.accessIndex) accessMenu_->setCurrentIndex(state.accessIndex);
  makeButton_->setEnabled(state.createEnabled);
  makeButton_->setInFlight(state.creating);
  rendered_ = std::move(state);
}

}  // namespace orv
