/*
 * Builds the sidebar: a brand header, a search field, a scrolling list of fixed destinations and
 * app rows, and a status footer. Rendering follows StateView: makeState reads the model and the
 * shared selection, and apply pushes the changed parts into the widgets. A selection change
 * renders again, and the model is followed through followModel. The destination buttons are made
 * once, but the app rows are swapped out through a slot when their content differs. The search
 * field writes into the connections face.
 */
#include "app/screens/sidebar/ORVSidebar.h"

#include "app/design/BrandMark.h"
#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/Painting.h"
#include "app/design/ShrinkingText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/screens/common/Slot.h"
#include "app/screens/sidebar/ConnectorListRow.h"
#include "app/screens/sidebar/SidebarNavButton.h"
#include "app/screens/sidebar/SidebarStatusFooter.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

using namespace ORVSidebarText;

namespace {

// The brand header: the mark, the name and the tagline; clicking it goes Home.
class SidebarBrandHeader : public QAbstractButton {
 public:
  SidebarBrandHeader(const BrandAssetLocations& locations, SidebarSelection& selection, QWidget* parent)
      : QAbstractButton(parent) {
    setObjectName(QStringLiteral("orv-sidebar-header"));
    setToolTip(qtext(brandHelp));
    setAccessibleName(qtext(brandAccessibilityLabel));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 10, 8, 10);
    label_ = new QWidget(this);
    label_->setObjectName(QStringLiteral("orv-sidebar-header-label"));
    auto* row = new QHBoxLayout(label_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    row->addWidget(new BrandMark({.size = 30, .cornerRadius = 8}, locations, label_), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QFont titleFont = textFont(TextStyle::callout, QFont::Bold);
    auto* title = new ShrinkingText(qtext(brandTitle), titleFont, BrandPalette::textPrimary,
                                    {.maximumLines = 1, .minimumScale = 0.8}, label_);
    title->setObjectName(QStringLiteral("orv-sidebar-header-title"));
    auto* subtitle =
        styledLabel(qtext(brandSubtitle), textFont(TextStyle::caption2), BrandPalette::textTertiary, label_);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts);
    row->addStretch(1);
    outer->addWidget(label_);
    // The highlight sits on the inner label rather than the button. It is kept so the sidebar can
    // pass the reduce-motion choice to it later.
    hover_ = hoverHighlight(label_, {.cornerRadius = 8, .strength = 0.07});
    // The selection is held through a QPointer, so a click after the selection object is gone does
    // nothing.
    connect(this, &QAbstractButton::clicked, this, [target = QPointer(&selection)] {
      if (target) target->set(SidebarItem::home());
    });
  }

  HoverHighlight* hover() const { return hover_; }

 protected:
  // QAbstractButton draws nothing on its own, so this fills the background and then calls the
  // shared focus-ring painter with radius 8.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BrandPalette::inkElevated);
    painting::drawFocusRing(painter, *this, 8);
  }

 private:
  QWidget* label_;
  HoverHighlight* hover_;
};

// A section: its title (upper-cased, small and faint), then its content, 6 points apart.
QVBoxLayout* section(QVBoxLayout* parent, QLabel* title) {
  // A null title gives an untitled section. The column joins the parent before any content goes
  // in, so callers fill it in place.
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  if (title) {
    auto* padded = new QHBoxLayout;
    padded->setContentsMargins(10, 2, 10, 0);
    padded->addWidget(title);
    column->addLayout(padded);
  }
  parent->addLayout(column);
  return column;
}

// A caption line of the Apps section that wraps instead of widening the sidebar.
QLabel* appsLine(const char* name, TextStyle style, QWidget* parent) {
  // Starts empty and callers set the text. Word wrap lets the label grow taller instead of wider.
  QLabel* label = styledLabel(QString(), textFont(style), BrandPalette::textTertiary, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

}  // namespace

ORVSidebar::ORVSidebar(Faces model, SidebarSelection& selection, BrandAssetLocations locations, QWidget* parent)
    : QWidget(parent), model_(model), selection_(&selection), locations_(std::move(locations)) {
  setObjectName(QStringLiteral("orv-sidebar"));
  setPalette(brandPalette());
  setMinimumWidth(220);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new SidebarBrandHeader(locations_, selection, this);
  // Kept so that setReduceMotion can reach the header's highlight as well.
  headerHover_ = header->hover();
  stack->addWidget(header);
  stack->addWidget(painting::hairlineDivider(this));
  stack->addLayout(makeSearchRow());

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("orv-sidebar-scroll"));
  // Tab goes from row to row; the list itself is no stop.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The sections exist before the selection or the model can trigger a render, because apply
  // relies on the destination buttons, the agent-keys count and the Apps labels being there.
  QWidget* content = makeSections(selection);
  scroll->setWidget(content);
  // The sidebar paints its background; the scrolling parts stay see-through to it.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  stack->addWidget(scroll, 1);
  stack->addWidget(painting::hairlineDivider(this));
  footer_ = new SidebarStatusFooter(model_, this);
  stack->addWidget(footer_);

  // Any selection change renders again. The connection has this as its context, so it ends when
  // the sidebar is destroyed.
  connect(&selection, &SidebarSelection::changed, this, [this] { StateView::render(); });
  followModel(model_.modelFace(), this);
}

