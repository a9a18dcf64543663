#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QTabWidget;

namespace orv {

class Preferences;

// The settings window's content: one tab per settings section. The general section's appearance
// switch writes "orvForceDarkAppearance"; the other sections grow with their own screens.
class SettingsView final : public QWidget {
  Q_OBJECT

 public:
  struct Section {
    QString id;
    QString title;
  };
  // General, Security & Secrets, Agents & Access, Providers, Updates, Recovery, Support.
  static const std::vector<Section>& sections();
  // The tab ORV_SETTINGS_INITIAL_SECTION names (by id or title, any case); the first without one.
  static int initialSectionIndex(const std::optional<QString>& requested);

  // `preferences` must outlive the view.
  explicit SettingsView(Preferences& preferences, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }

 signals:
  // The general pane's switch was turned; the preference is already written.
  void forceDarkAppearanceChanged(bool forceDark);

 private:
  Preferences& preferences_;
  QTabWidget* tabs_;
  QCheckBox* forceDark_;
};

}  // namespace orv
