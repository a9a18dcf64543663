#include "app/screens/connector/ConnectForm.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/SecureField.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ModelObserver.h"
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

QWidget* formContent() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setObjectName(QStringLiteral("orv-connect-column"));
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  return content;
}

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
  row->addWidget(
      new SymbolImage(qtext(symbol), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption), .tint = color}), 0,
      Qt::AlignTop);
  row->addWidget(text, 1);
  return line;
}

QWidget* fixedLine(std::string_view symbol, std::string_view text, TextStyle style, QFont::Weight weight,
                   const QColor& color) {
  QLabel* label = styledLabel(qtext(text), textFont(style, weight), color);
  label->setWordWrap(true);
  return symbolLine(symbol, label, color);
}

QLineEdit* plainField(const QString& prompt, const char* name) {
  auto* field = new QLineEdit;
  field->setObjectName(QString::fromLatin1(name));
  field->setPlaceholderText(prompt);
  field->setFont(textFont(TextStyle::body));
  return field;
}

// The field shows the model's value only when it differs, so typing keeps its cursor.
void showValue(QLineEdit* field, const std::string& value) {
  const QString text = qtext(value);
  if (field->text() != text) field->setText(text);
}

}  // namespace

ConnectForm::ConnectForm(ConnectionsFace& model, ConnectorSummary connector, std::function<void()> onCancel,
                         std::shared_ptr<URLOpener> urlOpener, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, formContent(), parent),
      model_(model),
      connector_(std::move(connector)),
      onCancel_(std::move(onCancel)),
      urlOpener_(std::move(urlOpener)) {
  setObjectName(QStringLiteral("orv-connect-form"));
  column_ = content()->findChild<QVBoxLayout*>(QStringLiteral("orv-connect-column"));
  const ConnectFormState initial = ConnectFormState::make({.connector = connector_, .cancellable = bool(onCancel_)});

  // The method picker, one segment per listed method, only with a choice to make.
  methods_ = new QButtonGroup(this);
  methods_->setExclusive(false);
  if (!initial.options.empty()) {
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
      methods_->addButton(segment, static_cast<int>(index));
      segments->addWidget(segment, 1);
    }
    connect(methods_, &QButtonGroup::idClicked, this, [this](int index) {
      const ConnectFormState& shown = *rendered_;
      if (index >= 0 && static_cast<size_t>(index) < shown.options.size()) {
        model_.connectAuthModeID = shown.options[static_cast<size_t>(index)].id;
      }
      // The model's value decides the checked segment, not the click.
      rendered_.reset();
      render();
    });
    column_->addWidget(picker);
  }

  const auto cancelRow = [this, &initial](const char* name) -> QWidget* {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (onCancel_) {
      auto* cancelButton = new LabelButton(qtext(cancelTitle), {.systemImage = qtext(cancelSymbol)});
      cancelButton->setObjectName(QString::fromLatin1(name));
      cancelButton->setToolTip(qtext(initial.cancelHelp));
      connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
      });
      layout->addWidget(cancelButton);
    }
    layout->addStretch(1);
    row->setVisible(bool(onCancel_));
    return row;
  };

  bodies_ = new QStackedWidget;
  bodies_->setObjectName(QStringLiteral("orv-connect-bodies"));

  // The API-key body.
  auto* apiKey = new QWidget;
  apiKey->setObjectName(QStringLiteral("orv-connect-api-key"));
  auto* apiColumn = new QVBoxLayout(apiKey);
  apiColumn->setContentsMargins(0, 0, 0, 0);
  apiColumn->setSpacing(12);
  auto* keyColumn = new QVBoxLayout;
  keyColumn->setSpacing(6);
  prompt_ = wrapping(textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary, "orv-connect-prompt");
  instructions_ = wrapping(textFont(TextStyle::caption), BrandPalette::pewterLight, "orv-connect-instructions");
  secret_ = secureField(QString());
  secret_->setObjectName(QStringLiteral("orv-connect-secret"));
  secret_->setMinimumHeight(30);
  connect(secret_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.connectSecret = text.toStdString(); });
  connect(secret_, &QLineEdit::returnPressed, this, &ConnectForm::submit);
  error_ = wrapping(textFont(TextStyle::caption), BrandPalette::danger, "orv-connect-error");
  errorRow_ = symbolLine(errorSymbol, error_, BrandPalette::danger);
  errorRow_->hide();
  keyColumn->addWidget(prompt_);
  keyColumn->addWidget(instructions_);
  keyColumn->addWidget(secret_);
  keyColumn->addWidget(fixedLine(noteSymbol, note, TextStyle::caption, QFont::Normal, BrandPalette::pewterLight));
  keyColumn->addWidget(errorRow_);
  apiColumn->addLayout(keyColumn);

  // The account options, collapsed with every new form.
  auto* disclosure = new QToolButton;
  disclosure->setObjectName(QStringLiteral("orv-connect-account-options"));
  disclosure->setText(qtext(accountOptions));
  disclosure->setFont(textFont(TextStyle::caption, QFont::DemiBold));
  disclosure->setCheckable(true);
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
  accountID_ = plainField(qtext(accountIdPrompt), "orv-connect-account-id");
  label_ = plainField(qtext(labelPrompt), "orv-connect-label");
  fieldsRow->addWidget(accountID_);
  fieldsRow->addWidget(label_);
  accountFields_->hide();
  connect(disclosure, &QToolButton::toggled, this, [disclosure, fields = accountFields_](bool expanded) {
    disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    fields->setVisible(expanded);
  });
  connect(accountID_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.connectAccountID = text.toStdString(); });
  connect(label_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.connectAlias = text.toStdString(); });
  auto* options = new QVBoxLayout;
  options->setSpacing(0);
  options->addWidget(disclosure, 0, Qt::AlignLeft);
  options->addWidget(accountFields_);
  apiColumn->addLayout(options);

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
  getKey_->setVisible(initial.keyPage.has_value());
  connect(getKey_, &QPushButton::clicked, this, [this] {
    if (const std::optional<QUrl> page = ConnectFormState::providerKeyURL(connector_.id); page && urlOpener_) {
      urlOpener_->open(*page);
    }
  });
  buttons->addWidget(getKey_);
  QWidget* apiCancel = cancelRow("orv-connect-cancel");
  buttons->addWidget(apiCancel);
  buttons->addStretch(1);
  apiColumn->addLayout(buttons);
  apiColumn->addStretch(1);
  bodies_->addWidget(apiKey);

  // The OAuth body.
  auto* oauth = new QWidget;
  oauth->setObjectName(QStringLiteral("orv-connect-oauth"));
  auto* oauthColumn = new QVBoxLayout(oauth);
  oauthColumn->setContentsMargins(0, 0, 0, 0);
  oauthColumn->setSpacing(10);
  oauthColumn->addWidget(fixedLine(oauthSymbol, oauthTitle, TextStyle::callout, QFont::DemiBold, BrandPalette::amber));
  QLabel* oauthText = wrapping(textFont(TextStyle::callout), BrandPalette::textSecondary, "orv-connect-oauth-message");
  oauthText->setText(qtext(oauthMessage));
  oauthColumn->addWidget(oauthText);
  QWidget* oauthCancel = cancelRow("orv-connect-cancel");
  oauthCancel->setContentsMargins(0, 2, 0, 0);
  oauthColumn->addWidget(oauthCancel);
  oauthColumn->addStretch(1);
  bodies_->addWidget(oauth);

  // The local-adapter body.
  auto* adapter = new QWidget;
  adapter->setObjectName(QStringLiteral("orv-connect-adapter"));
  auto* adapterColumn = new QVBoxLayout(adapter);
  adapterColumn->setContentsMargins(0, 0, 0, 0);
  adapterColumn->setSpacing(10);
  adapterDescription_ =
      wrapping(textFont(TextStyle::callout), BrandPalette::textSecondary, "orv-connect-adapter-description");
  adapterColumn->addWidget(adapterDescription_);
  adapterColumn->addWidget(
      fixedLine(adapterLocalSymbol, adapterLocal, TextStyle::caption, QFont::Normal, BrandPalette::pewterLight));
  adapterColumn->addWidget(
      fixedLine(adapterNextSymbol, adapterNext, TextStyle::caption, QFont::Normal, BrandPalette::textTertiary));
  QWidget* adapterCancel = cancelRow("orv-connect-cancel");
  adapterCancel->setContentsMargins(0, 2, 0, 0);
  adapterColumn->addWidget(adapterCancel);
  adapterColumn->addStretch(1);
  bodies_->addWidget(adapter);
  column_->addWidget(bodies_);

  new ModelObserver(model_, this, [this] { render(); });
  render();
}

