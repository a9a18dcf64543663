#include "app/screens/settings/SettingsView.h"

#include "app/design/SymbolRegistry.h"
#include "app/design/TextConversion.h"
#include "app/screens/settings/GeneralSettingsPane.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {
constexpr int kMinimumWidth = 540;
constexpr int kTabSymbolSize = 20;

QString tabTitle(SettingsSection section) {
  // Tab and button titles read "&" as a mnemonic marker; the section titles mean the character.
  return qtext(section.title()).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The section's place in the tab order: its tab's index and its button's id.
int tabIndex(SettingsSection section) {
  const std::vector<SettingsSection>& all = SettingsSection::allCases();
  return static_cast<int>(std::find(all.begin(), all.end(), section) - all.begin());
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
    tabButtons_->addButton(button, tabIndex(section));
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
  // The pane follows the button that is checked, however it was checked: a click and Space click it, but an
  // accessible "Toggle" (switch access, voice control, a screen reader) only checks it.
  connect(tabButtons_, &QButtonGroup::idToggled, tabs_, [this](int index, bool checked) {
    if (checked) tabs_->setCurrentIndex(index);
  });
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (QAbstractButton* button = tabButtons_->button(index)) button->setChecked(true);
  });

  for (const SettingsSection section : SettingsSection::allCases()) {
    SettingsPaneForm* pane = section.makePane(model, services);
    pane->setObjectName(QStringLiteral("orv-settings-") + qtext(section.rawValue()));
    tabs_->addTab(pane, tabTitle(section));
    panes_.push_back(pane);
  }
  if (auto* general = pane<GeneralSettingsPane>()) {
    connect(general, &GeneralSettingsPane::forceDarkAppearanceChanged, this, &SettingsView::forceDarkAppearanceChanged);
  }
  showTabSymbols();
  tabs_->setCurrentIndex(tabIndex(SettingsSection::initialSelection(services.environment())));
  tabButton(selectedSection())->setChecked(true);
}

QToolButton* SettingsView::tabButton(SettingsSection section) const {
  return qobject_cast<QToolButton*>(tabButtons_->button(tabIndex(section)));
}

SettingsPaneForm* SettingsView::pane(SettingsSection section) const {
  return panes_.at(static_cast<size_t>(tabIndex(section)));
}

SettingsSection SettingsView::selectedSection() const {
  return SettingsSection::allCases().at(static_cast<size_t>(tabs_->currentIndex()));
}

void SettingsView::showTabSymbols() {
  const QColor tint = palette().color(QPalette::WindowText);
  for (const SettingsSection section : SettingsSection::allCases()) {
    const QIcon icon = SymbolRegistry::icon(qtext(section.symbol()), kTabSymbolSize, tint);
    tabs_->setTabIcon(tabIndex(section), icon);
    tabButton(section)->setIcon(icon);
  }
}

void SettingsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) showTabSymbols();
}

}  // namespace orv
