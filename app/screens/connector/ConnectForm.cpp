/*
 * Builds and drives the card where the user links a provider account for one app. The constructor
 * makes every widget once from a state built from the connector and `cancellable` alone: a header
 * slot, method segments when there are options, and a stack of three bodies. It then follows the
 * model, so each model change makes a new state and `apply` touches only what changed. Edits write
 * straight into the model (key, account id, label, method), so the model holds the form's values
 * and the widgets show them.
 */
#include "app/screens/connector/ConnectForm.h"

#include "app/design/BrandPalette.h"
#include "app/design/FieldText.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/SecureField.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/screens/common/Slot.h"
#include "platform/URLOpener.h"
#include "support/Text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace ConnectFormText;

namespace {

QLabel* wrapping(const QFont& font, const QColor& color, const char* name) {
  QLabel* label = styledLabel(QString(), font, color);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

// A caption line led by a symbol, wrapping beside it.
QWidget* symbolLine(std::string_view symbol, QLabel* text, const QColor& color) {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  // The symbol sits at the top, so when the text wraps it stays beside the first line.
  row->addWidget(
      new SymbolImage(qtext(symbol), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption), .tint = color}), 0,
      Qt::AlignTop);
  // Stretch 1 gives the text the rest of the row's width to wrap in.
  row->addWidget(text, 1);
  return line;
}

QWidget* fixedLine(std::string_view symbol, std::string_view text, TextStyle style, QFont::Weight weight,
                   const QColor& color) {
  QLabel* label = styledLabel(qtext(text), textFont(style, weight), color);
  label->setWordWrap(true);
  return symbolLine(symbol, label, color);
}

// The column of one of the three bodies.
QVBoxLayout* bodyColumn(QWidget* body, const char* name, int spacing) {
  body->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

QLineEdit* plainField(const QString& prompt, const char* name) {
  auto* field = new QLineEdit;
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(prompt);
  field->setFont(textFont(TextStyle::body));
  return field;
}

}  // namespace

