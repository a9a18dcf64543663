/*
 * Builds the Updates tab and keeps it in step with the build, the updater and the user defaults.
 * The constructor lays out the version card, the button row and the crash-report card, then
 * renders once. Each render reads fresh inputs through makeState, and apply touches only the
 * widgets whose part of the state changed. Showing the pane and clicking the crash-report switch
 * both render again, so a value written under the same key elsewhere appears the next time the
 * pane is shown.
 */
#include "app/screens/settings/UpdatesSettingsPane.h"

#include "app/design/SettingsButton.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/TextConversion.h"
#include "app/model/CrashReportOffer.h"
#include "app/screens/common/LinkButton.h"
#include "app/screens/settings/SettingsLines.h"
#include "platform/Preferences.h"
#include "platform/URLOpener.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

namespace orv {

using State = UpdatesSettingsPaneState;
namespace Text = UpdatesSettingsPaneText;

UpdatesSettingsPane::UpdatesSettingsPane(AppUpdater updater, AppMetadata metadata,
                                         std::shared_ptr<Preferences> preferences, std::shared_ptr<URLOpener> urlOpener,
                                         QWidget* parent)
    : SettingsPaneForm(SettingsSection::updates, parent),
      updater_(std::move(updater)),
      metadata_(std::move(metadata)),
      preferences_(std::move(preferences)),
      urlOpener_(std::move(urlOpener)),
      version_(new SettingsLinesCard(12)) {
  version_->setObjectName(QStringLiteral("orv-settings-version"));
  rows()->addWidget(version_);
  addButtons();
  addCrashReportCard();
  // The check button and the checkbox must exist before this first render, because apply writes to
  // them without checking for null.
  StateView::render();
}

void UpdatesSettingsPane::addButtons() {
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  checkNow_ = new SettingsButton(qtext(Text::checkNow), qtext(Text::checkNowSymbol));
  checkNow_->setObjectName(QStringLiteral("orv-settings-check-updates"));
  // The check goes straight to the updater. Whether the button is enabled follows the updater's
  // own enabled flag, which apply sets.
  connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
  buttons->addWidget(checkNow_);
  // The settings window's own bordered buttons: the About window's link buttons are drawn for its dark
  // brand surface and would not read on the platform's light window.
  const auto addLink = [&](std::string_view title, std::string_view symbol, const QUrl& url, const QString& name) {
    auto* link = new SettingsButton(qtext(title), qtext(symbol));
    link->setObjectName(name);
    LinkButton::describe(link, qtext(title));
    // The URL is captured by value because the lambda outlives the addLink call that received it
    // as an argument.
    connect(link, &QPushButton::clicked, this, [this, url] { urlOpener_->open(url); });
    buttons->addWidget(link);
  };
  addLink(Text::openChangelog, Text::changelogSymbol, AppMetadata::changelogURL(),
          QStringLiteral("orv-settings-changelog"));
  addLink(Text::openWebsite, Text::websiteSymbol, AppMetadata::websiteURL(), QStringLiteral("orv-settings-website"));
  buttons->addStretch(1);
  rows()->addLayout(buttons);
}

void UpdatesSettingsPane::addCrashReportCard() {
  auto* card = new SettingsLinesCard(10, Text::crashReportsTitle);
  card->setObjectName(QStringLiteral("orv-settings-crash-reports"));
  offerCrashReports_ = new QCheckBox(qtext(Text::offerCrashReports));
  offerCrashReports_->setObjectName(QStringLiteral("orv-settings-offer-crash-reports"));
  offerCrashReports_->setToolTip(qtext(Text::offerCrashReportsHelp));
  // clicked fires only on a user's click, so the setChecked call in apply never writes the
  // preference back.
  connect(offerCrashReports_, &QCheckBox::clicked, this, &UpdatesSettingsPane::offerCrashReportsClicked);
  card->column()->addWidget(offerCrashReports_);
  card->column()->addWidget(new SettingsHelpText(qtext(Text::crashReportsExplained)));
  rows()->addWidget(card);
}

State UpdatesSettingsPane::makeState() const {
  return State::make(State::Inputs::read(updater_, metadata_, *preferences_));
}

void UpdatesSettingsPane::apply(const State& state) {
  if (changed(&State::versionLines)) version_->setLines(state.versionLines);
  if (changed(&State::checkEnabled)) checkNow_->setEnabled(state.checkEnabled);
  if (changed(&State::offerCrashReports)) {
    // The blocker keeps the box's signals quiet while the stored value is copied into it.
    const QSignalBlocker quiet(offerCrashReports_);
    offerCrashReports_->setChecked(state.offerCrashReports);
  }
}

void UpdatesSettingsPane::showEvent(QShowEvent* event) {
  SettingsPaneForm::showEvent(event);
  // Renders after the base's show handling, so the pane picks up the updater's status and the
  // offer key as they are at that moment.
  StateView::render();
}

void UpdatesSettingsPane::offerCrashReportsClicked(bool offer) {
  // The preference is written first, so the render that follows reads the new value back through
  // makeState.
  preferences_->setValue(CrashReporter::offerEnabledKey, offer);
  StateView::render();
}

}  // namespace orv
