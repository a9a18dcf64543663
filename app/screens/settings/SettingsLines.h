#pragma once

#include "app/design/SettingsCard.h"
#include "app/design/SettingsKeyValueGrid.h"
#include "app/screens/common/StateView.h"
#include "app/screens/settings/SettingsPaneForm.h"

#include <QColor>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace orv {

// One row of a settings card of facts: a status line (title, value, symbol, tint), or a help text
// (the title alone) when it has no symbol.
struct SettingsLine {
  std::string title;
  std::string value{};
  std::string symbol{};
  QColor tint{};

  static SettingsLine help(std::string text) { return SettingsLine{.title = std::move(text)}; }
  bool isHelp() const { return symbol.empty(); }

  friend bool operator==(const SettingsLine&, const SettingsLine&) = default;
};
using SettingsLines = std::vector<SettingsLine>;

// The build is a release build only when ORVBuildChannel is exactly "release" (no trimming, any other
// case is not); the panes then leave out the lines about where distribution stands.
bool isReleaseBuildChannel(const std::optional<std::string>& buildChannel);
// The line the Updates and Recovery panes show for builds that are not release builds.
SettingsLine launchLaneLine();

// A card's title in the headline font.
QWidget* settingsCardTitle(std::string_view text);
// A pane state's key/value rows, for the grid.
SettingsKeyValueGrid::Rows settingsGridRows(const std::vector<std::pair<std::string, std::string>>& rows);

// A settings card of facts: an optional title, then its lines (status lines and help texts) stacked
// in order, then whatever the pane adds to `column()`. Lines of the same titles and kinds are updated
// in place; other lines replace the old ones. Parts: "title".
class SettingsLinesCard : public SettingsCard {
  Q_OBJECT
 public:
  explicit SettingsLinesCard(int spacing, std::string_view title = {}, QWidget* parent = nullptr);

  void setLines(const SettingsLines& lines);

 private:
  QVBoxLayout* lines_;
  SettingsLines shown_;
};

// A pane whose content is one card of facts, a function of what the pane reads (the model, the build),
// drawn again whenever the model it follows changes. Parts: "orv-settings-<raw value>-card".
class SettingsLinesPane : public SettingsPaneForm, public StateView<SettingsLines> {
  Q_OBJECT
 public:
  SettingsLinesPane(SettingsSection section, std::function<SettingsLines()> lines, QWidget* parent = nullptr);

  SettingsLinesCard* card() const { return card_; }

 private:
  SettingsLines makeState() const override { return lines_(); }
  void apply(const SettingsLines& lines) override;

  std::function<SettingsLines()> lines_;
  SettingsLinesCard* card_;
};

}  // namespace orv
