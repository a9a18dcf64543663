// The agent-app setup card: the rows' values as functions of their own state, then the card drawn
// offscreen over a broker double whose agent connect route answers, fails or is held back, with a
// launcher that accepts the handoff check.
#include "app/agents/AgentClientDescriptor.h"
#include "app/agents/AgentClientSetupWriter.h"
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/ShrinkingText.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolLabel.h"
#include "app/screens/agentkeys/AgentAppSetupCard.h"
#include "app/screens/agentkeys/AgentAppSetupCardState.h"
#include "app/screens/agentkeys/AgentAppSetupRow.h"
#include "app/screens/agentkeys/AgentAppSetupRowState.h"
#include "app/screens/agentkeys/AgentAppSnippetPopover.h"
#include "app/screens/common/AgentHandoffVerificationReceipt.h"
#include "tests/app/screens/agentkeys/HandoffOnBroker.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ManualClock.h"
#include "tests/support/Waiting.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Walks the descriptor table for the client with this id, so tests pick clients by their table
// ids; an unknown id throws out_of_range, and the test fails at once rather than using a default
// client.
const AgentClientDescriptor& agentClient(const std::string& id) {
  for (const AgentClientDescriptor& client : AgentClientDescriptor::all()) {
    if (client.id == id) return client;
  }
  throw std::out_of_range(id);
}

// The message follows isError alone. A verification report is attached only when steps are given,
// one pass flag per step, for the profile "cursor-tolve-orv"; an empty vector gives a report with
// no steps, and nullopt gives no report at all.
AgentClientSetupResult setupResult(bool isError, std::optional<std::vector<bool>> steps,
                                   std::optional<std::string> action = std::nullopt) {
  AgentClientSetupResult result{.message = isError ? "Broker unreachable" : "Caller-bound profile created and verified",
                                .isError = isError,
                                .action = std::move(action)};
  if (steps) result.verification = test::handoffReport("cursor-tolve-orv", *steps);
  return result;
}