QLayout* ORVSidebar::makeSearchRow() {
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("orv-sidebar-search"));
  search_->setPlaceholderText(qtext(searchPrompt));
  // The prompt is no name to a screen reader and is gone once something is typed.
  search_->setAccessibleName(qtext(searchPrompt));
  search_->setClearButtonEnabled(true);
  // The clear button is named by its action's text.
  if (auto* clear = search_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
    clear->setText(QStringLiteral("Clear search"));
    clear->setToolTip(QStringLiteral("Clear search"));
  }
  search_->setFont(textFont(TextStyle::body));
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(8, 10, 8, 0);
  searchRow->addWidget(search_);
  // textEdited fires for the user's typing only, not for setText in apply, so writing the model's
  // text back into the field never feeds back into the model.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.connectionsFace().providerSearch = text.toStdString(); });
  return searchRow;
}

// The scrolling part: the fixed destinations, then the apps.
QWidget* ORVSidebar::makeSections(SidebarSelection& selection) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("orv-sidebar-content"));
  auto* sections = new QVBoxLayout(content);
  sections->setContentsMargins(8, 10, 8, 10);
  sections->setSpacing(14);
  addDestinations(sections, selection);
  addApps(sections, content);
  sections->addStretch(1);
  return content;
}

void ORVSidebar::addDestinations(QVBoxLayout* sections, SidebarSelection& selection) {
  // The fixed destinations get a section with no title.
  QVBoxLayout* fixed = section(sections, nullptr);
  const struct {
    SidebarItem item;
    const char* name;
    std::string_view title;
    std::string_view symbol;
  } destinations[] = {
      {SidebarItem::home(), "orv-sidebar-home", homeTitle, homeSymbol},
      {SidebarItem::agentKeys(), "orv-sidebar-agent-keys", agentKeysTitle, agentKeysSymbol},
      {SidebarItem::advanced(), "orv-sidebar-advanced", advancedTitle, advancedSymbol},
  };
  agentKeysCount_ = nullptr;
  for (const auto& destination : destinations) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolImage(qtext(destination.symbol), {.tint = BrandPalette::pewterLight}), 0,
                   Qt::AlignVCenter);
    row->addWidget(styledLabel(qtext(destination.title), textFont(TextStyle::body), BrandPalette::textPrimary));
    row->addStretch(1);
    // Only the Agent Keys row carries a count label. apply fills it in and shows it only when the
    // state has a count.
    if (destination.item == SidebarItem::agentKeys()) {
      agentKeysCount_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textTertiary);
      agentKeysCount_->setObjectName(QStringLiteral("orv-sidebar-agent-keys-count"));
      row->addWidget(agentKeysCount_);
    }
    auto* button = new SidebarNavButton(destination.item, label, selection);
    button->setObjectName(QString::fromLatin1(destination.name));
    // Applies the stored reduce-motion choice, if one was set before this button existed.
    applyMotion(button->hover());
    fixed->addWidget(button);
    // apply reads state.destinations by the same positions as this list, so the state must list
    // the destinations in this order.
    destinations_.push_back(button);
  }
}

// The Apps title, the rows (made by `rebuildApps`), the hint to use Home for more and the empty line.
void ORVSidebar::addApps(QVBoxLayout* sections, QWidget* content) {
  auto* appsTitle = styledLabel(QString(), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textTertiary);
  appsTitle->setObjectName(QStringLiteral("orv-sidebar-apps-title"));
  // The title comes from a state made from empty inputs, so it is set once here and apply never
  // changes it.
  appsTitle->setText(qtext(ORVSidebarState::make({}).appsSectionTitle));
  QVBoxLayout* apps = section(sections, appsTitle);
  // The rows live in a slot whose whole content rebuildApps swaps at once.
  appRows_ = new Slot(QStringLiteral("orv-sidebar-app-rows"));
  apps->addWidget(appRows_);
  moreAppsHint_ = appsLine("orv-sidebar-apps-hint", TextStyle::caption2, content);
  moreAppsHint_->setText(qtext(moreAppsHint));
  moreAppsHint_->setContentsMargins(10, 3, 10, 0);
  apps->addWidget(moreAppsHint_);
  appsEmpty_ = appsLine("orv-sidebar-apps-empty", TextStyle::caption, content);
  appsEmpty_->setContentsMargins(10, 6, 10, 6);
  apps->addWidget(appsEmpty_);
}

