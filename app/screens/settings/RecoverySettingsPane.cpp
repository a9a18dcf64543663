/*
 * Runs the Recovery settings tab. The constructor builds three cards (service, install, paths) and
 * then follows the model. Each render makes RecoverySettingsPaneState from the model, the
 * metadata, the home directory and the pane's copied flag, then applies only the fields that
 * changed. The service card's button only asks the service face to re-read the status. The install
 * card copies the checklist through the settings model and opens the support page through
 * URLOpener. After a copy the flag stays set for the pane's lifetime, so the button then reads
 * Copied.
 */
#include "app/screens/settings/RecoverySettingsPane.h"

#include "app/design/SettingsButton.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsKeyValueGrid.h"
#include "app/design/TextConversion.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/screens/settings/SettingsLines.h"
#include "app/screens/settings/SupportSettingsPaneState.h"
#include "platform/URLOpener.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using State = RecoverySettingsPaneState;
namespace Text = RecoverySettingsPaneText;

RecoverySettingsPane::RecoverySettingsPane(Faces model, AppMetadata metadata, std::filesystem::path homeDirectory,
                                           std::shared_ptr<URLOpener> urlOpener, QWidget* parent)
    : SettingsPaneForm(SettingsSection::recovery, parent),
      model_(model),
      metadata_(std::move(metadata)),
      homeDirectory_(std::move(homeDirectory)),
      urlOpener_(std::move(urlOpener)) {
  // Card order here is the order on screen; service_, install_, copy_ and paths_ must be set
  // before the model is followed, because apply writes into them.
  addServiceCard();
  addInstallCard();
  addPathsCard();
  followModel(model_.modelFace(), this);
}

void RecoverySettingsPane::addServiceCard() {
  // The card's lines come later from apply; only its button is added here.
  service_ = new SettingsLinesCard(12, Text::serviceTitle);
  service_->setObjectName(QStringLiteral("orv-settings-service"));
  auto* check = new SettingsButton(qtext(Text::checkService), qtext(Text::checkServiceSymbol));
  check->setObjectName(QStringLiteral("orv-settings-check-service"));
  check->setToolTip(qtext(Text::checkServiceHelp));
  // Only a re-read: what it finds shows through the model's status title and detail.
  connect(check, &QPushButton::clicked, this, [this] { model_.serviceFace().refreshLocalServiceStatus(); });
  service_->column()->addWidget(check, 0, Qt::AlignLeading);
  rows()->addWidget(service_);
}

void RecoverySettingsPane::addInstallCard() {
  install_ = new SettingsLinesCard(12, Text::installTitle);
  install_->setObjectName(QStringLiteral("orv-settings-install"));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Label and symbol stay empty until apply sets them from copyTitle and copySymbol.
  copy_ = new SettingsButton(QString(), QString());
  copy_->setObjectName(QStringLiteral("orv-settings-copy-checklist"));
  copy_->setToolTip(qtext(Text::copyChecklistHelp));
  connect(copy_, &QPushButton::clicked, this, &RecoverySettingsPane::copyChecklist);
  buttons->addWidget(copy_);
  auto* support = new SettingsButton(qtext(Text::openSupport), qtext(SupportSettingsPaneText::supportSymbol));
  support->setObjectName(QStringLiteral("orv-settings-open-support"));
  support->setToolTip(qtext(SupportSettingsPaneText::supportPageHelp));
  // Opens the fixed support address from AppMetadata, whatever the model's state.
  connect(support, &QPushButton::clicked, this, [this] { urlOpener_->open(AppMetadata::supportURL()); });
  buttons->addWidget(support);
  buttons->addStretch(1);
  install_->column()->addLayout(buttons);
  rows()->addWidget(install_);
}

void RecoverySettingsPane::addPathsCard() {
  // Only the grid is kept as a member; the card itself has no parts driven by the state.
  auto* card = new SettingsLinesCard(12, Text::pathsTitle);
  card->setObjectName(QStringLiteral("orv-settings-paths"));
  paths_ = new SettingsKeyValueGrid(
      {}, [this](const QString& value) { model_.settingsFace().copyText(value.toStdString()); });
  paths_->setObjectName(QStringLiteral("orv-settings-path-rows"));
  card->column()->addWidget(paths_);
  card->column()->addWidget(new SettingsHelpText(qtext(Text::pathsHelp)));
  rows()->addWidget(card);
}

State RecoverySettingsPane::makeState() const {
  return State::make(State::Inputs::read(model_.serviceFace(), model_.settingsFace(), metadata_, homeDirectory_,
                                         recoveryChecklistCopied_));
}

void RecoverySettingsPane::apply(const State& state) {
  // Hidden while the service is healthy and verified; its lines are still updated while it is
  // hidden.
  if (changed(&State::showsServiceCard)) service_->setVisible(state.showsServiceCard);
  if (changed(&State::serviceLines)) service_->setLines(state.serviceLines);
  if (changed(&State::installLines)) install_->setLines(state.installLines);
  // One setLabel call sets both, so a change to either one resets the pair.
  if (changed(&State::copyTitle) || changed(&State::copySymbol)) {
    copy_->setLabel(qtext(state.copyTitle), qtext(state.copySymbol));
  }
  if (changed(&State::pathRows)) paths_->setRows(settingsGridRows(state.pathRows));
}

void RecoverySettingsPane::copyChecklist() {
  // Made afresh: the broker address may have changed since the last render.
  model_.settingsFace().copyText(makeState().checklist);
  // Set after the copy and never cleared, so the button says Copied until the pane is destroyed.
  recoveryChecklistCopied_ = true;
  // Rendering picks up the flag through makeState and swaps the button's label.
  StateView::render();
}

}  // namespace orv