ConnectForm::ConnectForm(ConnectionsFace& model, ConnectorSummary connector, bool cancellable,
                         std::shared_ptr<URLOpener> urlOpener, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      connector_(std::move(connector)),
      cancellable_(cancellable),
      urlOpener_(std::move(urlOpener)) {
  setObjectName(QStringLiteral("orv-connect-form"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // This state comes from the connector and `cancellable` only, not the model. It fixes what is
  // built once: the picker, tooltips, the cancel rows and whether "Get key" shows.
  const ConnectFormState initial = ConnectFormState::make({.connector = connector_, .cancellable = cancellable_});
  header_ = new Slot(QStringLiteral("orv-connect-header-slot"));
  column->addWidget(header_);
  methods_ = new QButtonGroup(this);
  // The group is not exclusive, because an exclusive group cannot uncheck its checked button.
  // `showSegments` must be able to show no selection.
  methods_->setExclusive(false);
  // With no options there is no picker, `methods_` stays empty, and `showSegments` has nothing to
  // check.
  if (!initial.options.empty()) column->addWidget(methodPicker(initial));
  bodies_ = new QStackedWidget;
  bodies_->setObjectName(QStringLiteral("orv-connect-bodies"));
  // The bodies are added in this order because `apply` uses `ConnectFormBody` cast to an int as
  // the stack index, so the order must match the enum's values.
  bodies_->addWidget(apiKeyBody(initial));
  bodies_->addWidget(oauthBody(initial));
  bodies_->addWidget(adapterBody(initial));
  column->addWidget(bodies_);
  // Renders at once. On the first apply `changed` is true for every member, so this fills the
  // header, picks the body and sets every text.
  followModel(model_, this);
}

// One segment per listed method, only with a choice to make.
QWidget* ConnectForm::methodPicker(const ConnectFormState& initial) {
  auto* picker = new QWidget;
  picker->setObjectName(QStringLiteral("orv-connect-methods"));
  picker->setAccessibleName(qtext(pickerAccessibilityLabel));
  auto* segments = new QHBoxLayout(picker);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  for (size_t index = 0; index < initial.options.size(); ++index) {
    auto* segment = new QPushButton(qtext(initial.options[index].label));
    segment->setObjectName(QStringLiteral("orv-connect-method-%1").arg(index));
    segment->setCheckable(true);
    segment->setPalette(brandPalette());
    // The option's index doubles as the button id, which `chooseMethod` uses to look the option
    // up.
    methods_->addButton(segment, static_cast<int>(index));
    segments->addWidget(segment, 1);
  }
  connect(methods_, &QButtonGroup::idClicked, this, &ConnectForm::chooseMethod);
  return picker;
}

void ConnectForm::chooseMethod(int index) {
  const std::vector<ConnectFormOption>& options = state().options;
  // An id outside the options leaves the model unchanged, but the form still re-renders so the
  // segments fall back.
  if (index >= 0 && static_cast<size_t>(index) < options.size()) {
    model_.connectAuthModeID = options[static_cast<size_t>(index)].id;
  }
  // The model's value decides the checked segment, not the click.
  render();
  // This runs even when `render` found nothing new. The click has already toggled the segment's
  // own check, so without it a click on the chosen segment would uncheck it.
  showSegments(state());
}

QWidget* ConnectForm::cancelRow(const ConnectFormState& initial, int topMargin) {
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  // The top margin is set on the row widget, and its contents margins add to the zeroed layout
  // margins, pushing the row down `topMargin` points.
  row->setContentsMargins(0, topMargin, 0, 0);
  rowLayout->setSpacing(10);
  if (cancellable_) {
    auto* cancelButton = new LabelButton(qtext(cancelTitle), {.systemImage = qtext(cancelSymbol)});
    cancelButton->setObjectName(QStringLiteral("orv-connect-cancel"));
    cancelButton->setToolTip(qtext(initial.cancelHelp));
    connect(cancelButton, &QPushButton::clicked, this, &ConnectForm::cancelled);
    rowLayout->addWidget(cancelButton);
  }
  rowLayout->addStretch(1);
  // A form that cannot be dismissed keeps the empty row hidden, so it takes no room.
  if (!cancellable_) row->hide();
  return row;
}

QLineEdit* ConnectForm::modelField(QLineEdit* edit, Field<std::string> ConnectFormFields::*field) {
  // This uses `textEdited`, not `textChanged`, so text set by `apply` is not written back into the
  // model and a render cannot start another.
  connect(edit, &QLineEdit::textEdited, this,
          [this, field](const QString& text) { model_.*field = text.toStdString(); });
  return edit;
}

QWidget* ConnectForm::apiKeyBody(const ConnectFormState& initial) {
  auto* body = new QWidget;
  QVBoxLayout* column = bodyColumn(body, "orv-connect-api-key", 12);
  auto* keyColumn = new QVBoxLayout;
  keyColumn->setSpacing(6);
  prompt_ = wrapping(textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary, "orv-connect-prompt");
  instructions_ = wrapping(textFont(TextStyle::caption), BrandPalette::pewterLight, "orv-connect-instructions");
  secret_ = secureField(QString());
  connect(secret_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.connectSecret = typedSecret(text); });
  secret_->setObjectName(QStringLiteral("orv-connect-secret"));
  secret_->setMinimumHeight(30);
  // Return in the key field submits just like the Connect button.
  connect(secret_, &QLineEdit::returnPressed, this, &ConnectForm::submit);
  error_ = wrapping(textFont(TextStyle::caption), BrandPalette::danger, "orv-connect-error");
  errorRow_ = symbolLine(errorSymbol, error_, BrandPalette::danger);
  // The row stays hidden until `apply` sees an error in the state.
  errorRow_->hide();
  keyColumn->addWidget(prompt_);
  keyColumn->addWidget(instructions_);
  keyColumn->addWidget(secret_);
  keyColumn->addWidget(fixedLine(noteSymbol, note, TextStyle::caption, QFont::Normal, BrandPalette::pewterLight));
  keyColumn->addWidget(errorRow_);
  column->addLayout(keyColumn);
  column->addLayout(accountOptions());

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  submit_ = new LabelButton(qtext(connectTitle), {.systemImage = qtext(connectSymbol),
                                                  .style = LabelButtonStyle::borderedProminent,
                                                  .tint = BrandPalette::accent,
                                                  .size = ControlSize::large});
  submit_->setObjectName(QStringLiteral("orv-connect-submit"));
  submit_->setMinimumWidth(120);
  submit_->setToolTip(qtext(initial.connectHelp));
  connect(submit_, &QPushButton::clicked, this, &ConnectForm::submit);
  buttons->addWidget(submit_);
  getKey_ = new LabelButton(qtext(getKey), {.systemImage = qtext(getKeySymbol),
                                            .style = LabelButtonStyle::borderless,
                                            .tint = BrandPalette::accent,
                                            .font = textFont(TextStyle::callout)});
  getKey_->setObjectName(QStringLiteral("orv-connect-get-key"));
  getKey_->setToolTip(qtext(initial.keyPageHelp));
  // Visibility is fixed from the initial state. A click looks the page up again from the connector
  // id and does nothing without a page or an opener.
  getKey_->setVisible(initial.keyPage.has_value());
  connect(getKey_, &QPushButton::clicked, this, [this] {
    if (const std::optional<QUrl> page = ConnectFormState::providerKeyURL(connector_.id); page && urlOpener_) {
      urlOpener_->open(*page);
    }
  });
  buttons->addWidget(getKey_);
  // In the key body the cancel row sits beside the buttons, so it gets no top margin.
  buttons->addWidget(cancelRow(initial, 0));
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  return body;
}

// The account id and label, behind a disclosure that every new form starts collapsed.
QLayout* ConnectForm::accountOptions() {
  auto* disclosure = new QToolButton;
  disclosure->setObjectName(QStringLiteral("orv-connect-account-options"));
  disclosure->setText(qtext(ConnectFormText::accountOptions));
  disclosure->setFont(textFont(TextStyle::caption, QFont::DemiBold));
  disclosure->setCheckable(true);
  // Whether it is expanded lives only in this widget, never in the model.
  disclosure->setChecked(false);
  disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  disclosure->setArrowType(Qt::RightArrow);
  disclosure->setAutoRaise(true);
  QPalette disclosurePalette = brandPalette();
  disclosurePalette.setColor(QPalette::ButtonText, BrandPalette::textTertiary);
  disclosure->setPalette(disclosurePalette);
  accountOptions_ = disclosure;
  accountFields_ = new QWidget;
  accountFields_->setObjectName(QStringLiteral("orv-connect-account-fields"));
  auto* fieldsRow = new QHBoxLayout(accountFields_);
  fieldsRow->setContentsMargins(0, 6, 0, 0);
  fieldsRow->setSpacing(10);
  accountID_ =
      modelField(plainField(qtext(accountIdPrompt), "orv-connect-account-id"), &ConnectFormFields::connectAccountID);
  label_ = modelField(plainField(qtext(labelPrompt), "orv-connect-label"), &ConnectFormFields::connectAlias);
  fieldsRow->addWidget(accountID_);
  fieldsRow->addWidget(label_);
  accountFields_->hide();
  // The arrow follows the check: right when collapsed, down when expanded, with the fields shown
  // only while expanded.
  connect(disclosure, &QToolButton::toggled, this, [disclosure, fields = accountFields_](bool expanded) {
    disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    fields->setVisible(expanded);
  });
  auto* options = new QVBoxLayout;
  options->setSpacing(0);
  options->addWidget(disclosure, 0, Qt::AlignLeft);
  options->addWidget(accountFields_);
  return options;
}

QWidget* ConnectForm::oauthBody(const ConnectFormState& initial) {
  auto* body = new QWidget;
  QVBoxLayout* column = bodyColumn(body, "orv-connect-oauth", 10);
  column->addWidget(fixedLine(oauthSymbol, oauthTitle, TextStyle::callout, QFont::DemiBold, BrandPalette::amber));
  QLabel* text = wrapping(textFont(TextStyle::callout), BrandPalette::textSecondary, "orv-connect-oauth-message");
  text->setText(qtext(oauthMessage));
  column->addWidget(text);
  column->addWidget(cancelRow(initial, 2));
  column->addStretch(1);
  return body;
}

QWidget* ConnectForm::adapterBody(const ConnectFormState& initial) {
  auto* body = new QWidget;
  QVBoxLayout* column = bodyColumn(body, "orv-connect-adapter", 10);
  adapterDescription_ =
      wrapping(textFont(TextStyle::callout), BrandPalette::textSecondary, "orv-connect-adapter-description");
  column->addWidget(adapterDescription_);
  column->addWidget(
      fixedLine(adapterLocalSymbol, adapterLocal, TextStyle::caption, QFont::Normal, BrandPalette::pewterLight));
  column->addWidget(
      fixedLine(adapterNextSymbol, adapterNext, TextStyle::caption, QFont::Normal, BrandPalette::textTertiary));
  column->addWidget(cancelRow(initial, 2));
  column->addStretch(1);
  return body;
}

ConnectFormState ConnectForm::makeState() const {
  return ConnectFormState::make(ConnectFormInputs::read(model_, connector_, cancellable_));
}

void ConnectForm::apply(const ConnectFormState& state) {
  using State = ConnectFormState;
  // The key stays out of the state (only whether it is blank shows there); the model only ever empties
  // it, and the field follows whenever the form's state moves.
  showModelText(secret_, model_.connectSecret().text());
  if (changed(&State::accountID)) showModelText(accountID_, state.accountID);
  if (changed(&State::label)) showModelText(label_, state.label);
  // Any change of title, subtitle or symbol builds a new header and swaps it into the slot. The
  // slot moves focus to the new header if it was inside the old one.
  if (changed(&State::title) || changed(&State::subtitle) || changed(&State::symbol)) {
    auto* header = new SectionHeader(
        qtext(state.title),
        {.subtitle = qtext(state.subtitle), .systemImage = qtext(state.symbol), .tint = BrandPalette::accent});
    header->setObjectName(QStringLiteral("orv-connect-header"));
    header_->replace(header);
  }
  // The checks follow the model's selected segment; with none selected, every segment is
  // unchecked.
  if (changed(&State::selectedSegment)) showSegments(state);
  if (changed(&State::body)) bodies_->setCurrentIndex(static_cast<int>(state.body));
  if (changed(&State::prompt)) prompt_->setText(qtext(state.prompt));
  if (changed(&State::instructions)) {
    instructions_->setText(qtext(state.instructions.value_or(std::string())));
    // With no instructions the label hides rather than leaving an empty line.
    instructions_->setVisible(state.instructions.has_value());
  }
  if (changed(&State::placeholder)) secret_->setPlaceholderText(qtext(state.placeholder));
  if (changed(&State::error)) {
    error_->setText(qtext(state.error.value_or(std::string())));
    // The error row shows only while the state carries an error, and hides again once it is
    // cleared.
    errorRow_->setVisible(state.error.has_value());
  }
  if (changed(&State::connectEnabled)) submit_->setEnabled(state.connectEnabled);
  if (changed(&State::connectInFlight)) submit_->setInFlight(state.connectInFlight);
  if (changed(&State::adapterDescription)) adapterDescription_->setText(qtext(state.adapterDescription));
  // This step is last, so focus moves only after every other widget is updated. It happens only
  // when the API-key body has just come up, which includes the first render.
  if (changed(&State::body) && state.body == ConnectFormBody::apiKey) focusSecret();
}

void ConnectForm::showSegments(const ConnectFormState& state) {
  for (QAbstractButton* segment : methods_->buttons()) {
    const int index = methods_->id(segment);
    segment->setChecked(state.selectedSegment && static_cast<size_t>(index) == *state.selectedSegment);
  }
}

void ConnectForm::focusSecret() {
  // Once the body is on screen: a hidden field cannot take focus.
  QTimer::singleShot(0, secret_, [field = secret_] {
    if (field->isVisible()) field->setFocus(Qt::OtherFocusReason);
  });
}

void ConnectForm::showEvent(QShowEvent* event) {
  ORVCard::showEvent(event);
  // Showing the form again also puts focus in the key field whenever the key body is on screen.
  if (state().body == ConnectFormBody::apiKey) focusSecret();
}

void ConnectForm::submit() {
  // A key that `trimmedView` leaves empty sends nothing, so Return in a blank field is ignored.
  if (trimmedView(model_.connectSecret().text()).empty()) return;
  // The key is submitted for this form's connector id, whichever form the model last had open.
  model_.submitConnectForm(connector_.id);
}

}  // namespace orv
