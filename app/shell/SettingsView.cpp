#include "app/shell/SettingsView.h"

#include "app/design/BrandPalette.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/shell/AppAppearance.h"
#include "platform/Preferences.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orv {

const std::vector<SettingsView::Section>& SettingsView::sections() {
  static const std::vector<Section> all = {
      {QStringLiteral("general"), QStringLiteral("General")},
      {QStringLiteral("security"), QStringLiteral("Security & Secrets")},
      {QStringLiteral("agents"), QStringLiteral("Agents & Access")},
      {QStringLiteral("providers"), QStringLiteral("Providers")},
      {QStringLiteral("updates"), QStringLiteral("Updates")},
      {QStringLiteral("recovery"), QStringLiteral("Recovery")},
      {QStringLiteral("support"), QStringLiteral("Support")},
  };
  return all;
}

int SettingsView::initialSectionIndex(const std::optional<QString>& requested) {
  if (!requested) return 0;
  const QString wanted = requested->trimmed();
  const auto& all = sections();
  for (size_t index = 0; index < all.size(); ++index) {
    if (wanted.compare(all[index].id, Qt::CaseInsensitive) == 0 ||
        wanted.compare(all[index].title, Qt::CaseInsensitive) == 0) {
      return static_cast<int>(index);
    }
  }
  return 0;
}

SettingsView::SettingsView(Preferences& preferences, QWidget* parent) : QWidget(parent), preferences_(preferences) {
  setObjectName(QStringLiteral("orv-settings-view"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("orv-settings-tabs"));
  layout->addWidget(tabs_);

  for (const Section& section : sections()) {
    auto* pane = new QWidget(tabs_);
    pane->setObjectName(QStringLiteral("orv-settings-") + section.id);
    auto* column = new QVBoxLayout(pane);
    column->addWidget(styledLabel(section.title, textFont(TextStyle::title2, QFont::Bold), BrandPalette::textPrimary));
    if (section.id == QLatin1String("general")) {
      forceDark_ = new QCheckBox(QStringLiteral("Always use the dark appearance"), pane);
      forceDark_->setObjectName(QStringLiteral("orv-settings-force-dark"));
      forceDark_->setChecked(preferences_.boolValue(AppAppearance::forceDarkKey));
      connect(forceDark_, &QCheckBox::toggled, this, [this](bool on) {
        preferences_.setValue(AppAppearance::forceDarkKey, on);
        emit forceDarkAppearanceChanged(on);
      });
      column->addWidget(forceDark_);
    }
    column->addStretch();
    // Tab titles read "&" as a mnemonic marker; the section titles mean the character.
    tabs_->addTab(pane, QString(section.title).replace(QLatin1Char('&'), QLatin1String("&&")));
  }
  const QString requested = qEnvironmentVariable("ORV_SETTINGS_INITIAL_SECTION");
  tabs_->setCurrentIndex(initialSectionIndex(requested.isEmpty() ? std::nullopt : std::optional<QString>(requested)));
}

}  // namespace orv
