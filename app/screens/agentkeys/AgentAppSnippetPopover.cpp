/*
 * Shows a popup with a client's notes, the snippet the model renders for that client, and a copy
 * button whose label flips to a confirmation and back. Each render rebuilds an
 * AgentAppSnippetPopoverState from the model, the client and `copied_`, and apply pushes only the
 * changed parts into the widgets. A copy writes the model's current snippet, sets `copied_`, and
 * starts a detached coroutine that resets it after `copiedDuration`. That coroutine holds a shared
 * Cancellation and a QPointer, so it does nothing once the popover is gone.
 */
#include "app/screens/agentkeys/AgentAppSnippetPopover.h"

#include "app/design/BrandPalette.h"
#include "app/design/InsetPanel.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/Cancellation.h"
#include "app/model/Clock.h"
#include "app/model/HandoffFace.h"
#include "app/screens/common/HandoffButtonSlot.h"
#include "app/screens/common/SymbolText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orv {

namespace {

// Fixed popup width; apply derives the snippet's wrap width from it.
constexpr int kWidth = 380;
constexpr int kInset = 16;
// Margin of the inset around the text box, subtracted on both sides in apply's width: 380 - 2·16 -
// 2·8 = 332 pixels.
constexpr int kBoxMargin = 8;
// The snippet scrolls past this height.
constexpr int kMaxSnippetHeight = 200;

}  // namespace