void ConnectForm::render() {
  ConnectFormState state = ConnectFormState::make({
      .connector = connector_,
      .connectAuthModeID = model_.connectAuthModeID(),
      .secretBlank = trimmedView(model_.connectSecret()).empty(),
      .connectError = model_.connectError(),
      .connecting = model_.runningActions().contains(std::string(connectKey)),
      .cancellable = bool(onCancel_),
  });
  // The fields follow the model on every pass: a change from elsewhere (the model's close, a rotation)
  // replaces what they show.
  showValue(secret_, model_.connectSecret());
  showValue(accountID_, model_.connectAccountID());
  showValue(label_, model_.connectAlias());
  if (rendered_ && *rendered_ == state) return;
  const ConnectFormState* last = rendered_ ? &*rendered_ : nullptr;
  const auto changed = [&](auto member) { return !last || last->*member != state.*member; };

  if (changed(&ConnectFormState::title) || changed(&ConnectFormState::subtitle) || changed(&ConnectFormState::symbol)) {
    replaceHeader(state);
  }
  for (QAbstractButton* segment : methods_->buttons()) {
    const int index = methods_->id(segment);
    segment->setChecked(state.selectedSegment && static_cast<size_t>(index) == *state.selectedSegment);
  }
  if (changed(&ConnectFormState::body)) bodies_->setCurrentIndex(static_cast<int>(state.body));
  prompt_->setText(qtext(state.prompt));
  instructions_->setText(qtext(state.instructions.value_or(std::string())));
  instructions_->setVisible(state.instructions.has_value());
  secret_->setPlaceholderText(qtext(state.placeholder));
  error_->setText(qtext(state.error.value_or(std::string())));
  errorRow_->setVisible(state.error.has_value());
  submit_->setEnabled(state.connectEnabled);
  submit_->setInFlight(state.connectInFlight);
  adapterDescription_->setText(qtext(state.adapterDescription));
  const bool keyBodyAppeared = state.body == ConnectFormBody::apiKey && (!last || last->body != state.body);
  rendered_ = std::move(state);
  if (keyBodyAppeared) focusSecret();
}

void ConnectForm::replaceHeader(const ConnectFormState& state) {
  auto* header = new SectionHeader(
      qtext(state.title),
      {.subtitle = qtext(state.subtitle), .systemImage = qtext(state.symbol), .tint = BrandPalette::accent});
  header->setObjectName(QStringLiteral("orv-connect-header"));
  if (header_) {
    delete column_->replaceWidget(header_, header);
    delete header_;
  } else {
    column_->insertWidget(0, header);
  }
  header_ = header;
}

void ConnectForm::focusSecret() {
  // Once the body is on screen: a hidden field cannot take focus.
  QTimer::singleShot(0, secret_, [field = secret_] {
    if (field->isVisible()) field->setFocus(Qt::OtherFocusReason);
  });
}

void ConnectForm::showEvent(QShowEvent* event) {
  ORVCard::showEvent(event);
  if (rendered_ && rendered_->body == ConnectFormBody::apiKey) focusSecret();
}

void ConnectForm::submit() {
  if (trimmedView(model_.connectSecret()).empty()) return;
  model_.submitConnectForm(connector_.id);
}

}  // namespace orv