// The table's rule: working always shows "Checking", but the icon and tint still follow any
// earlier result. An error shows "Failed" even if its report passed. Without an error, a report
// whose steps all passed (an empty one too) shows "Verified", while a failing step or no report
// shows "Review". The area is receipt when there is a report, message when there is a result
// without one, and nothing without a result.
TEST(AgentAppSetupRowValues, TheButtonAndTheResultFollowTheRowsState) {
  const struct {
    const char* name;
    std::optional<AgentClientSetupResult> result;
    bool isWorking;
    std::string title;
    std::string icon;
    QColor tint;
    QColor iconTint;
    AgentAppResultArea area;
  } cases[] = {
      {"no result", std::nullopt, false, "Set up", "wand.and.stars", BrandPalette::accent, BrandPalette::pewterLight,
       AgentAppResultArea::nothing},
      {"working", std::nullopt, true, "Checking", "wand.and.stars", BrandPalette::accent, BrandPalette::pewterLight,
       AgentAppResultArea::nothing},
      {"working over an error", setupResult(true, std::nullopt), true, "Checking", "exclamationmark.triangle",
       BrandPalette::danger, BrandPalette::danger, AgentAppResultArea::message},
      {"an error with a report", setupResult(true, std::vector{true, false}), false, "Failed",
       "exclamationmark.triangle", BrandPalette::danger, BrandPalette::danger, AgentAppResultArea::receipt},
      {"an error whose report passed", setupResult(true, std::vector{true, true}), false, "Failed",
       "exclamationmark.triangle", BrandPalette::danger, BrandPalette::danger, AgentAppResultArea::receipt},
      {"an error without a report", setupResult(true, std::nullopt), false, "Failed", "exclamationmark.triangle",
       BrandPalette::danger, BrandPalette::danger, AgentAppResultArea::message},
      {"verified", setupResult(false, std::vector{true, true}), false, "Verified", "checkmark.circle.fill",
       BrandPalette::success, BrandPalette::success, AgentAppResultArea::receipt},
      {"a report without steps", setupResult(false, std::vector<bool>{}), false, "Verified", "checkmark.circle.fill",
       BrandPalette::success, BrandPalette::success, AgentAppResultArea::receipt},
      {"a failing report without error", setupResult(false, std::vector{false}), false, "Review",
       "exclamationmark.triangle.fill", BrandPalette::amber, BrandPalette::amber, AgentAppResultArea::receipt},
      {"no report without error", setupResult(false, std::nullopt), false, "Review", "exclamationmark.triangle.fill",
       BrandPalette::amber, BrandPalette::amber, AgentAppResultArea::message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AgentAppSetupRowState state =
        AgentAppSetupRowState::make({.client = agentClient("cursor"), .result = c.result, .isWorking = c.isWorking});
    EXPECT_EQ(state.buttonTitle, c.title);
    EXPECT_EQ(state.buttonIcon, c.icon);
    EXPECT_EQ(state.buttonTint, c.tint);
    EXPECT_EQ(state.iconTint, c.iconTint);
    EXPECT_EQ(state.resultArea, c.area);
    // The button is disabled exactly while the row works, and in flight exactly then.
    EXPECT_EQ(state.setupButton().enabled, !c.isWorking);
    EXPECT_EQ(state.setupButton().inFlight, c.isWorking);
    // Only the message area fills the message fields, so they are checked only for those cases.
    if (c.area == AgentAppResultArea::message) {
      EXPECT_EQ(state.message, c.result->message);
      EXPECT_EQ(state.messageSymbol, c.result->isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
      EXPECT_EQ(state.messageTint, c.result->isError ? BrandPalette::danger : BrandPalette::success);
    }
    // A report is kept exactly when the receipt area is chosen.
    EXPECT_EQ(state.report.has_value(), c.area == AgentAppResultArea::receipt);
  }
  // The broker's words, as one line nothing reorders.
  AgentClientSetupResult refused = setupResult(true, std::nullopt);
  // The expected text shows the bidi override, the line separator and the markup tail all gone
  // from the shown line.
  refused.message = "Broker \u202Eunreachable\u2028<html>";
  EXPECT_EQ(AgentAppSetupRowState::make({.client = agentClient("cursor"), .result = refused}).message,
            "Broker unreachable");
}

// The action is quoted in parentheses, and "ok" is used when there is none (first case). The
// verified ending comes only without an error and with a report that passed, an empty one
// included. An error, or no report, ends with the review clause, while the action is still quoted.
TEST(AgentAppSetupRowValues, TheSuccessSentenceQuotesTheActionAndTheVerdict) {
  const struct {
    AgentClientSetupResult result;
    std::string sentence;
  } cases[] = {
      {setupResult(false, std::vector{true, true}), "Wrote ORV config for Cursor (ok) and verified the handoff"},
      {setupResult(false, std::vector<bool>{}, "written"),
       "Wrote ORV config for Cursor (written) and verified the handoff"},
      {setupResult(true, std::vector{true, false}, "merged"),
       "Wrote ORV config for Cursor (merged); review the handoff receipt"},
      {setupResult(false, std::nullopt, "merged"), "Wrote ORV config for Cursor (merged); review the handoff receipt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AgentAppSetupRowState::successSentence(agentClient("cursor"), c.result), c.sentence);
  }
}

// JetBrains is the one client checked as manual. Every other client must carry a relative path,
// shown under the home folder, for example "~/.cursor/mcp.json" for Cursor.
TEST(AgentAppSetupRowValues, OnlyTheManualClientShowsItsSnippetInsteadOfASetup) {
  for (const AgentClientDescriptor& client : AgentClientDescriptor::all()) {
    SCOPED_TRACE(client.id);
    const AgentAppSetupRowState state = AgentAppSetupRowState::make({.client = client});
    EXPECT_EQ(state.label, client.label);
    EXPECT_EQ(state.systemImage, client.systemImage);
    if (client.id == "jetbrains") {
      EXPECT_FALSE(state.hasSetupButton);
      EXPECT_EQ(state.subtitle, "paste-in (manual)");
      EXPECT_EQ(state.buttonHelp, "Show the JSON snippet to paste in JetBrains AI Assistant's settings");
    } else {
      EXPECT_TRUE(state.hasSetupButton);
      ASSERT_TRUE(client.relPath.has_value());
      EXPECT_EQ(state.subtitle, "~/" + *client.relPath);
      EXPECT_EQ(state.buttonHelp,
                "Write ORV MCP config into " + client.label + ", then verify the local wrapper and broker");
    }
  }
}

// All four combinations are covered, and only both true hides the warning.
TEST(AgentAppSetupCardValues, TheWarningShowsUntilTheHandoffIsReadyAndVerified) {
  const struct {
    bool baseReady;
    bool verified;
    bool warning;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(AgentAppSetupCardState::make({.baseReady = c.baseReady, .verified = c.verified}).showsWarning, c.warning)
        << c.baseReady << c.verified;
  }
}

// --- Drawn over the broker double

class AgentAppSetupCardOnBroker : public test::HandoffOnBroker {
 protected:
  // Holding the broker ready and queueing the status answers before any card exists gives every
  // refresh a scripted reply.
  void SetUp() override {
    HandoffOnBroker::SetUp();
    holdBrokerReady();
    // A refresh follows every setup that the broker answered.
    for (int run = 0; run < 8; ++run) scriptRun(serviceStatus("ready", "listening"));
  }

  // Dropping the card here destroys it while the model it was built over still exists.
  void TearDown() override { card.reset(); }

  // The card starts at 600 px high only so it can lay out, and fit() then sets its real height.
  AgentAppSetupCard& showCard(int width = 900) {
    card = std::make_unique<AgentAppSetupCard>(model(), clock);
    // As the screens that hold it draw it.
    card->setPalette(brandPalette());
    card->resize(width, 600);
    card->show();
    test::settle();
    fit();
    return *card;
  }

  // The card at its width and the height its content asks for.
  void fit() {
    const int width = card->width();
    // heightForWidth is used when the card offers it; otherwise the size hint's height applies.
    card->resize(width, card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height());
    test::settle();
  }

  // Rows are found by "orv-agent-app-row-" plus the client id, and a missing row gives null.
  AgentAppSetupRow* row(const std::string& id) const {
    return card->findChild<AgentAppSetupRow*>(u"orv-agent-app-row-"_s + QString::fromStdString(id));
  }
  // Null on the manual row, which has no setup button, so buttonTitle must not be called on it.
  static LabelButton* setupButton(AgentAppSetupRow* row) {
    return row->findChild<LabelButton*>(u"orv-agent-app-setup"_s);
  }
  static ShrinkingText* subtitle(AgentAppSetupRow* row) {
    return row->findChild<ShrinkingText*>(u"orv-agent-app-subtitle"_s);
  }
  static QString buttonTitle(AgentAppSetupRow* row) { return setupButton(row)->label()->text(); }
  // receipt and message return null when the row shows the other area, and the tests rely on that
  // to tell the two apart.
  static AgentHandoffVerificationReceipt* receipt(AgentAppSetupRow* row) {
    return row->findChild<AgentHandoffVerificationReceipt*>();
  }
  static QLabel* message(AgentAppSetupRow* row) { return row->findChild<QLabel*>(u"orv-agent-app-message-text"_s); }
  bool warningShown() const {
    // isVisibleTo the card tells whether the warning is hidden within the card itself.
    return card->findChild<QWidget*>(u"orv-agent-app-setup-warning"_s)->isVisibleTo(card.get());
  }

  // route("cursor") gives "POST /v1/agents/cursor/connect", the key the broker double counts,
  // answers and holds back by.
  static std::string route(const std::string& id) { return "POST /v1/agents/" + id + "/connect"; }
  // The broker accepts and reports a merged file. configPath decides whether the later check finds
  // that file: the failure test points it into a missing folder.
  void answerWritten(const std::string& id, const std::filesystem::path& configPath) {
    broker.answer(route(id), 200,
                  JSON{{"action", "merged"},
                       {"configPath", configPath.string()},
                       {"profile", "hermes-tolve-orv"},
                       {"brokerAccepted", true}}
                      .dump());
  }

  // The manual clock moves only when a test advances it, so the copy flash's timing is exact.
  test::ManualClock clock;
  std::unique_ptr<AgentAppSetupCard> card;
};

// A long configuration path first shrinks, down to three quarters of its size, and only then is cut with
// "…", its whole text then in its tool tip.
TEST_F(AgentAppSetupCardOnBroker, ALongPathShrinksToThreeQuartersBeforeItIsCut) {
  // A lone row rather than the card, so the path's room can be set by the row's width alone.
  AgentAppSetupRow shown(model(), agentClient("claude-desktop"), clock);
  shown.setPalette(brandPalette());
  shown.resize(900, shown.sizeHint().height());
  shown.show();
  test::settle();
  ShrinkingText* path = subtitle(&shown);
  const QString whole = u"~/Library/Application Support/Claude/claude_desktop_config.json"_s;
  ASSERT_EQ(path->text(), whole);
  ASSERT_DOUBLE_EQ(path->scale(), 1.0);
  // What the row keeps besides the path, so the path can be given a width of its own.
  const int besides = shown.width() - path->width();
  // The path's width at scale 1 in its own font; each share below is a fraction of it.
  const qreal natural = QFontMetricsF(path->font(), path).horizontalAdvance(whole);
  const struct {
    qreal share;
    bool shrunk, elided;
  } cases[] = {{1.05, false, false}, {0.85, true, false}, {0.5, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    shown.resize(besides + static_cast<int>(natural * c.share), shown.height());
    test::settle();
    EXPECT_EQ(path->scale() < 1.0, c.shrunk);
    EXPECT_GE(path->scale(), 0.75);
    EXPECT_EQ(path->isElided(), c.elided);
    if (c.elided) {
      EXPECT_DOUBLE_EQ(path->scale(), 0.75);
      EXPECT_TRUE(path->displayedText().endsWith(u"\u2026"_s)) << path->displayedText().toStdString();
      EXPECT_EQ(path->toolTip(), whole);
    } else {
      EXPECT_EQ(path->displayedText(), whole);
    }
  }
  test::saveScreenshot(shown, u"agent-app-setup-row-long-path-cut"_s);
}

TEST_F(AgentAppSetupCardOnBroker, TheCardListsEveryClientInTableOrderAndWarnsUntilTheHandoffIsVerified) {
  showCard();
  std::vector<std::string> ids;
  // Object names give the shown order, compared with the table's order below.
  for (const AgentAppSetupRow* shown : card->rows()) ids.push_back(shown->objectName().toStdString());
  std::vector<std::string> expected;
  for (const AgentClientDescriptor& client : AgentClientDescriptor::all()) {
    expected.push_back("orv-agent-app-row-" + client.id);
  }
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(subtitle(row("jetbrains"))->text(), u"paste-in (manual)"_s);
  EXPECT_EQ(setupButton(row("jetbrains")), nullptr);
  EXPECT_EQ(subtitle(row("cursor"))->text(), u"~/.cursor/mcp.json"_s);
  EXPECT_EQ(setupButton(row("cursor"))->toolTip(),
            u"Write ORV MCP config into Cursor, then verify the local wrapper and broker"_s);
  EXPECT_EQ(row("cursor")->findChild<LabelButton*>(u"orv-agent-app-snippet"_s), nullptr);
  EXPECT_TRUE(warningShown());
  test::saveScreenshot(*card, u"agent-app-setup-card"_s);

  // The base set up (a linked app and an active key) is not enough: the handoff must be verified too.
  listKeys({agentKey("mk_1", "hermes", "Hermes Agent")});
  refresh();
  test::settle();
  ASSERT_TRUE(model().agentHandoffBaseReady());
  EXPECT_TRUE(warningShown());
  EXPECT_TRUE(setupButton(row("cursor"))->isEnabled()) << "the warning holds nothing back";
  // Verifying the profile is what clears the warning; setups on the rows play no part here.
  test::runTask(model().verifyAgentHandoff("hermes-tolve-orv"));
  test::settle();
  ASSERT_TRUE(model().agentHandoffVerified());
  EXPECT_FALSE(warningShown());
}

TEST_F(AgentAppSetupCardOnBroker, ASetupRunsOnceAtATimePerRowAndRowsRunSideBySide) {
  const std::filesystem::path written = home / "mcp.json";
  test::writeFile(written, "{}");
  answerWritten("cursor", written);
  answerWritten("codex", written);
  // Both answers are held, so both rows are still working when they are inspected.
  broker.holdBack(route("cursor"));
  broker.holdBack(route("codex"));
  showCard();
  AgentAppSetupRow* cursor = row("cursor");
  AgentAppSetupRow* codex = row("codex");

  setupButton(cursor)->click();
  setupButton(codex)->click();
  // Both requests reaching the broker shows that the two rows ran at the same time.
  ASSERT_TRUE(waitFor([&] { return broker.count(route("cursor")) == 1 && broker.count(route("codex")) == 1; }));
  for (AgentAppSetupRow* working : {cursor, codex}) {
    EXPECT_TRUE(working->isWorking());
    EXPECT_EQ(buttonTitle(working), u"Checking"_s);
    EXPECT_FALSE(setupButton(working)->isEnabled());
    EXPECT_TRUE(setupButton(working)->inFlight()) << "the label gives way to the spinner";
  }
  // A press while working, by the button or by the row itself, starts nothing.
  setupButton(cursor)->click();
  // runSetup is called directly too, to show that the row itself refuses a second run, not only
  // the disabled button.
  cursor->runSetup();
  test::settle();

  broker.release(route("cursor"));
  broker.release(route("codex"));
  // idle() also waits for the refresh that follows each answered setup.
  ASSERT_TRUE(waitFor([&] { return !cursor->isWorking() && !codex->isWorking() && idle(); }));
  // Still one request each after the release: the presses made while working sent nothing.
  EXPECT_EQ(broker.count(route("cursor")), 1u);
  EXPECT_EQ(broker.count(route("codex")), 1u);
  EXPECT_EQ(buttonTitle(cursor), u"Verified"_s);
  EXPECT_EQ(setupButton(cursor)->tintColor(), BrandPalette::success);
  EXPECT_TRUE(setupButton(cursor)->isEnabled());
  ASSERT_NE(receipt(cursor), nullptr);
  EXPECT_TRUE(receipt(cursor)->state().allPassed);
  EXPECT_EQ(message(cursor), nullptr);
  EXPECT_EQ(row("cursor")->findChild<SymbolImage*>()->tint(), BrandPalette::success);
  // Each row wrote its own sentence; the last to finish holds the line.
  const QString status = QString::fromStdString(model().statusMessage());
  // Which row finishes last is not fixed, so either row's sentence is accepted.
  EXPECT_TRUE(status == u"Wrote ORV config for Cursor (merged) and verified the handoff"_s ||
              status == u"Wrote ORV config for Codex CLI (merged) and verified the handoff"_s)
      << status.toStdString();
  fit();
  test::saveScreenshot(*cursor, u"agent-app-setup-row-verified"_s);
}

TEST_F(AgentAppSetupCardOnBroker, AFailedSetupShowsTheModelsWordsOrTheFailingReceipt) {
  showCard();
  AgentAppSetupRow* cursor = row("cursor");

  // The broker refuses: the model's friendly text, in the danger colour, and the status line as the model set it.
  broker.answer(route("cursor"), 500, R"({"error":"connect refused"})");
  setupButton(cursor)->click();
  ASSERT_TRUE(waitFor([&] { return !cursor->isWorking(); }));
  ASSERT_TRUE(cursor->result().has_value());
  EXPECT_TRUE(cursor->result()->isError);
  EXPECT_EQ(buttonTitle(cursor), u"Failed"_s);
  EXPECT_EQ(setupButton(cursor)->label()->symbol(), u"exclamationmark.triangle"_s);
  EXPECT_EQ(setupButton(cursor)->tintColor(), BrandPalette::danger);
  EXPECT_TRUE(setupButton(cursor)->isEnabled());
  ASSERT_NE(message(cursor), nullptr);
  EXPECT_EQ(message(cursor)->text().toStdString(), model().statusMessage());
  EXPECT_EQ(model().lastActionError(), model().statusMessage());
  EXPECT_EQ(receipt(cursor), nullptr);

  // The broker wrote a file the check cannot find: the receipt, with the file among its facts, and no message.
  answerWritten("cursor", home / "missing" / "mcp.json");
  setupButton(cursor)->click();
  ASSERT_TRUE(waitFor([&] { return !cursor->isWorking() && idle(); }));
  ASSERT_TRUE(cursor->result().has_value());
  EXPECT_TRUE(cursor->result()->isError);
  EXPECT_EQ(buttonTitle(cursor), u"Failed"_s);
  ASSERT_NE(receipt(cursor), nullptr);
  EXPECT_FALSE(receipt(cursor)->state().allPassed);
  const auto& facts = receipt(cursor)->state().facts;
  ASSERT_FALSE(facts.empty());
  EXPECT_EQ(facts.back().label, "Config");
  EXPECT_EQ(facts.back().value, (home / "missing" / "mcp.json").string());
  EXPECT_EQ(message(cursor), nullptr);
  // rfind at 0 tests for a prefix: the status must not begin with the success sentence.
  EXPECT_NE(model().statusMessage().rfind("Wrote ORV config", 0), 0u) << model().statusMessage();
  // Two presses, two requests: a finished row, failed or not, takes a new run.
  EXPECT_EQ(broker.count(route("cursor")), 2u);
  fit();
  test::saveScreenshot(*cursor, u"agent-app-setup-row-failed"_s);
}

// The card is destroyed while its request is held, and the answer then arrives with no row to
// receive it.
TEST_F(AgentAppSetupCardOnBroker, ARowThatWentIsLeftAloneWhenItsAnswerComes) {
  answerWritten("cursor", home / "mcp.json");
  broker.holdBack(route("cursor"));
  showCard();
  setupButton(row("cursor"))->click();
  ASSERT_TRUE(waitFor([&] { return broker.count(route("cursor")) == 1; }));
  card.reset();

  broker.release(route("cursor"));
  // The model still finishes the setup's verification without the row.
  ASSERT_TRUE(waitFor([&] { return idle() && model().lastAgentHandoffVerification().has_value(); }));
  ASSERT_TRUE(waitFor([&] { return idle(); }));
  // No success sentence is posted, because only a live row writes it.
  EXPECT_NE(model().statusMessage().rfind("Wrote ORV config", 0), 0u) << model().statusMessage();
}

TEST_F(AgentAppSetupCardOnBroker, TheSnippetFollowsTheModelAndEachCopyClearsOnItsOwn) {
  listKeys({agentKey("mk_1", "hermes", "Hermes Agent")});
  refresh();
  showCard();
  const AgentClientDescriptor& jetbrains = agentClient("jetbrains");
  // Rendered again on each call from the model's current profile and broker, so it follows key
  // changes.
  auto rendered = [&] {
    return QString::fromStdString(AgentClientSetupWriter::renderSnippet(jetbrains, model().activeAgentHandoffProfile(),
                                                                        model().brokerURL().toString().toStdString(),
                                                                        fakes.identity, fakes.bundle, home.path()));
  };
  AgentAppSetupRow* manual = row("jetbrains");
  LabelButton* show = manual->findChild<LabelButton*>(u"orv-agent-app-snippet"_s);
  EXPECT_EQ(show->toolTip(), u"Show the JSON snippet to paste in JetBrains AI Assistant's settings"_s);
  show->click();
  test::settle();
  AgentAppSnippetPopover* popover = manual->snippetPopover();
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(manual->showSnippet());
  EXPECT_TRUE(popover->isVisible());
  auto copyButton = [&] { return popover->findChild<LabelButton*>(u"orv-agent-app-snippet-copy"_s); };
  auto text = [&] { return popover->findChild<QTextEdit*>(u"orv-agent-app-snippet-text"_s)->toPlainText(); };
  EXPECT_EQ(popover->findChild<QLabel*>(u"orv-agent-app-snippet-title"_s)->text(),
            u"JetBrains AI Assistant — paste-in snippet"_s);
  // The popover holds two notes under one object name.
  EXPECT_EQ(popover->findChildren<QWidget*>(u"orv-agent-app-snippet-note"_s).size(), 2);
  EXPECT_TRUE(text().contains(u"hermes-tolve-orv"_s));
  EXPECT_EQ(text(), rendered());
  EXPECT_EQ(copyButton()->label()->text(), u"Copy snippet"_s);
  test::saveScreenshot(*popover, u"agent-app-snippet-popover"_s);

  // Another active agent: the shown and the copied snippet follow.
  listKeys({agentKey("mk_2", "codex", "Codex Agent")});
  refresh();
  test::settle();
  EXPECT_TRUE(text().contains(u"codex-tolve-orv"_s));
  EXPECT_EQ(text(), rendered());
  copyButton()->click();
  test::settle();
  ASSERT_FALSE(fakes.clipboard->texts.isEmpty());
  EXPECT_EQ(fakes.clipboard->texts.last(), rendered());
  // The snippet is copied without the sensitive flag.
  EXPECT_FALSE(fakes.clipboard->sensitiveFlags.last());
  EXPECT_EQ(copyButton()->label()->text(), u"Copied ✓"_s);
  EXPECT_EQ(copyButton()->tintColor(), BrandPalette::success);

  // A second copy a second later does not put the first one's clearing off.
  clock.advance(1000ms);
  copyButton()->click();
  test::settle();
  clock.advance(999ms);
  EXPECT_EQ(copyButton()->label()->text(), u"Copied ✓"_s);
  clock.advance(1ms);
  EXPECT_EQ(copyButton()->label()->text(), u"Copy snippet"_s);
  EXPECT_EQ(copyButton()->tintColor(), BrandPalette::accent);
  // At t=3000 nothing flashes again, and both copies reached the clipboard.
  clock.advance(1000ms);
  EXPECT_EQ(copyButton()->label()->text(), u"Copy snippet"_s);
  EXPECT_EQ(fakes.clipboard->texts.size(), 2);

  // Closing the popover clears the row's flag; a clear still pending ends with it.
  copyButton()->click();
  popover->close();
  test::settle();
  EXPECT_FALSE(manual->showSnippet());
  EXPECT_EQ(manual->snippetPopover(), nullptr);
  // The clock runs past that pending clear's deadline after the popover is gone.
  clock.advance(2000ms);
}

}  // namespace
}  // namespace orv
