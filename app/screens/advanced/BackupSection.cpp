/*
 * Builds the backup card and keeps its two inputs in step with the model's backup fields. User
 * edits flow one way: the passphrase's textEdited and the editor's textChanged write straight into
 * the model. Model changes flow the other way: makeState reads the vault into BackupSectionState,
 * and apply sets the buttons and, when the payload differs, the editor's text.
 * showingModelPayload_ keeps that second write from echoing back into the model. Export and
 * Restore only call the model; whether they are enabled or busy comes from the state.
 */
#include "app/screens/advanced/BackupSection.h"

#include "app/design/BrandPalette.h"
#include "app/design/FieldText.h"
#include "app/design/InsetPanel.h"
#include "app/design/Painting.h"
#include "app/design/SectionHeader.h"
#include "app/design/SecureField.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/OperationButton.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orv {

using namespace BackupSectionText;

namespace {

constexpr int kPayloadMinimumHeight = 110;
constexpr qreal kPayloadInset = 8;
constexpr qreal kPayloadRadius = 7;

// The editor's field: the dark fill with a hairline border inside the same rounded shape.
class PayloadBox : public InsetPanel {
 public:
  explicit PayloadBox(QWidget* editor)
      : InsetPanel(editor, kPayloadInset, BrandPalette::inkField, 1.0, kPayloadRadius) {}

 protected:
  // The base fill is painted first and the border stroked over it, so the fill cannot cover the
  // hairline.
  void paintEvent(QPaintEvent* event) override {
    InsetPanel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painting::strokeInside(painter, rect(), kPayloadRadius, BrandPalette::hairline);
  }
};

}  // namespace

// model_ is a reference, so the vault session model must outlive this section.
BackupSection::BackupSection(VaultSessionFace& model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      passphrase_(secureField(qtext(passphrasePrompt))),
      export_(new OperationButton(
          {.title = exportTitle, .symbol = exportSymbol, .help = exportHelp, .name = "orv-backup-export"})),
      restore_(new OperationButton(
          {.title = restoreTitle, .symbol = restoreSymbol, .help = restoreHelp, .name = "orv-backup-restore"})),
      payload_(new QPlainTextEdit) {
  setObjectName(QStringLiteral("orv-backup-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new SectionHeader(
      qtext(title), {.subtitle = qtext(subtitle), .systemImage = qtext(symbol), .tint = BrandPalette::pewter}));

  // Return does nothing here: the field starts no operation of its own.
  passphrase_->setObjectName(QStringLiteral("orv-backup-passphrase"));
  passphrase_->setAccessibleName(qtext(passphrasePrompt));
  // textEdited fires only when the user types, not when text is set in code, so showing the
  // model's passphrase in apply writes nothing back.
  connect(passphrase_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.backupPassphrase = typedSecret(text); });
  column->addWidget(passphrase_);

  column->addWidget(operationButtonRow({export_, restore_}));
  connect(export_, &QPushButton::clicked, this, [this] { model_.exportBackup(); });
  connect(restore_, &QPushButton::clicked, this, [this] { model_.restoreBackup(); });

  column->addWidget(payloadBox());
  followModel(model_, this);
}

QWidget* BackupSection::payloadBox() {
  payload_->setObjectName(QStringLiteral("orv-backup-payload"));
  payload_->setAccessibleName(qtext(payloadLabel));
  // Backup text is no code: Tab moves on to the next control.
  payload_->setTabChangesFocus(true);
  payload_->setFont(monospacedFont(TextStyle::caption));
  payload_->setFrameShape(QFrame::NoFrame);
  payload_->setMinimumHeight(kPayloadMinimumHeight);
  payload_->document()->setDocumentMargin(0);
  // A transparent base, together with the viewport's fill turned off below, lets the PayloadBox's
  // inkField fill show through the editor.
  QPalette colors = payload_->palette();
  colors.setColor(QPalette::Base, Qt::transparent);
  colors.setColor(QPalette::Text, BrandPalette::textPrimary);
  payload_->setPalette(colors);
  payload_->viewport()->setAutoFillBackground(false);
  // textChanged also fires on setPlainText, so the flag tells the model's own text apart from the
  // user's.
  connect(payload_, &QPlainTextEdit::textChanged, this, [this] {
    if (!showingModelPayload_) model_.backupPayload = payload_->toPlainText().toStdString();
  });
  return new PayloadBox(payload_);
}

BackupSectionState BackupSection::makeState() const {
  return BackupSectionState::make(BackupSectionState::Inputs::read(model_));
}

void BackupSection::apply(const BackupSectionState& state) {
  using State = BackupSectionState;
  // Read at each render rather than kept in the state, so the passphrase has no second copy.
  showModelText(passphrase_, model_.backupPassphrase().text());
  if (changed(&State::exportButton)) export_->setState(state.exportButton);
  if (changed(&State::restoreButton)) restore_->setState(state.restoreButton);
  if (changed(&State::payload)) {
    const QString payload = qtext(state.payload);
    // The texts are compared first because setPlainText clears the editor's undo history. Say the
    // user types "abc": the model's payload comes back as "abc", it equals the editor's text, and
    // nothing is reset.
    if (payload_->toPlainText() != payload) {
      showingModelPayload_ = true;
      payload_->setPlainText(payload);
      showingModelPayload_ = false;
    }
  }
}

}  // namespace orv
