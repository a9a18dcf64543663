// A decision started from the keyboard or the mouse decides one approval, whatever key comes next: the
// tray panel and the advanced screen's approvals section, drawn offscreen over three pending approvals
// while the loopback broker double holds each decision's answer, so the row stays busy. Every focus
// change is recorded: the keyboard goes from the pressed button to the container, never to another
// row's button or a footer button. The rows read to assistive technology as groups named by what they
// show, their buttons as before.
#include "app/screens/advanced/AdvancedScreen.h"
#include "app/screens/tray/ORVMenuBarPanel.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Three requests that differ in every part a row shows.
std::vector<ApprovalSummary> threePending() {
  std::vector<ApprovalSummary> made{test::approval("ap0", "high", "github.issue.create", "github"),
                                    test::approval("ap1", "mEdIuM", "telegram.message.post", "telegram"),
                                    test::approval("ap2", "low", "slack.message.post", "slack")};
  made[1].agentId = "claude";
  made[2].agentId = "cursor";
  return made;
}

// What the test presses, in order.
enum class Step {
  space,
  returnKey,
  // On the named button of the case's row.
  click,
  // Lets the views draw what the model now holds: the busy row's buttons disabled.
  settle,
};

struct Case {
  const char* name;
  const char* id;
  // "approve" or "deny": the button the keyboard starts on, or the one clicked.
  const char* decision;
  // The keyboard starts on that button; otherwise on the container, as the surface opens.
  bool keyboardOnButton;
  std::vector<Step> steps;
};

const Case cases[] = {
    {"Space twice at once on the first row's Approve", "ap0", "approve", true, {Step::space, Step::space}},
    {"a keyboard Deny, then Space", "ap0", "deny", true, {Step::space, Step::settle, Step::space}},
    {"a click on the middle row's Deny, then Space", "ap1", "deny", false, {Step::click, Step::settle, Step::space}},
    {"the last row's Approve, then Space", "ap2", "approve", true, {Step::space, Step::settle, Step::space}},
    // Return is no button's key here, and the container decides nothing.
    {"Return on Approve, then Space, then Return and Space again",
     "ap1",
     "approve",
     true,
     {Step::returnKey, Step::settle, Step::space, Step::settle, Step::returnKey, Step::space, Step::settle,
      Step::space}},
};

// One of the two places that list the approvals, as the test drives it.
struct Surface {
  const char* name;
  // The container's accessible name.
  QString containerName;
  QString rowPrefix;
  QString approveName;
  QString denyName;
  // Buttons that must never take the keyboard from a decision; the rows' other buttons come on top.
  std::vector<QString> alsoForbidden;
  // Each row's accessible name, by id.
  std::function<QString(const std::string& id)> rowName;
  QString approveHelp;
  QString denyHelp;
};

const Surface panelSurface{
    "tray panel",
    u"Orvane is on"_s,
    u"orv-menubar-approval-"_s,
    u"orv-menubar-approve"_s,
    u"orv-menubar-deny"_s,
    {u"orv-menubar-revoke-all"_s, u"orv-menubar-open"_s},
    [](const std::string& id) {
      if (id == "ap0") return u"github.issue.create, codex, High"_s;
      if (id == "ap1") return u"telegram.message.post, claude, Medium"_s;
      return u"slack.message.post, cursor, Low"_s;
    },
    u"Approve this request once"_s,
    u"Deny this request"_s,
};

const Surface sectionSurface{
    "approvals section",
    u"Pending approvals"_s,
    u"orv-approval-row-"_s,
    u"orv-approval-approve"_s,
    u"orv-approval-deny"_s,
    {u"orv-approvals-test"_s},
    [](const std::string& id) {
      if (id == "ap0") return u"github.issue.create, codex \u00b7 high \u00b7 github"_s;
      if (id == "ap1") return u"telegram.message.post, claude \u00b7 mEdIuM \u00b7 telegram"_s;
      return u"slack.message.post, cursor \u00b7 low \u00b7 slack"_s;
    },
    u"Allow this action once"_s,
    u"Reject this action"_s,
};

