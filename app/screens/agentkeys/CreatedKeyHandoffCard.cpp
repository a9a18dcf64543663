#include "app/screens/agentkeys/CreatedKeyHandoffCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/InsetPanel.h"
#include "app/design/ORVBadge.h"
#include "app/design/SectionHeader.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/HandoffFace.h"
#include "app/model/ModelObserver.h"
#include "app/screens/agentkeys/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/AdaptiveGrid.h"
#include "app/screens/common/CopyFlash.h"
#include "app/screens/common/DisclosureGroup.h"
#include "app/screens/common/KeyValueMono.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace orv {

namespace Text = CreatedKeyHandoffText;

namespace {

// The hint that asks for a verification once the profile is saved.
QWidget* verifyHint() {
  auto* hint = new QWidget;
  hint->setObjectName(QStringLiteral("orv-handoff-verify-hint"));
  auto* row = new QHBoxLayout(hint);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(
      new SymbolImage(qtext(Text::verifyHintSymbol),
                      {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::caption), .tint = BrandPalette::textTertiary}),
      0, Qt::AlignTop);
  QLabel* label = styledLabel(qtext(Text::verifyHint), textFont(TextStyle::caption), BrandPalette::textTertiary);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  return hint;
}

// Replaces `old` in its layout by `replacement`, or puts `replacement` at `index` when there is none.
void swapInto(QHBoxLayout* layout, QWidget* old, QWidget* replacement, int index) {
  if (old) {
    delete layout->replaceWidget(old, replacement);
    delete old;
  } else {
    layout->insertWidget(index, replacement, 0, Qt::AlignVCenter);
  }
}

}  // namespace