void ORVSidebar::setReduceMotion(bool reduceMotion) {
  // Stored so that rows made later pick up the same choice, then pushed to each existing
  // highlight.
  reduceMotion_ = reduceMotion;
  applyMotion(headerHover_);
  for (SidebarNavButton* button : destinations_) applyMotion(button->hover());
  for (SidebarNavButton* button : apps_) applyMotion(button->hover());
}

void ORVSidebar::applyMotion(HoverHighlight* hover) const {
  // Until setReduceMotion is first called, the optional is empty and each highlight keeps its own
  // setting.
  if (hover && reduceMotion_) hover->setReduceMotion(*reduceMotion_);
}

ORVSidebarState ORVSidebar::makeState() const {
  // A missing selection object reads as no selection.
  return ORVSidebarState::make(ORVSidebarState::Inputs::read(model_, selection_ ? selection_->value() : std::nullopt));
}

void ORVSidebar::apply(const ORVSidebarState& state) {
  // The previous state, or null on the first render. It lets work for unchanged rows be skipped.
  const ORVSidebarState* last = lastState();
  if (changed(&ORVSidebarState::destinations)) {
    for (size_t index = 0; index < destinations_.size(); ++index) {
      const SidebarDestinationState& destination = state.destinations[index];
      SidebarNavButton* button = destinations_[index];
      // On any destinations change every button's highlight is set again. The names and the count
      // are set only when that row's own state differs.
      button->setHighlighted(destination.nav.selected);
      if (last && last->destinations[index] == destination) continue;
      button->setAccessibleName(qtext(destination.nav.accessibilityLabel));
      button->setAccessibleDescription(qtext(destination.nav.accessibilityHint));
      if (destination.nav.item == SidebarItem::agentKeys()) {
        // An absent count clears the label and hides it.
        agentKeysCount_->setText(qtext(destination.count.value_or(std::string())));
        agentKeysCount_->setVisible(destination.count.has_value());
      }
    }
  }
  if (changed(&ORVSidebarState::apps)) {
    // Rows are made again only when what they show changes; a new selection only moves the highlight.
    if (!last || last->appRows() != state.appRows()) rebuildApps(state.apps);
    // Highlights are set by position, since apps_ was built from the same list as state.apps.
    for (size_t index = 0; index < apps_.size(); ++index) apps_[index]->setHighlighted(state.apps[index].nav.selected);
  }
  if (changed(&ORVSidebarState::showsMoreAppsHint)) moreAppsHint_->setVisible(state.showsMoreAppsHint);
  // An absent value hides the empty line, and a present value shows it with that text.
  if (changed(&ORVSidebarState::appsEmptyText)) {
    appsEmpty_->setText(qtext(state.appsEmptyText.value_or(std::string())));
    appsEmpty_->setVisible(state.appsEmptyText.has_value());
  }
  // The field keeps its cursor while the user types; only a change from elsewhere replaces its text.
  if (search_->text() != qtext(state.searchText)) search_->setText(qtext(state.searchText));
}

void ORVSidebar::rebuildApps(const std::vector<SidebarAppState>& apps) {
  apps_.clear();
  // With no selection object or no apps, the slot is emptied and apps_ stays empty.
  if (!selection_ || apps.empty()) {
    appRows_->replace(nullptr);
    return;
  }
  auto* column = new QWidget;
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  for (const SidebarAppState& app : apps) {
    auto* button = new SidebarNavButton(app.nav.item, new ConnectorListRow(app.row, locations_), *selection_);
    button->setObjectName(QStringLiteral("orv-sidebar-app-") + qtext(app.row.connectorId));
    button->setAccessibleName(qtext(app.nav.accessibilityLabel));
    button->setAccessibleDescription(qtext(app.nav.accessibilityHint));
    // New rows take the current reduce-motion choice, because setReduceMotion reached only the
    // rows that existed before.
    applyMotion(button->hover());
    rows->addWidget(button);
    apps_.push_back(button);
  }
  // A row may be the sender of the click that led here: the slot lets the old ones go later.
  appRows_->replace(column);
  // Widgets that join a window join the end of its Tab order, behind the detail beside the sidebar;
  // the rows go back to their place in reading order, after the destinations.
  QWidget* previous = destinations_.back();
  // Chains each row after the one before it, starting from the last destination: Advanced, then
  // the first app, then the second, and so on.
  for (SidebarNavButton* row : apps_) {
    QWidget::setTabOrder(previous, row);
    previous = row;
  }
}

// The sidebar fills its own background. The scroll viewport and the content are left unfilled, so
// this background shows through them.
void ORVSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BrandPalette::inkElevated);
}

}  // namespace orv
