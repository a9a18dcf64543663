/*
 * One agent client's row. It builds the client line and a result slot once, then redraws from
 * `AgentAppSetupRowState` whenever its result or busy flag changes. `runSetup` marks the row busy,
 * clears the old result, renders, and starts `awaitSetup`, a coroutine that reaches the row only
 * through a QPointer. When the model's connection finishes, `finishSetup` stores the result,
 * clears the busy flag and renders again. Clients that are not written automatically get a snippet
 * button that opens an `AgentAppSnippetPopover`, one at a time.
 */
#include "app/screens/agentkeys/AgentAppSetupRow.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/RowFrame.h"
#include "app/design/ShrinkingText.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/design/TintedIconTile.h"
#include "app/model/HandoffFace.h"
#include "app/screens/agentkeys/AgentAppSnippetPopover.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "app/screens/common/HandoffButtonSlot.h"
#include "app/screens/common/Slot.h"
#include "app/screens/common/SymbolText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace orv {

namespace Text = AgentAppSetupRowText;

AgentAppSetupRow::AgentAppSetupRow(HandoffFace& model, AgentClientDescriptor client, Clock& clock, QWidget* parent)
    : QWidget(parent), model_(model), client_(std::move(client)), clock_(clock) {
  // The object name carries the client id, so each row in the grid can be told apart by name.
  setObjectName(QStringLiteral("orv-agent-app-row-") + qtext(client_.id));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(clientLine());
  resultSlot_ = new Slot(QStringLiteral("orv-agent-app-result"));
  column->addWidget(resultSlot_);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(new RowFrame(content));
  // The first render fills the labels, tints, button and an empty result slot from a state with no
  // result and no run.
  render();
}

// The popup is a window of its own: it goes before the row's members do.
AgentAppSetupRow::~AgentAppSetupRow() { delete popover_.data(); }