std::string route(const std::string& id, const std::string& decision) {
  return "POST /v1/approvals/" + id + "/" + decision;
}

class KeyboardHandOff : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    // Every refresh finds the service running.
    for (int run = 0; run < 64; ++run) scriptRun(serviceStatus("ready", "listening"));
    broker.answerApprovals(threePending());
    for (const ApprovalSummary& approval : threePending()) {
      for (const char* decision : {"approve", "deny"}) {
        broker.answer(route(approval.id, decision), 200, R"({"ok":true})");
        broker.holdBack(route(approval.id, decision));
      }
    }
  }

  void TearDown() override {
    releaseDecisions();
    EXPECT_TRUE(test::waitUntil([&] { return test::modelIdle(model()); }));
    panel_.reset();
    screen_.reset();
  }

  void releaseDecisions() {
    for (const ApprovalSummary& approval : threePending()) {
      for (const char* decision : {"approve", "deny"}) broker.release(route(approval.id, decision));
    }
  }

  size_t decisionsSent() const {
    size_t sent = 0;
    for (const ApprovalSummary& approval : threePending()) {
      for (const char* decision : {"approve", "deny"}) sent += broker.count(route(approval.id, decision));
    }
    return sent;
  }

  // The surface opened over the three approvals; answers the container that holds the keyboard between
  // decisions.
  QWidget* open(const Surface& surface) {
    if (&surface == &panelSurface) {
      panel_ = std::make_unique<ORVMenuBarPanel>(model());
      panel_->setScreenArea([](const QPoint&) { return QRect(0, 2, 800, 558); });
      panel_->toggleAt(QPoint(760, 599));
      EXPECT_TRUE(test::waitThenSettle([&] { return test::modelIdle(model()); }));
      return panel_.get();
    }
    test::writable(model().approvals) = threePending();
    screen_ = std::make_unique<AdvancedScreen>(model());
    screen_->resize(980, 1700);
    screen_->show();
    screen_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    test::settle();
    return screen_->findChild<QWidget*>(u"orv-approvals-section"_s);
  }

  QWidget* window() const { return panel_ ? static_cast<QWidget*>(panel_.get()) : screen_.get(); }

  std::unique_ptr<ORVMenuBarPanel> panel_;
  std::unique_ptr<AdvancedScreen> screen_;
};

QString describe(const QWidget* widget) {
  if (!widget) return u"nothing"_s;
  QString text =
      widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
  for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
    if (up->objectName().contains(u"approval"_s) && up->objectName().contains(u"-ap"_s)) {
      return text + u" in "_s + up->objectName();
    }
  }
  return text;
}

