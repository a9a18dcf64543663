/*
 * Builds the settings content as a QTabWidget with its own bar hidden, driven by a row of
 * checkable tool buttons whose ids are the section values. A button click sets the tab index and a
 * tab change checks the matching button, so the two stay in step whichever side moves. Panes are
 * added in allCases order, so each tab's index equals its section's value.
 */
#include "app/shell/SettingsView.h"

#include "app/design/ShellText.h"
#include "app/design/SymbolRegistry.h"
#include "app/shell/AgentsSettingsPane.h"
#include "app/shell/GeneralSettingsPane.h"
#include "app/shell/ProvidersSettingsPane.h"
#include "app/shell/RecoverySettingsPane.h"
#include "app/shell/SecuritySettingsPane.h"
#include "app/shell/SettingsPaneForm.h"
#include "app/shell/SupportSettingsPane.h"
#include "app/shell/UpdatesSettingsPane.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orv {

namespace {
constexpr int kMinimumWidth = 540;
constexpr int kTabSymbolSize = 20;

// For example, "Security & Secrets" becomes "Security && Secrets", which shows one ampersand and
// sets no keyboard shortcut.
QString tabTitle(SettingsSection section) {
  // Tab and button titles read "&" as a mnemonic marker; the section titles mean the character.
  return qtext(section.title()).replace(QLatin1Char('&'), QLatin1String("&&"));
}
}  // namespace

SettingsView::SettingsView(Faces model, SettingsServices services, QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)), tabButtons_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("orv-settings-view"));
  setMinimumWidth(kMinimumWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(4);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(2);
  buttonRow->addStretch(1);
  for (const SettingsSection section : SettingsSection::allCases()) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("orv-settings-tab-") + qtext(section.rawValue()));
    button->setText(tabTitle(section));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(kTabSymbolSize, kTabSymbolSize));
    button->setCheckable(true);
    button->setAutoRaise(true);
    // The id is the section's value, which is also its tab index once the panes are added below;
    // idClicked passes that id straight to setCurrentIndex.
    tabButtons_->addButton(button, static_cast<int>(section));
    buttonRow->addWidget(button);
  }
  buttonRow->addStretch(1);
  layout->addLayout(buttonRow);
  tabs_->setObjectName(QStringLiteral("orv-settings-tabs"));
  tabs_->setDocumentMode(true);
  tabs_->tabBar()->hide();
  // The buttons above pick the tab: the hidden bar takes no focus, so Tab goes from the buttons into the pane.
  tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
  tabs_->setFocusPolicy(Qt::NoFocus);
  tabs_->setFocusProxy(nullptr);
  layout->addWidget(tabs_);
  connect(tabButtons_, &QButtonGroup::idClicked, tabs_, &QTabWidget::setCurrentIndex);
  // Keeps the row in step when the index changes from code, as with the initial selection; the
  // group is exclusive by default, so checking one button unchecks the previous one.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (QAbstractButton* button = tabButtons_->button(index)) button->setChecked(true);
  });

  general_ = new GeneralSettingsPane(model, services.preferences, services.appMetadata);
  // Relays the switch through the view's own signal, so the window root can apply the appearance.
  connect(general_, &GeneralSettingsPane::forceDarkAppearanceChanged, this, &SettingsView::forceDarkAppearanceChanged);
  security_ = new SecuritySettingsPane(model.vaultFace(), services.preferences, services.urlOpener);
  agents_ = new AgentsSettingsPane(model.keysFace());
  providers_ = new ProvidersSettingsPane(model.connectionsFace());
  // Updates and Support read nothing of the model; Updates is built without it.
  updates_ = new UpdatesSettingsPane(services.updater, services.appMetadata, services.preferences, services.urlOpener);
  recovery_ = new RecoverySettingsPane(model, services.appMetadata, services.homeDirectory, services.urlOpener);
  support_ = new SupportSettingsPane(services.urlOpener);
  for (const SettingsSection section : SettingsSection::allCases()) {
    SettingsPaneForm* pane = nullptr;
    // The switch names every section, so no listed section leaves pane null.
    switch (section) {
      case SettingsSection::general: pane = general_; break;
      case SettingsSection::security: pane = security_; break;
      case SettingsSection::agents: pane = agents_; break;
      case SettingsSection::providers: pane = providers_; break;
      case SettingsSection::updates: pane = updates_; break;
      case SettingsSection::recovery: pane = recovery_; break;
      case SettingsSection::support: pane = support_; break;
    }
    pane->setObjectName(QStringLiteral("orv-settings-") + qtext(section.rawValue()));
    tabs_->addTab(pane, tabTitle(section));
  }
  showTabSymbols();
  // Set only after all panes exist, since on an empty tab widget the index would not take.
  tabs_->setCurrentIndex(static_cast<int>(SettingsSection::initialSelection(services.environment)));
  // Makes sure the checked button matches the shown tab, whatever signals fired while the tabs
  // were being added.
  tabButton(selectedSection())->setChecked(true);
}

QToolButton* SettingsView::tabButton(SettingsSection section) const {
  return qobject_cast<QToolButton*>(tabButtons_->button(static_cast<int>(section)));
}

SettingsSection SettingsView::selectedSection() const {
  // A currentIndex() of -1 (no tabs) becomes a huge size_t here, and at() throws.
  return SettingsSection::allCases().at(static_cast<size_t>(tabs_->currentIndex()));
}

void SettingsView::showTabSymbols() {
  const QColor tint = palette().color(QPalette::WindowText);
  for (const SettingsSection section : SettingsSection::allCases()) {
    // One icon serves both the hidden tab and the visible button, so the two always share one
    // tint.
    const QIcon icon = SymbolRegistry::icon(qtext(section.symbol()), kTabSymbolSize, tint);
    tabs_->setTabIcon(static_cast<int>(section), icon);
    tabButton(section)->setIcon(icon);
  }
}

void SettingsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A palette change alters the text colour, so the symbols are tinted again to match.
  if (event->type() == QEvent::PaletteChange) showTabSymbols();
}

}  // namespace orv
