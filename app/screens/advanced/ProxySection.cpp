/*
 * Builds the proxy card: key and connection pickers with a "Recommended" button, a route template
 * picker with its caption, a create row of three fields and a button, and a list of active
 * profiles followed by a history toggle over the revoked ones. Picks and edits write straight into
 * the proxies face, either directly or through ProxySectionRules. The section itself keeps only
 * the chosen template id and whether the history is open, and both feed makeState along with the
 * model. apply updates only the widgets whose part of the state changed, and rows are matched by
 * id on every render.
 */
#include "app/screens/advanced/ProxySection.h"

#include "app/design/BrandPalette.h"
#include "app/design/FieldText.h"
#include "app/design/FlowLayout.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/MotionPreference.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ProxiesFace.h"
#include "app/screens/common/DestructiveConfirmation.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/KeyedRows.h"
#include "app/screens/common/RevokeLabelButton.h"
#include "app/screens/common/RowLead.h"
#include "app/screens/common/Slot.h"
#include "app/screens/common/SymbolText.h"
#include "core/RouteTemplate.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace orv {

using namespace ProxySectionText;

namespace {

// The accessible name doubles as the visible caption that labelled() shows beside the picker.
QComboBox* picker(std::string_view label, const char* name) {
  auto* menu = new QComboBox;
  menu->setObjectName(QString::fromLatin1(name));
  menu->setAccessibleName(qtext(label));
  menu->setFont(textFont(TextStyle::body));
  menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return menu;
}

// Each item stores its tag as item data, which selectTag and pickedTag match on. clear() drops the
// selection, so apply reselects after every refill.
void fillPicker(QComboBox* menu, const std::vector<PickerItem>& items) {
  menu->clear();
  for (const PickerItem& item : items) menu->addItem(qtext(item.title), qtext(item.tag));
}

// The item tagged `tag`, else no selection at all: a value that names no item is shown as none, and left
// as it is in the model.
void selectTag(QComboBox* menu, const std::string& tag) { menu->setCurrentIndex(menu->findData(qtext(tag))); }

// Reads the tag stored on the item, not its title.
std::string pickedTag(const QComboBox* menu, int index) { return menu->itemData(index).toString().toStdString(); }

// A picker with its name shown beside it (above it, in a window too narrow for both); the picker is the
// name's buddy.
QWidget* labelled(QComboBox* menu) {
  auto* holder = new QWidget;
  auto* row = new FlowLayout(6, 4, holder);
  QLabel* label = styledLabel(menu->accessibleName(), textFont(TextStyle::body), BrandPalette::textSecondary);
  // The label is named after the picker, for example "orv-proxy-key-picker-label".
  label->setObjectName(menu->objectName() + QStringLiteral("-label"));
  label->setBuddy(menu);
  row->addWidget(label);
  row->addWidget(menu);
  return holder;
}

}  // namespace

// --- One profile

ProxyRowView::ProxyRowView(ProxiesFace& model, ProxyProfileSummary profile, QWidget* content, QWidget* parent)
    : RowFrame(content, parent), model_(model), profile_(std::move(profile)) {}

// Delegates to the other constructor with a fresh content widget. It builds the lead, copy and
// revoke parts before the first update, so the first state has every widget to draw into.
ProxyRowView::ProxyRowView(ProxiesFace& model, ProxyProfileSummary profile, const ProxyRowViewState& state,
                           QWidget* parent)
    : ProxyRowView(model, std::move(profile), new QWidget, parent) {
  auto* row = new QHBoxLayout(content());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  lead_ = new RowLead(QStringLiteral("orv-proxy-row"));
  row->addWidget(lead_, 1);

  copy_ = new LabelButton(qtext(ProxyRowText::copyRun), {.systemImage = qtext(ProxyRowText::copyRunSymbol),
                                                         .style = LabelButtonStyle::bordered,
                                                         .size = ControlSize::small});
  copy_->setObjectName(QStringLiteral("orv-proxy-row-copy"));
  copy_->setToolTip(qtext(ProxyRowText::copyRunHelp));
  // Copies the command for profile_ as it stands at click time, which update keeps current.
  connect(copy_, &QPushButton::clicked, this, [this] { model_.copyProxyRunCommand(profile_); });
  row->addWidget(copy_, 0, Qt::AlignVCenter);

  revoke_ = new RevokeLabelButton(model_, std::string(ProxyRowText::revokePrefix), profile_.id);
  revoke_->setObjectName(QStringLiteral("orv-proxy-row-revoke"));
  revoke_->setToolTip(qtext(ProxyRowText::revokeHelp));
  connect(revoke_, &QPushButton::clicked, this, &ProxyRowView::askToRevoke);
  row->addWidget(revoke_, 0, Qt::AlignVCenter);

  // Draws the first state only after every part exists.
  update(profile_, state);
}