TEST_F(KeyboardHandOff, OneDecisionPerPressAndTheKeyboardNeverReachesAnotherRowsButton) {
  for (const Surface* surface : {&panelSurface, &sectionSurface}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(surface->name) + ": " + c.name);
      QWidget* container = open(*surface);
      ASSERT_NE(container, nullptr);
      QWidget* shown = window();
      const auto row = [&](const std::string& id) {
        return shown->findChild<QWidget*>(surface->rowPrefix + QString::fromStdString(id));
      };
      QWidget* decided = row(c.id);
      ASSERT_NE(decided, nullptr);
      auto* pressed = decided->findChild<QAbstractButton*>(std::string(c.decision) == "approve" ? surface->approveName
                                                                                                : surface->denyName);
      ASSERT_NE(pressed, nullptr);

      QAccessibleInterface* group = QAccessible::queryAccessibleInterface(container);
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->role(), QAccessible::Grouping);
      EXPECT_EQ(group->text(QAccessible::Name).toStdString(), surface->containerName.toStdString());
      // Each row is a group named by what it shows; its buttons keep their names and descriptions.
      for (const char* id : {"ap0", "ap1", "ap2"}) {
        QAccessibleInterface* rowGroup = QAccessible::queryAccessibleInterface(row(id));
        ASSERT_NE(rowGroup, nullptr) << id;
        EXPECT_EQ(rowGroup->role(), QAccessible::Grouping) << id;
        EXPECT_EQ(rowGroup->text(QAccessible::Name).toStdString(), surface->rowName(id).toStdString()) << id;
        for (const auto& [name, label, help] : {std::tuple(surface->approveName, u"Approve"_s, surface->approveHelp),
                                                std::tuple(surface->denyName, u"Deny"_s, surface->denyHelp)}) {
          QAccessibleInterface* button = QAccessible::queryAccessibleInterface(row(id)->findChild<QWidget*>(name));
          ASSERT_NE(button, nullptr) << id;
          EXPECT_EQ(button->text(QAccessible::Name).toStdString(), label.toStdString()) << id;
          EXPECT_EQ(button->text(QAccessible::Description).toStdString(), help.toStdString()) << id;
        }
      }

      // Requests of the earlier cases stay recorded.
      const std::string expected = route(c.id, c.decision);
      const size_t sentBefore = decisionsSent();
      const size_t expectedBefore = broker.count(expected);
      if (c.keyboardOnButton) pressed->setFocus(Qt::TabFocusReason);
      std::vector<QPointer<QWidget>> focused;
      QObject recorder;
      QObject::connect(qApp, &QApplication::focusChanged, &recorder,
                       [&](QWidget*, QWidget* now) { focused.emplace_back(now); });
      for (const Step step : c.steps) {
        switch (step) {
          case Step::space: QTest::keyClick(shown->windowHandle(), Qt::Key_Space); break;
          case Step::returnKey: QTest::keyClick(shown->windowHandle(), Qt::Key_Return); break;
          case Step::click: QTest::mouseClick(pressed, Qt::LeftButton); break;
          case Step::settle: test::settle(); break;
        }
      }
      test::settle();

      // Exactly the one decision started and reached the broker, where it waits.
      EXPECT_TRUE(test::waitUntil([&] { return broker.count(expected) == expectedBefore + 1; }));
      test::settle();
      EXPECT_EQ(model().runningActions(), std::set<std::string>{std::string(c.decision) + ":" + c.id});
      // The keyboard went from the decided row's button to the container and nowhere else.
      EXPECT_EQ(QApplication::focusWidget(), container) << describe(QApplication::focusWidget()).toStdString();
      for (const QPointer<QWidget>& now : focused) {
        if (!now) continue;
        EXPECT_TRUE(now == container || decided->isAncestorOf(now)) << describe(now).toStdString();
        for (const QString& name : surface->alsoForbidden) {
          EXPECT_NE(now->objectName().toStdString(), name.toStdString());
        }
      }

      // Tab from the panel reaches its first enabled control, as on opening: the first row's Approve, or
      // the next row's while the first one's decision runs.
      if (surface == &panelSurface) {
        QTest::keyClick(shown->windowHandle(), Qt::Key_Tab);
        QWidget* first = row(std::string(c.id) == "ap0" ? "ap1" : "ap0")->findChild<QWidget*>(surface->approveName);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget()).toStdString();
      }

      releaseDecisions();
      ASSERT_TRUE(test::waitThenSettle([&] { return test::modelIdle(model()); }));
      EXPECT_EQ(decisionsSent() - sentBefore, 1u);
      EXPECT_EQ(broker.count(expected) - expectedBefore, 1u);
      for (const ApprovalSummary& approval : threePending()) {
        for (const char* decision : {"approve", "deny"}) broker.holdBack(route(approval.id, decision));
      }
      panel_.reset();
      screen_.reset();
    }
  }
}

}  // namespace
}  // namespace orv