QWidget* AgentAppSetupRow::clientLine() {
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  icon_ = new SymbolImage(qtext(client_.systemImage), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::callout),
                                                       .tint = BrandPalette::pewterLight});
  auto* tile =
      new TintedIconTile(icon_, {.size = 30, .cornerRadius = 7, .tint = BrandPalette::inkField, .fillOpacity = 1.0});
  tile->setObjectName(QStringLiteral("orv-agent-app-icon"));
  row->addWidget(tile, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  // One line: a long name is cut with "…" rather than widening the row.
  label_ = new ShrinkingText(QString(), textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary, {});
  label_->setObjectName(QStringLiteral("orv-agent-app-label"));
  // The path shrinks before it is cut; cut, it shows whole in its tool tip.
  subtitle_ = new ShrinkingText(QString(), textFont(TextStyle::caption2), BrandPalette::textTertiary,
                                {.maximumLines = 1, .minimumScale = 0.75});
  subtitle_->setObjectName(QStringLiteral("orv-agent-app-subtitle"));
  texts->addWidget(label_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  row->addSpacing(4);

  // Exactly one of `setup_` and `snippet_` is made and the other stays null; `apply` checks which
  // one exists before using it.
  if (client_.autoWrite) {
    setup_ = new HandoffButtonSlot({.size = ControlSize::small, .name = QStringLiteral("orv-agent-app-setup")});
    // Presses go through `runSetup`, which ignores them while a run is busy.
    connect(setup_, &HandoffButtonSlot::pressed, this, [this] { runSetup(); });
    row->addWidget(setup_, 0, Qt::AlignVCenter);
  } else {
    snippet_ = new LabelButton(qtext(Text::showSnippet),
                               {.systemImage = qtext(Text::showSnippetSymbol), .size = ControlSize::small});
    snippet_->setObjectName(QStringLiteral("orv-agent-app-snippet"));
    connect(snippet_, &QPushButton::clicked, this, &AgentAppSetupRow::openSnippet);
    row->addWidget(snippet_, 0, Qt::AlignVCenter);
  }
  return line;
}

AgentAppSetupRowState AgentAppSetupRow::makeState() const {
  return AgentAppSetupRowState::make({.client = client_, .result = result_, .isWorking = isWorking_});
}

void AgentAppSetupRow::apply(const AgentAppSetupRowState& state) {
  using State = AgentAppSetupRowState;
  if (changed(&State::iconTint)) icon_->setTint(state.iconTint);
  if (changed(&State::label)) label_->setText(qtext(state.label));
  if (changed(&State::subtitle)) subtitle_->setText(qtext(state.subtitle));
  // The setup button is presented on every apply, not only when one of its fields changed.
  if (setup_) setup_->present(state.setupButton());
  if (snippet_ && changed(&State::buttonHelp)) {
    snippet_->setToolTip(qtext(state.buttonHelp));
    snippet_->setAccessibleDescription(qtext(state.buttonHelp));
  }
  // `resultID` is checked too, so a new run that yields the same kind of area, such as a receipt
  // again, still replaces the old widget.
  if (changed(&State::resultArea) || changed(&State::resultID)) resultSlot_->replace(resultArea(state));
}

QWidget* AgentAppSetupRow::resultArea(const AgentAppSetupRowState& state) {
  switch (state.resultArea) {
    case AgentAppResultArea::nothing: return nullptr;
    // `make` sets `report` together with the receipt area, so the dereference has a value here.
    case AgentAppResultArea::receipt: return new AgentHandoffVerificationReceipt(model_, *state.report, true);
    case AgentAppResultArea::message:
      return symbolText(qtext(state.message), qtext(state.messageSymbol), state.messageTint,
                        textFont(TextStyle::caption2), true, QStringLiteral("orv-agent-app-message"));
  }
  // This is reached only for a value outside the three cases; it leaves the slot empty.
  return nullptr;
}

void AgentAppSetupRow::runSetup() {
  // A second press while a run is in flight does nothing, so at most one connection runs per row.
  if (isWorking_) return;
  isWorking_ = true;
  // With the old result cleared, the render drops the old receipt or message, and the button takes
  // the plain set-up look titled "Checking".
  result_.reset();
  render();
  // The returned task is not awaited here. The coroutine runs on and reports back through the
  // QPointer.
  awaitSetup(this, model_, client_);
}

// The row may go while the model works: the answer is then nobody's, and nothing is written.
QCoro::Task<void> AgentAppSetupRow::awaitSetup(QPointer<AgentAppSetupRow> row, HandoffFace& model,
                                               AgentClientDescriptor client) {
  std::optional<AgentClientSetupResult> result;
  try {
    // The client is moved into the call from the coroutine's own copy, so the call does not depend
    // on the row still being alive.
    QCoro::Task<AgentClientSetupResult> connection = model.connectAgentApp(std::move(client));
    result = co_await std::move(connection);
  } catch (const std::exception& error) {
    // The model reports its failures in the result; this keeps the row from staying busy.
    result = AgentClientSetupResult{.message = error.what(), .isError = true};
  }
  // The QPointer is null once the row has been destroyed during the wait; the result is then
  // dropped untouched.
  if (!row) co_return;
  // `result` always holds a value here, either the awaited one or the one built in the catch.
  row->finishSetup(std::move(*result));
}

void AgentAppSetupRow::finishSetup(AgentClientSetupResult result) {
  // A failed setup has already been reported on the status line by the model.
  if (!result.isError) model_.showStatusMessage(AgentAppSetupRowState::successSentence(client_, result));
  result_ = std::move(result);
  // The busy flag is cleared in the same step as the result is stored, so a single render shows
  // the result's button look instead of "Checking".
  isWorking_ = false;
  render();
}

void AgentAppSetupRow::openSnippet() {
  // While the popup object still exists, another click is ignored. The QPointer goes null once the
  // popup is deleted, and the next click then opens a new one.
  if (popover_) return;
  popover_ = new AgentAppSnippetPopover(model_, client_, clock_, this);
  popover_->adjustSize();
  // The popup is its own window, so it is placed in global coordinates, 4 pixels below the snippet
  // button's bottom-left corner.
  popover_->move(snippet_->mapToGlobal(QPoint(0, snippet_->height() + 4)));
  popover_->show();
}

}  // namespace orv