void ProxyRowView::update(ProxyProfileSummary profile, const ProxyRowViewState& state) {
  // The profile is stored before present, so the copy button acts on the newest profile whatever
  // the state holds.
  profile_ = std::move(profile);
  present(state);
}

void ProxyRowView::apply(const ProxyRowViewState& state) {
  // The object name carries the row's id, for example id "p1" gives "orv-proxy-row-p1".
  setObjectName(QStringLiteral("orv-proxy-row-") + qtext(state.id));
  lead_->setDotTint(state.dotTint);
  lead_->setTexts(qtext(state.name), qtext(state.line));
  copy_->setEnabled(state.copyEnabled);
  revoke_->setAvailable(state.revokeAvailable);
}

void ProxyRowView::askToRevoke() {
  // While a dialog is held in confirmation_, further clicks open no second one.
  if (confirmation_) return;
  // The profile as it was when asked, so a refresh meanwhile cannot change which one goes.
  confirmation_ = openDestructiveConfirmation(
      this,
      {QStringLiteral("orv-proxy-row-revoke"), qtext(ProxyRowText::confirmationTitle),
       qtext(state().confirmationMessage), qtext(RevokeLabelText::title), qtext(ProxyRowText::confirmationCancel)},
      [&model = model_, profile = profile_] { model.revoke(profile); });
}

// --- The history toggle

ProxyHistoryToggle::ProxyHistoryToggle(QWidget* parent) : QPushButton(parent) {
  // A flat button with its own layout; paintEvent draws the background and the layout's children
  // show the content.
  setObjectName(QStringLiteral("orv-proxy-history-toggle"));
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setToolTip(qtext(toggleHelp));
  setAccessibleDescription(qtext(toggleHint));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  chevron_ =
      new SymbolImage(QStringLiteral("chevron.right"),
                      {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption), .tint = BrandPalette::textTertiary});
  chevron_->setObjectName(QStringLiteral("orv-proxy-history-toggle-chevron"));
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  count_ = new Slot(QStringLiteral("orv-proxy-history-toggle-count-slot"));
  row->addWidget(count_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  trailing_ = styledLabel(QString(), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textTertiary);
  trailing_->setObjectName(QStringLiteral("orv-proxy-history-toggle-trailing"));
  row->addWidget(trailing_, 0, Qt::AlignVCenter);
}

void ProxyHistoryToggle::present(const ProxyHistoryToggleState& state) {
  chevron_->setSymbol(qtext(state.chevron));
  // Each call replaces the count widget in the slot with a newly built symbol text.
  count_->replace(symbolText(qtext(state.countText), qtext(toggleSymbol), BrandPalette::textSecondary,
                             textFont(TextStyle::caption, QFont::DemiBold), false,
                             QStringLiteral("orv-proxy-history-toggle-count")));
  trailing_->setText(qtext(state.trailing));
  setAccessibleName(qtext(state.accessibilityLabel));
  // The count and trailing texts change width, and sizeHint follows the layout, so the geometry is
  // asked to refresh.
  updateGeometry();
}

// The size of what the button holds, not of a text it has none of.
QSize ProxyHistoryToggle::sizeHint() const { return layout()->sizeHint(); }

// Does not call the button's own painting, so the only background is this rounded fill: ink at 35%
// alpha, radius 9.
void ProxyHistoryToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = BrandPalette::ink;
  fill.setAlphaF(0.35f);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 9, 9);
  painter.fillPath(shape, fill);
}

