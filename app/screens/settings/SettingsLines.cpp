/*
 * Shared pieces for settings panes: turning SettingsLine rows into widgets, a card that shows a
 * list of them, and a pane that draws one such card from a function. SettingsLinesCard::setLines
 * compares the new lines with shown_ through sameShape. When the count, kinds and status-line
 * titles and symbols all match, the existing widgets are updated in place; otherwise all line
 * widgets are deleted and rebuilt in order.
 */
#include "app/screens/settings/SettingsLines.h"

#include "app/design/BrandPalette.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/SettingsStatusLine.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"

#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace {

// Help lines are compared by kind only, because their text is rewritten in place. Status lines
// must also match title and symbol, because setValue changes only the value and the tint. Example:
// [status "A"/s, help "x"] against [status "A"/s, help "y"] counts as the same shape; changing the
// symbol s does not.
bool sameShape(const SettingsLines& shown, const SettingsLines& next) {
  if (shown.size() != next.size()) return false;
  for (size_t index = 0; index < shown.size(); ++index) {
    const SettingsLine& a = shown[index];
    const SettingsLine& b = next[index];
    if (a.isHelp() != b.isHelp()) return false;
    if (!a.isHelp() && (a.title != b.title || a.symbol != b.symbol)) return false;
  }
  return true;
}

QWidget* makeLine(const SettingsLine& line) {
  if (line.isHelp()) return new SettingsHelpText(qtext(line.title));
  return new SettingsStatusLine(qtext(line.title), qtext(line.value), qtext(line.symbol), line.tint);
}

}  // namespace

bool isReleaseBuildChannel(const std::optional<std::string>& buildChannel) {
  // An absent channel is never a release build.
  return buildChannel && *buildChannel == "release";
}

SettingsLine launchLaneLine() {
  return {.title = "Launch lane",
          .value = "Private beta distribution on hold",
          .symbol = "trafficlight",
          .tint = BrandPalette::amber};
}

QWidget* settingsCardTitle(std::string_view text) {
  auto* title = new QLabel(qtext(text));
  title->setObjectName(QStringLiteral("title"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(textFont(TextStyle::headline));
  return title;
}

SettingsKeyValueGrid::Rows settingsGridRows(const std::vector<std::pair<std::string, std::string>>& rows) {
  SettingsKeyValueGrid::Rows converted;
  for (const auto& [key, value] : rows) converted.emplace_back(qtext(key), qtext(value));
  return converted;
}

SettingsLinesCard::SettingsLinesCard(int spacing, std::string_view title, QWidget* parent)
    : SettingsCard(spacing, parent), lines_(new QVBoxLayout) {
  // An empty title adds no title label, so the lines start at the top of the column.
  if (!title.empty()) column()->addWidget(settingsCardTitle(title));
  lines_->setContentsMargins(0, 0, 0, 0);
  lines_->setSpacing(spacing);
  column()->addLayout(lines_);
}

void SettingsLinesCard::setLines(const SettingsLines& lines) {
  if (sameShape(shown_, lines)) {
    for (size_t index = 0; index < lines.size(); ++index) {
      // Item i of lines_ is the widget for shown_[i], since both branches add one widget per line
      // in order. The static_cast relies on sameShape having matched kinds.
      QWidget* widget = lines_->itemAt(static_cast<int>(index))->widget();
      if (lines[index].isHelp()) {
        static_cast<SettingsHelpText*>(widget)->setText(qtext(lines[index].title));
      } else {
        static_cast<SettingsStatusLine*>(widget)->setValue(qtext(lines[index].value), lines[index].tint);
      }
    }
  } else {
    // takeAt(0) returns null once the layout is empty, which ends the loop. Each widget and its
    // layout item are deleted.
    while (QLayoutItem* item = lines_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const SettingsLine& line : lines) lines_->addWidget(makeLine(line));
  }
  // Recorded after either branch, for the next call's comparison.
  shown_ = lines;
}

SettingsLinesPane::SettingsLinesPane(SettingsSection section, std::function<SettingsLines()> lines, QWidget* parent)
    : SettingsPaneForm(section, parent), lines_(std::move(lines)), card_(new SettingsLinesCard(12)) {
  card_->setObjectName(QStringLiteral("orv-settings-") + qtext(section.rawValue()) + QStringLiteral("-card"));
  rows()->addWidget(card_);
  // Draws once at construction so the card already holds its lines before it is first shown.
  StateView::render();
}

void SettingsLinesPane::apply(const SettingsLines& lines) { card_->setLines(lines); }

}  // namespace orv
