#pragma once

#include "app/screens/settings/SettingsPaneForm.h"
#include "app/screens/settings/SettingsSection.h"
#include "app/screens/settings/SettingsServices.h"

#include <QWidget>

#include <vector>

class QButtonGroup;
class QTabWidget;
class QToolButton;

namespace orv {

// The settings window's content: one tab per section, in the section order, each titled and marked with
// the section's symbol, each pane in its form with the section's subtitle. The tab shown first is the
// one ORV_SETTINGS_INITIAL_SECTION names in the environment the view is built with; later changes of the
// variable have no effect. The tabs are picked from a row of symbol-over-title buttons, as the platform's
// settings windows do (seven side-by-side tabs would not fit the window's width). Parts:
// "orv-settings-tabs", a pane "orv-settings-<raw value>" per tab, its button "orv-settings-tab-<raw value>".
class SettingsView final : public QWidget {
  Q_OBJECT

 public:
  using Faces = SettingsFaces;

  // The model must outlive the view.
  SettingsView(Faces model, SettingsServices services, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  // The button that picks `section`'s tab.
  QToolButton* tabButton(SettingsSection section) const;
  SettingsSection selectedSection() const;
  SettingsPaneForm* pane(SettingsSection section) const;
  // The pane of type `Pane`, or none.
  template <class Pane>
  Pane* pane() const {
    for (SettingsPaneForm* shown : panes_) {
      if (auto* found = qobject_cast<Pane*>(shown)) return found;
    }
    return nullptr;
  }

 signals:
  // The General pane's switch was turned; the preference is already written.
  void forceDarkAppearanceChanged(bool forceDark);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The tab symbols in the palette's text colour, drawn again when the palette changes.
  void showTabSymbols();

  QTabWidget* tabs_;
  QButtonGroup* tabButtons_;
  // In tab order.
  std::vector<SettingsPaneForm*> panes_;
};

}  // namespace orv