// --- The section

ProxySection::ProxySection(Faces model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      reduceMotion_(systemReducesMotion()),
      empty_(new Slot(QStringLiteral("orv-proxy-empty-slot"))) {
  // The system's reduce-motion setting is read once, in the initializer; moveHistory relies on
  // that value.
  setObjectName(QStringLiteral("orv-proxy-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new SectionHeader(
      qtext(ProxySectionText::title),
      {.subtitle = qtext(ProxySectionText::subtitle), .systemImage = qtext(symbol), .tint = BrandPalette::pewter}));
  column->addWidget(selectionRow());

  templatePicker_ = picker(templateLabel, "orv-proxy-template-picker");
  templatePicker_->setToolTip(qtext(templateHelp));
  // Each template's id is stored as item data, which chooseTemplate receives.
  for (const RouteTemplate& route : RouteTemplate::catalog()) {
    templatePicker_->addItem(qtext(route.title), qtext(route.id));
  }
  // activated fires only on a user pick, so selectTag in apply does not loop back into
  // chooseTemplate.
  connect(templatePicker_, &QComboBox::activated, this,
          [this](int index) { chooseTemplate(templatePicker_->itemData(index).toString()); });
  column->addWidget(labelled(templatePicker_), 0, Qt::AlignLeft);

  routeCaption_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textTertiary);
  routeCaption_->setObjectName(QStringLiteral("orv-proxy-route-caption"));
  routeCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(routeCaption_);
  column->addLayout(createRow());

  // The list: the empty state, the active rows, then the toggle over the history.
  auto* list = new QVBoxLayout;
  list->setSpacing(8);
  list->addWidget(empty_);
  auto* active = new QWidget;
  active->setObjectName(QStringLiteral("orv-proxy-active-rows"));
  activeLayout_ = new QVBoxLayout(active);
  activeLayout_->setContentsMargins(0, 0, 0, 0);
  activeLayout_->setSpacing(8);
  list->addWidget(active);
  toggle_ = new ProxyHistoryToggle;
  connect(toggle_, &QPushButton::clicked, this, &ProxySection::toggleHistory);
  list->addWidget(toggle_);
  history_ = new QWidget;
  history_->setObjectName(QStringLiteral("orv-proxy-history"));
  historyLayout_ = new QVBoxLayout(history_);
  historyLayout_->setContentsMargins(0, 0, 0, 0);
  historyLayout_->setSpacing(8);
  // The history starts hidden; the first apply sets its visibility without motion.
  history_->hide();
  list->addWidget(history_);
  column->addLayout(list);

  // Runs after every widget apply writes to has been built.
  followModel(model_.modelFace(), this);
}

QWidget* ProxySection::selectionRow() {
  auto* selection = new QWidget;
  // From the leading edge; a narrow window moves "Recommended" to a second line.
  auto* row = new FlowLayout(10, 10, selection);
  keyPicker_ = picker(keyLabel, "orv-proxy-key-picker");
  connect(keyPicker_, &QComboBox::activated, this,
          [this](int index) { model_.proxiesFace().proxyMasterKeyID = pickedTag(keyPicker_, index); });
  row->addWidget(labelled(keyPicker_));
  connectionPicker_ = picker(connectionLabel, "orv-proxy-connection-picker");
  connect(connectionPicker_, &QComboBox::activated, this, [this](int index) {
    // The connection pick goes through ProxySectionRules rather than straight into a field.
    ProxySectionRules::chooseConnection(model_.proxiesFace(), pickedTag(connectionPicker_, index));
  });
  row->addWidget(labelled(connectionPicker_));
  auto* recommendedButton = new LabelButton(
      qtext(recommended), {.systemImage = qtext(recommendedSymbol), .style = LabelButtonStyle::bordered});
  recommendedButton->setObjectName(QStringLiteral("orv-proxy-recommended"));
  connect(recommendedButton, &QPushButton::clicked, this, [this] { model_.proxiesFace().applyProxyDefaults(); });
  row->addWidget(recommendedButton);
  return selection;
}