// Qt::Popup makes this a top-level popup window. `gone_` is shared so that each clearLater
// coroutine keeps its own reference to it after the popover is deleted.
AgentAppSnippetPopover::AgentAppSnippetPopover(HandoffFace& model, AgentClientDescriptor client, Clock& clock,
                                               QWidget* parent)
    : QWidget(parent, Qt::Popup),
      model_(model),
      client_(std::move(client)),
      clock_(clock),
      gone_(std::make_shared<Cancellation>()),
      copy_(new HandoffButtonSlot(
          {.style = LabelButtonStyle::borderedProminent, .name = QStringLiteral("orv-agent-app-snippet-copy")})) {
  connect(copy_, &HandoffButtonSlot::pressed, this, [this] { copy(); });
  setObjectName(QStringLiteral("orv-agent-app-snippet-popover"));
  // Closing the popup deletes it, which runs the destructor and cancels any pending clears.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_StyledBackground);
  setAutoFillBackground(true);
  // A window of its own, which takes no palette from the row.
  QPalette fill = brandPalette();
  fill.setColor(QPalette::Window, BrandPalette::inkPanel);
  setPalette(fill);
  // The width is fixed so that the wrap width computed in apply matches the real box.
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kInset, kInset, kInset, kInset);
  column->setSpacing(12);
  // Starts empty; the first apply fills it.
  title_ = styledLabel(QString(), textFont(TextStyle::headline), BrandPalette::textPrimary);
  title_->setObjectName(QStringLiteral("orv-agent-app-snippet-title"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  // Rebuilt wholesale by apply whenever the notes change.
  notes_ = new QVBoxLayout;
  notes_->setSpacing(12);
  column->addLayout(notes_);
  column->addWidget(snippetBox());
  column->addWidget(copy_, 0, Qt::AlignLeft);
  // Left to the end: apply writes to title_, notes_, text_ and copy_, so all of them must exist
  // before any render can run.
  followModel(model_, this);
}

// Any clearLater still sleeping sees the cancellation and returns without calling setCopied on the
// dead popover.
AgentAppSnippetPopover::~AgentAppSnippetPopover() { gone_->cancel(); }

QWidget* AgentAppSnippetPopover::snippetBox() {
  // Read-only but selectable, so the user can still select part of the snippet by mouse or
  // keyboard.
  text_ = new QTextEdit;
  text_->setObjectName(QStringLiteral("orv-agent-app-snippet-text"));
  text_->setReadOnly(true);
  text_->setAcceptRichText(false);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setLineWrapMode(QTextEdit::WidgetWidth);
  // Wraps inside long tokens with no spaces too, since the horizontal scroll bar is off.
  text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With no document margin, the document's height is the text's own height, which apply uses as
  // the box height.
  text_->document()->setDocumentMargin(0);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(textPixelSize(TextStyle::caption2));
  text_->setFont(mono);
  QPalette colors = text_->palette();
  // The transparent base and the unfilled viewport let the inset's field colour show through
  // behind the text.
  colors.setColor(QPalette::Base, Qt::transparent);
  colors.setColor(QPalette::Text, BrandPalette::textPrimary);
  text_->setPalette(colors);
  text_->viewport()->setAutoFillBackground(false);
  return orvInset(text_, kBoxMargin, BrandPalette::inkField, 1.0, 7);
}

AgentAppSnippetPopoverState AgentAppSnippetPopover::makeState() const {
  // The snippet is asked of the model on every render, so it follows profile or address changes
  // without a copy of its own.
  return AgentAppSnippetPopoverState::make(AgentAppSnippetPopoverInputs::read(model_, client_, copied_));
}

void AgentAppSnippetPopover::apply(const AgentAppSnippetPopoverState& state) {
  using State = AgentAppSnippetPopoverState;
  if (changed(&State::title)) title_->setText(qtext(state.title));
  if (changed(&State::notes)) {
    // Takes every item out of the layout and deletes both the note widget and its layout item
    // before the new notes go in.
    while (QLayoutItem* item = notes_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const std::string& note : state.notes) {
      notes_->addWidget(symbolText(qtext(note), qtext(AgentAppSnippetText::noteSymbol), BrandPalette::textSecondary,
                                   textFont(TextStyle::caption), true, QStringLiteral("orv-agent-app-snippet-note")));
    }
  }
  if (changed(&State::snippet)) {
    text_->setPlainText(qtext(state.snippet));
    // As tall as the text at the box's width, up to the limit; past it the box scrolls.
    const int width = kWidth - 2 * kInset - 2 * kBoxMargin;
    text_->document()->setTextWidth(width);
    const int natural = static_cast<int>(std::ceil(text_->document()->size().height()));
    // Past the limit the vertical scroll bar appears and takes width from the viewport.
    // Re-wrapping at the narrower width makes the lines break where they will actually show.
    if (natural > kMaxSnippetHeight) {
      text_->document()->setTextWidth(width - text_->verticalScrollBar()->sizeHint().width());
    }
    // For example, a natural height of 140 sets the box to 140, while 350 sets it to 200 and the
    // rest scrolls.
    text_->setFixedHeight(std::min(natural, kMaxSnippetHeight));
  }
  if (changed(&State::copy)) copy_->present(state.copy);
}

void AgentAppSnippetPopover::copy() {
  // Copies the model's snippet at the moment of the press, not the text shown in the box.
  model_.copyText(model_.agentClientSnippet(client_));
  setCopied(true);
  // Each press starts its own clear. If the user presses at 0 s and again at 1.5 s, the first
  // clear resets the label at 2 s.
  clearLater(this, clock_, gone_);
}

void AgentAppSnippetPopover::setCopied(bool copied) {
  // The flag must be set before render, because makeState reads `copied_`.
  copied_ = copied;
  render();
}

// Static and given only a QPointer, a Clock reference and its own shared_ptr, so the coroutine
// frame never holds a bare `this` that could dangle.
QCoro::Task<void> AgentAppSnippetPopover::clearLater(QPointer<AgentAppSnippetPopover> popover, Clock& clock,
                                                     std::shared_ptr<Cancellation> gone) {
  co_await clock.sleep(AgentAppSnippetPopoverState::copiedDuration, *gone);
  // Both checks are needed: the cancellation covers the destructor having run, and the QPointer
  // covers the widget having been deleted.
  if (gone->isCancelled() || !popover) co_return;
  popover->setCopied(false);
}

}  // namespace orv
