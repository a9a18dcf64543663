/*
 * Builds the Support tab. The base pane shows the lines that SupportSettingsPaneState makes from
 * the build's support address, and this constructor adds a row of two buttons below them. Both
 * buttons go through the shared URL opener: one hands AppMetadata's support mail draft to it, and
 * the other opens the support page.
 */
#include "app/screens/settings/SupportSettingsPane.h"

#include "app/design/SettingsButton.h"
#include "app/design/TextConversion.h"
#include "app/model/AppMetadata.h"
#include "app/screens/settings/SupportSettingsPaneState.h"
#include "platform/URLOpener.h"

#include <QHBoxLayout>

#include <utility>

namespace orv {

namespace Text = SupportSettingsPaneText;

SupportSettingsPane::SupportSettingsPane(std::shared_ptr<URLOpener> urlOpener, QWidget* parent)
    : SettingsLinesPane(
          SettingsSection::support,
          [] { return SupportSettingsPaneState::make(SupportSettingsPaneState::Inputs::read()); }, parent),
      urlOpener_(std::move(urlOpener)) {
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* email = new SettingsButton(qtext(Text::draftEmail), qtext(Text::draftEmailSymbol));
  email->setObjectName(QStringLiteral("orv-settings-support-email"));
  email->setToolTip(qtext(Text::draftEmailHelp));
  connect(email, &QPushButton::clicked, this, [this] { AppMetadata::openSupportEmail(*urlOpener_); });
  buttons->addWidget(email);
  auto* page = new SettingsButton(qtext(Text::openSupportPage), qtext(Text::supportSymbol));
  page->setObjectName(QStringLiteral("orv-settings-support-page"));
  page->setToolTip(qtext(Text::supportPageHelp));
  connect(page, &QPushButton::clicked, this, [this] { urlOpener_->open(AppMetadata::supportURL()); });
  buttons->addWidget(page);
  buttons->addStretch(1);
  // The base constructor has already built the pane, so the buttons go after whatever rows()
  // holds.
  rows()->addLayout(buttons);
}

}  // namespace orv