QLineEdit* ProxySection::formField(Field<std::string> ProxyFormFields::*field, std::string_view prompt,
                                   const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(qtext(prompt));
  edit->setAccessibleName(qtext(prompt));
  edit->setFont(textFont(TextStyle::body));
  // textEdited fires only on typing, not on setText, so text the model pushes back is not written
  // to it again. The pointer to member picks which form field receives the text.
  connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
    ProxyFormFields& form = model_.proxiesFace();
    form.*field = text.toStdString();
  });
  return edit;
}

QLayout* ProxySection::createRow() {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  profileName_ = formField(&ProxyFormFields::proxyProfileName, profileNamePrompt, "orv-proxy-profile-name");
  row->addWidget(profileName_, 1, Qt::AlignVCenter);
  origin_ = formField(&ProxyFormFields::proxyAllowedOrigin, originPrompt, "orv-proxy-origin");
  row->addWidget(origin_, 1, Qt::AlignVCenter);
  path_ = formField(&ProxyFormFields::proxyAllowedPath, pathPrompt, "orv-proxy-path");
  // The path field has a fixed 120-pixel width, while the name and origin fields share the rest of
  // the row.
  path_->setFixedWidth(120);
  row->addWidget(path_, 0, Qt::AlignVCenter);
  create_ = new LabelButton(
      qtext(ProxySectionText::create),
      {.systemImage = qtext(createSymbol), .style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::accent});
  create_->setObjectName(QStringLiteral("orv-proxy-create"));
  create_->setToolTip(qtext(createHelp));
  connect(create_, &QPushButton::clicked, this, [this] { model_.proxiesFace().createProxyProfile(); });
  row->addWidget(create_, 0, Qt::AlignVCenter);
  return row;
}

void ProxySection::chooseTemplate(const QString& id) {
  selectedTemplateID_ = id.toStdString();
  // The rules apply the template's values to the model; selectedTemplateID_ stays here and feeds
  // makeState.
  ProxySectionRules::chooseTemplate(model_.proxiesFace(), selectedTemplateID_);
  // The custom route changes nothing in the model, yet shows the fields again.
  render();
}

void ProxySection::toggleHistory() {
  // The flag lives only in the section, so render is called directly; nothing in the model
  // changes.
  showRevokedProfiles_ = !showRevokedProfiles_;
  render();
}

void ProxySection::placeRows(std::vector<ProxyRowView*>& rows, QVBoxLayout& layout,
                             const std::vector<ProxyProfileSummary>& profiles,
                             const std::vector<ProxyRowViewState>& states) {
  // Rows are keyed by state id. A new id gets a new row built from its profile and state, and an
  // existing row gets update with both.
  placeKeyedRows(
      rows, layout, states.size(), [&](size_t index) { return states[index].id; },
      [&](size_t index) { return new ProxyRowView(model_.proxiesFace(), profiles[index], states[index]); },
      [&](ProxyRowView& row, size_t index) { row.update(profiles[index], states[index]); });
}

bool ProxySection::historyMoving() const {
  // True only while an animation exists and is running.
  return historyMotion_ && historyMotion_->state() == QAbstractAnimation::Running;
}

