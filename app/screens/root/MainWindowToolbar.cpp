/*
 * Builds the toolbar row with a Refresh button and a "More" button whose menu opens the dashboard,
 * locks the operator session or requests the revoke-all confirmation. Each control calls a model
 * face directly when used. The parts that change come through StateView: makeState reads the
 * refresh and operator-session values into a MainWindowToolbarState, and apply pushes onto the
 * Refresh button and the Lock entry only the fields that changed() reports as different.
 */
#include "app/screens/root/MainWindowToolbar.h"

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextConversion.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/model/VaultSessionFace.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>

namespace orv {

namespace {

// Icon size passed to SymbolRegistry::icon for every entry of the More menu.
constexpr int kMenuIconSize = 16;

QIcon symbolIcon(std::string_view symbol, const QColor& tint) {
  return SymbolRegistry::icon(qtext(symbol), kMenuIconSize, tint);
}

// The help text serves as both tooltip and status tip. The tooltip appears only because the menu
// enables setToolTipsVisible. The name is read as Latin-1, so it must be a plain byte string.
QAction* addEntry(QMenu& menu, const char* name, std::string_view title, std::string_view symbol, std::string_view help,
                  const QColor& tint) {
  QAction* action = menu.addAction(symbolIcon(symbol, tint), qtext(title));
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(qtext(help));
  action->setStatusTip(qtext(help));
  return action;
}

}  // namespace

MainWindowToolbar::MainWindowToolbar(Faces model, URLOpener& opener, QWidget* parent)
    : QWidget(parent), model_(model), opener_(opener) {
  using namespace MainWindowToolbarText;
  setObjectName(QStringLiteral("orv-main-toolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  refresh_ =
      new LabelButton(qtext(refreshTitle), {.systemImage = qtext(refreshSymbol), .size = ControlSize::small}, this);
  refresh_->setObjectName(QStringLiteral("orv-toolbar-refresh"));
  refresh_->setToolTip(qtext(refreshHelp));
  connect(refresh_, &QPushButton::clicked, this, [this] { model_.modelFace().refresh(); });
  row->addWidget(refresh_);

  more_ = new LabelButton(qtext(moreTitle), {.systemImage = qtext(moreSymbol), .size = ControlSize::small}, this);
  more_->setObjectName(QStringLiteral("orv-toolbar-more"));
  more_->setToolTip(qtext(moreHelp));
  // The menu is parented to the More button, so it is deleted with it. It is not attached as the
  // button's own menu; the click handler below pops it up.
  menu_ = new QMenu(more_);
  menu_->setObjectName(QStringLiteral("orv-toolbar-more-menu"));
  menu_->setToolTipsVisible(true);
  menu_->setPalette(brandPalette());
  QAction* open = addEntry(*menu_, "orv-toolbar-open-dashboard", openDashboardTitle, openDashboardSymbol,
                           openDashboardHelp, BrandPalette::textPrimary);
  connect(open, &QAction::triggered, this,
          [this] { BrowserHandoffQAReceipt::openDashboard(model_.settingsFace().brokerURL(), opener_); });
  lock_ = addEntry(*menu_, "orv-toolbar-lock", lockTitle, lockSymbol, lockHelp, BrandPalette::textPrimary);
  // lock_ is kept as a member because apply toggles its visibility.
  connect(lock_, &QAction::triggered, this, [this] { model_.vaultFace().lockOperatorSession(); });
  menu_->addSeparator();
  QAction* revoke =
      addEntry(*menu_, "orv-toolbar-revoke-all", revokeAllTitle, revokeAllSymbol, revokeAllHelp, BrandPalette::danger);
  connect(revoke, &QAction::triggered, this, [this] { model_.approvalsFace().requestKillSwitchConfirmation(); });
  // The button's bottom-left corner is mapped to screen coordinates, so the menu opens just under
  // the button.
  connect(more_, &QPushButton::clicked, this, [this] { menu_->popup(more_->mapToGlobal(more_->rect().bottomLeft())); });
  row->addWidget(more_);

  // This runs after refresh_ and lock_ are assigned, both of which apply dereferences.
  followModel(model_.modelFace(), this);
}

MainWindowToolbarState MainWindowToolbar::makeState() const {
  return MainWindowToolbarState::make(MainWindowToolbarState::Inputs::read(model_));
}

void MainWindowToolbar::apply(const MainWindowToolbarState& state) {
  // Example: when a refresh starts, isRefreshing becomes true, so refreshEnabled turns false and
  // refreshSpinning turns true. Both fields changed, so the button is disabled and shown in
  // flight; lockShown is unchanged, so the Lock entry is left as it is.
  if (changed(&MainWindowToolbarState::refreshEnabled)) refresh_->setEnabled(state.refreshEnabled);
  if (changed(&MainWindowToolbarState::refreshSpinning)) refresh_->setInFlight(state.refreshSpinning);
  if (changed(&MainWindowToolbarState::lockShown)) lock_->setVisible(state.lockShown);
}

}  // namespace orv