CreatedKeyHandoffCard::CreatedKeyHandoffCard(Faces model, Clock& clock, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model) {
  setObjectName(QStringLiteral("orv-created-key-handoff-card"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  header_ = new QHBoxLayout;
  header_->addWidget(
      new SectionHeader(qtext(Text::title), {.systemImage = qtext(Text::symbol), .tint = BrandPalette::accent}), 1);
  column->addLayout(header_);

  guidance_ = styledLabel(QString(), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  guidance_->setObjectName(QStringLiteral("orv-handoff-guidance"));
  guidance_->setWordWrap(true);
  column->addWidget(guidance_);

  auto* factsFrame = new QWidget;
  factsHolder_ = new QVBoxLayout(factsFrame);
  factsHolder_->setContentsMargins(0, 0, 0, 0);
  InsetPanel* inset = orvInset(factsFrame, 12, BrandPalette::inkElevated, 0.9, 9);
  inset->setObjectName(QStringLiteral("orv-handoff-config"));
  column->addWidget(inset);

  auto* verificationFrame = new QWidget;
  verificationHolder_ = new QVBoxLayout(verificationFrame);
  verificationHolder_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(verificationFrame);

  setupText_ = new QLabel;
  setupText_->setObjectName(QStringLiteral("orv-handoff-setup-text"));
  setupText_->setTextFormat(Qt::PlainText);
  setupText_->setWordWrap(true);
  setupText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(textPixelSize(TextStyle::caption));
  setupText_->setFont(mono);
  setLabelColor(setupText_, BrandPalette::textSecondary);
  auto* disclosure =
      new DisclosureGroup(qtext(Text::setupTextTitle), textFont(TextStyle::caption), BrandPalette::textSecondary,
                          setupText_, 4, QStringLiteral("orv-handoff-setup"));
  column->addWidget(disclosure);

  actions_ = new QHBoxLayout;
  actions_->setSpacing(10);
  profileField_ = new QLineEdit;
  profileField_->setObjectName(QStringLiteral("orv-handoff-profile"));
  profileField_->setPlaceholderText(qtext(Text::profilePlaceholder));
  profileField_->setAccessibleName(qtext(Text::profilePlaceholder));
  profileField_->setFont(textFont(TextStyle::body));
  profileField_->setMaximumWidth(220);
  connect(profileField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.keysFace().createdMasterKeyProfile = text.toStdString(); });
  actions_->addWidget(profileField_, 1, Qt::AlignVCenter);

  moreButton_ =
      new LabelButton(QString(), {.systemImage = qtext(Text::moreSymbol), .style = LabelButtonStyle::borderless});
  moreButton_->setObjectName(QStringLiteral("orv-handoff-more"));
  moreButton_->setAccessibleName(qtext(Text::moreAccessibility));
  moreButton_->setToolTip(qtext(Text::moreHelp));
  moreButton_->setFixedWidth(28);
  auto* menu = new QMenu(moreButton_);
  menu->setObjectName(QStringLiteral("orv-handoff-more-menu"));
  copyKeyAction_ = menu->addAction(qtext(Text::copyKey));
  copyKeyAction_->setObjectName(QStringLiteral("orv-handoff-copy-key"));
  clearKeyAction_ = menu->addAction(qtext(Text::clearKey));
  clearKeyAction_->setObjectName(QStringLiteral("orv-handoff-clear-key"));
  connect(copyKeyAction_, &QAction::triggered, this, [this] { model_.keysFace().copyCreatedMasterKey(); });
  connect(clearKeyAction_, &QAction::triggered, this, [this] { model_.keysFace().clearCreatedMasterKey(); });
  moreButton_->setMenu(menu);
  actions_->addWidget(moreButton_, 0, Qt::AlignVCenter);
  actions_->addStretch(1);
  column->addLayout(actions_);

  new CopyFlash(
      model_.handoffFace(), clock, this,
      [this] {
        return model_.handoffFace().makeAgentHandoffConfig(model_.keysFace().createdMasterKeyProfile()).profile();
      },
      [this](bool copied) { setSetupCopied(copied); });
  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

CreatedKeyHandoffInputs CreatedKeyHandoffCard::inputs() const {
  AgentHandoffConfig config = model_.handoffFace().makeAgentHandoffConfig(model_.keysFace().createdMasterKeyProfile());
  std::optional<AgentHandoffVerificationReport> report =
      model_.handoffFace().agentHandoffVerification(config.profile());
  return {.config = std::move(config),
          .report = std::move(report),
          .runningActions = model_.modelFace().runningActions(),
          .keyHeld = model_.keysFace().createdMasterKeyHeld(),
          .saved = model_.keysFace().createdMasterKeyProfileVerified(),
          .setupCopied = setupCopied_};
}

void CreatedKeyHandoffCard::setSetupCopied(bool copied) {
  setupCopied_ = copied;
  render();
}

void CreatedKeyHandoffCard::render() {
  const CreatedKeyHandoffInputs current = inputs();
  CreatedKeyHandoffCardState state = CreatedKeyHandoffCardState::make(current);
  if (rendered_ && *rendered_ == state && shownReport_ == current.report) return;
  const CreatedKeyHandoffCardState* last = rendered_ ? &*rendered_ : nullptr;
  const auto changed = [&](auto member) { return !last || last->*member != state.*member; };

  if (changed(&CreatedKeyHandoffCardState::badgeTitle)) {
    auto* badge =
        new ORVBadge(qtext(state.badgeTitle), {.systemImage = qtext(state.badgeSymbol), .tint = state.badgeTint});
    badge->setObjectName(QStringLiteral("orv-handoff-badge"));
    swapInto(header_, badge_, badge, 1);
    badge_ = badge;
  }
  if (changed(&CreatedKeyHandoffCardState::guidance)) guidance_->setText(qtext(state.guidance));
  if (changed(&CreatedKeyHandoffCardState::facts)) showFacts(state);
  if (changed(&CreatedKeyHandoffCardState::verificationArea) || shownReport_ != current.report) {
    showVerification(state, current.report);
  }
  if (changed(&CreatedKeyHandoffCardState::setupText)) setupText_->setText(qtext(state.setupText));
  if (profileField_->text() != qtext(model_.keysFace().createdMasterKeyProfile())) {
    profileField_->setText(qtext(model_.keysFace().createdMasterKeyProfile()));
  }

  saveButton_ = placeButton(saveButton_, state.save, LabelButtonStyle::bordered, QStringLiteral("orv-handoff-save"));
  verifyButton_ =
      placeButton(verifyButton_, state.verify, LabelButtonStyle::bordered, QStringLiteral("orv-handoff-verify"));
  copyButton_ =
      placeButton(copyButton_, state.copy, LabelButtonStyle::borderedProminent, QStringLiteral("orv-handoff-copy"));
  copyKeyAction_->setEnabled(state.keyActionsEnabled);
  clearKeyAction_->setEnabled(state.keyActionsEnabled);
  rendered_ = std::move(state);
}

LabelButton* CreatedKeyHandoffCard::placeButton(LabelButton* old, const HandoffButtonState& look,
                                                LabelButtonStyle style, const QString& name) {
  LabelButton* button = old;
  const bool sameLabel = old && old->label()->text() == qtext(look.title) &&
                         old->label()->symbol() == qtext(look.symbol) && old->options().tint == look.tint;
  if (!sameLabel) {
    button = new LabelButton(qtext(look.title), {.systemImage = qtext(look.symbol), .style = style, .tint = look.tint});
    button->setObjectName(name);
    const int index = name.endsWith(QStringLiteral("save")) ? 1 : name.endsWith(QStringLiteral("verify")) ? 2 : 3;
    if (name.endsWith(QStringLiteral("save"))) {
      connect(button, &QPushButton::clicked, this, [this] { model_.keysFace().storeCreatedMasterKeyProfile(); });
    } else if (name.endsWith(QStringLiteral("verify"))) {
      connect(button, &QPushButton::clicked, this, [this] {
        if (rendered_) model_.handoffFace().verifyAgentHandoff(rendered_->profile);
      });
    } else {
      connect(button, &QPushButton::clicked, this, [this] { model_.handoffFace().copyCreatedAgentHandoffConfig(); });
    }
    swapInto(actions_, old, button, index);
  }
  button->setEnabled(look.enabled);
  button->setInFlight(look.inFlight);
  button->setToolTip(qtext(look.help));
  button->setAccessibleDescription(qtext(look.help));
  return button;
}

void CreatedKeyHandoffCard::showFacts(const CreatedKeyHandoffCardState& state) {
  delete facts_;
  auto* grid = new AdaptiveGrid(190, 8, 8);
  for (const auto& fact : state.facts) {
    auto* cell = new KeyValueMono(qtext(fact.label), qtext(fact.value));
    cell->setObjectName(QStringLiteral("orv-handoff-fact-") + qtext(fact.label).toLower());
    grid->addCell(cell);
  }
  factsHolder_->addWidget(grid);
  facts_ = grid;
}

void CreatedKeyHandoffCard::showVerification(const CreatedKeyHandoffCardState& state,
                                             const std::optional<AgentHandoffVerificationReport>& report) {
  delete verification_;
  verification_ = nullptr;
  shownReport_ = report;
  if (state.verificationArea == HandoffVerificationArea::receipt && report) {
    verification_ = new AgentHandoffVerificationReceipt(*report, false);
  } else if (state.verificationArea == HandoffVerificationArea::hint) {
    verification_ = verifyHint();
  }
  if (verification_) verificationHolder_->addWidget(verification_);
  verificationHolder_->parentWidget()->setVisible(verification_ != nullptr);
}

}  // namespace orv