// Fades the history in or out while its height grows from, or shrinks to, the top edge.
void ProxySection::moveHistory(bool shown) {
  // An interrupted motion is stopped and scheduled for deletion. Then the effect and height cap
  // are cleared, so each move starts from the full, plain widget.
  if (historyMotion_) {
    historyMotion_->stop();
    historyMotion_->deleteLater();
    historyMotion_ = nullptr;
  }
  history_->setGraphicsEffect(nullptr);
  history_->setMaximumHeight(QWIDGETSIZE_MAX);
  // With reduced motion, only the final visibility is set.
  if (reduceMotion_) {
    history_->setVisible(shown);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(history_);
  history_->setGraphicsEffect(effect);
  history_->show();
  // The height is measured after show(), for the full content.
  const int height = history_->sizeHint().height();
  historyMotion_ = new QVariantAnimation(this);
  historyMotion_->setDuration(historyMilliseconds);
  historyMotion_->setEasingCurve(HoverHighlight::easeInOut());
  historyMotion_->setStartValue(shown ? 0.0 : 1.0);
  historyMotion_->setEndValue(shown ? 1.0 : 0.0);
  const auto step = [this, effect, height](const QVariant& value) {
    const double progress = value.toDouble();
    effect->setOpacity(progress);
    // For example, a height of 200 at progress 0.25 gives opacity 0.25 and a cap of 50 pixels, so
    // the content grows from the top edge.
    history_->setMaximumHeight(static_cast<int>(height * progress));
  };
  // Applies the start value at once, so a widget about to fade in is not shown at full size for a
  // frame.
  step(historyMotion_->startValue());
  connect(historyMotion_, &QVariantAnimation::valueChanged, history_, step);
  // Hides the widget only after the fade-out ends, and drops the effect and cap afterward.
  connect(historyMotion_, &QVariantAnimation::finished, history_, [this, shown] {
    history_->setGraphicsEffect(nullptr);
    history_->setMaximumHeight(QWIDGETSIZE_MAX);
    history_->setVisible(shown);
  });
  historyMotion_->start();
}

ProxySectionState ProxySection::makeState() const {
  // Combines the model with the two section-local values, the template id and the history flag.
  return ProxySectionState::make(
      ProxySectionInputs::read(model_.proxiesFace(), model_.keysFace(), selectedTemplateID_, showRevokedProfiles_));
}

void ProxySection::apply(const ProxySectionState& state) {
  using State = ProxySectionState;
  if (changed(&State::keyItems)) fillPicker(keyPicker_, state.keyItems);
  // Reselects whenever the items are refilled, because the refill cleared the selection.
  if (changed(&State::keyItems) || changed(&State::keySelection)) selectTag(keyPicker_, state.keySelection);
  if (changed(&State::connectionItems)) fillPicker(connectionPicker_, state.connectionItems);
  if (changed(&State::connectionItems) || changed(&State::connectionSelection)) {
    selectTag(connectionPicker_, state.connectionSelection);
  }
  if (changed(&State::templateSelection)) selectTag(templatePicker_, state.templateSelection);
  if (changed(&State::routeCaption)) {
    routeCaption_->setText(qtext(state.routeCaption.value_or(std::string())));
    // With no caption value, the label is emptied and hidden.
    routeCaption_->setVisible(state.routeCaption.has_value());
  }
  // Origin and path fields show only for the custom template.
  if (changed(&State::customTemplate)) {
    origin_->setVisible(state.customTemplate);
    path_->setVisible(state.customTemplate);
  }
  if (changed(&State::profileName)) showModelText(profileName_, state.profileName);
  if (changed(&State::origin)) showModelText(origin_, state.origin);
  if (changed(&State::path)) showModelText(path_, state.path);
  if (changed(&State::createEnabled)) create_->setEnabled(state.createEnabled);
  if (changed(&State::creating)) create_->setInFlight(state.creating);
  if (changed(&State::empty)) {
    // The slot receives a new EmptyState when there is one, or nullptr to clear it.
    empty_->replace(state.empty ? new EmptyState(qtext(state.empty->title), qtext(state.empty->message),
                                                 qtext(emptySymbol), BrandPalette::pewter)
                                : nullptr);
  }
  // Every render hands the rows the profiles' newest values (a new service id changes what "Copy run"
  // copies without changing what the row shows). A profile that moves to the history leaves one list and
  // gets a new row in the other.
  placeRows(activeRows_, *activeLayout_, state.activeProfiles, state.activeRows);
  // Revoked rows are kept current even while the history is closed, so opening it shows up-to-date
  // rows.
  placeRows(revokedRows_, *historyLayout_, state.revokedProfiles, state.revokedRows);
  if (changed(&State::toggle)) {
    toggle_->setVisible(state.toggle.has_value());
    if (state.toggle) toggle_->present(*state.toggle);
  }
  if (changed(&State::historyShown)) {
    // The first drawing starts closed, without motion.
    if (lastState()) {
      moveHistory(state.historyShown);
    } else {
      history_->setVisible(state.historyShown);
    }
  }
}

}  // namespace orv
