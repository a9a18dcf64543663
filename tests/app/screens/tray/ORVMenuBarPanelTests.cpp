// The tray panel drawn offscreen against the model and a loopback broker double: where it lies on a
// shaped screen while its rows arrive and change, where the keyboard is when it opens and after it
// closes, and how its revoke-all question reads to assistive technology.
#include "app/screens/tray/ORVMenuBarPanel.h"
#include "support/JSON.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/ModelWithBroker.h"
#include "tests/support/RecordBuilders.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

std::vector<ApprovalSummary> pending(size_t count) {
  std::vector<ApprovalSummary> made;
  for (size_t index = 0; index < count; ++index) made.push_back(test::approval("ap" + std::to_string(index)));
  return made;
}

std::string text(const QRect& rect) {
  return QString(u"%1,%2 %3x%4"_s).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// A screen's available geometry and where a tray icon on it anchors the panel: a bottom tray's icon lies
// below the available geometry, in the task bar, and a top tray's above it. (The offscreen platform keeps
// a pop-up 2 pixels from the screen's top and left edges, as if it had a frame; the areas leave that room.)
struct TrayScreen {
  const char* name;
  QRect area;
  QPoint anchor;
  bool bottomTray;
};

const TrayScreen bottomTray{"bottom tray", QRect(0, 2, 800, 558), QPoint(760, 599), true};
const TrayScreen topTray{"top tray", QRect(0, 28, 800, 572), QPoint(760, 27), false};
// Too short for the panel with a full list.
const TrayScreen shortBottomTray{"short screen, bottom tray", QRect(0, 24, 800, 360), QPoint(400, 399), true};
const TrayScreen shortTopTray{"short screen, top tray", QRect(0, 40, 800, 360), QPoint(400, 39), false};

class TrayPanelTest : public test::ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    holdBrokerReady();
    // Every refresh finds the service running.
    for (int run = 0; run < 64; ++run) scriptRun(serviceStatus("ready", "listening"));
  }

  void TearDown() override {
    // Nothing may stay in flight past the test.
    EXPECT_TRUE(test::waitUntil([&] { return test::modelIdle(model()); }));
    panel_.reset();
  }

  // The broker lists `count` approvals from now on.
  void brokerLists(size_t count) { broker.answerApprovals(pending(count)); }

  // A new panel opened for the first time at the screen's anchor, once the refresh its opening starts
  // has brought the broker's approvals and they are drawn.
  ORVMenuBarPanel& openOn(const TrayScreen& screen) {
    panel_ = std::make_unique<ORVMenuBarPanel>(model());
    panel_->setScreenArea([area = screen.area](const QPoint&) { return area; });
    panel_->toggleAt(screen.anchor);
    EXPECT_TRUE(panel_->isVisible());
    EXPECT_TRUE(test::waitThenSettle([&] { return test::modelIdle(model()); }));
    return *panel_;
  }

  template <typename T = QWidget>
  T* find(const QString& name, const QWidget* within = nullptr) const {
    return (within ? within : panel_.get())->findChild<T*>(name);
  }

  // The panel lies inside the screen's available geometry against the edge nearest the tray, tall enough
  // for all it holds down to "Open Orvane".
  void expectPlaced(const TrayScreen& screen) const {
    const QRect placed = panel_->geometry();
    EXPECT_TRUE(screen.area.contains(placed)) << text(placed) << " outside " << text(screen.area);
    if (screen.bottomTray) {
      EXPECT_EQ(placed.bottom(), screen.area.bottom()) << text(placed);
    } else {
      EXPECT_EQ(placed.top(), screen.area.top()) << text(placed);
    }
    const QWidget* open = find(u"orv-menubar-open"_s);
    ASSERT_NE(open, nullptr);
    EXPECT_LE(open->mapTo(panel_.get(), QPoint(0, open->height())).y(), panel_->height());
  }

  std::unique_ptr<ORVMenuBarPanel> panel_;
};

// Opened from the tray with no approvals known yet, the rows come with the opening's refresh; then they
// come and go while it stays open. The list keeps its 320 points unless the screen cannot hold them.
TEST_F(TrayPanelTest, LiesInsideTheScreenAsItsRowsArriveAndChange) {
  const struct {
    TrayScreen screen;
    size_t opened, then;
  } cases[] = {
      {bottomTray, 1, 10},      {bottomTray, 3, 0},   {bottomTray, 10, 1},      {topTray, 1, 10},
      {topTray, 3, 10},         {topTray, 10, 3},     {shortBottomTray, 1, 10}, {shortBottomTray, 3, 1},
      {shortBottomTray, 10, 3}, {shortTopTray, 1, 3}, {shortTopTray, 3, 10},    {shortTopTray, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen.name) + ", " + std::to_string(c.opened) + " then " + std::to_string(c.then));
    test::writable(model().approvals) = {};
    brokerLists(c.opened);
    ORVMenuBarPanel& panel = openOn(c.screen);
    ASSERT_EQ(model().approvals().size(), c.opened);
    expectPlaced(c.screen);
    const bool tall = c.screen.area.height() > 500;
    if (c.opened == 10) {
      const auto* scroll = find<QScrollArea>(u"orv-menubar-approvals-scroll"_s);
      ASSERT_NE(scroll, nullptr);
      if (tall) {
        EXPECT_EQ(scroll->height(), 320);
      } else {
        EXPECT_LT(scroll->height(), 320);
        EXPECT_GT(scroll->height(), 0);
      }
    }
    if (c.opened == 10 && !tall && c.screen.bottomTray) test::saveScreenshot(panel, u"menubar-panel-short-screen"_s);

    test::writable(model().approvals) = pending(c.then);
    test::settle();
    SCOPED_TRACE("changed while open");
    expectPlaced(c.screen);
    panel.hide();
  }
}

// Return or Space on opening must not approve, deny or revoke: the panel itself holds the keyboard, as a
// group named by its status, and Tab goes on to its first control. Closed, the keyboard goes back.
TEST_F(TrayPanelTest, OpensHoldingTheKeyboardItselfAndGivesItBackOnClosing) {
  QWidget before;
  before.setObjectName(u"before"_s);
  auto* field = new QLineEdit(&before);
  before.show();
  before.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&before));
  field->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), field);

  const struct {
    size_t count;
    const char* firstControl;
  } cases[] = {{3, "orv-menubar-approve"}, {0, "orv-menubar-revoke-all"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " approvals");
    test::writable(model().approvals) = {};
    brokerLists(c.count);
    ORVMenuBarPanel& panel = openOn(bottomTray);
    ASSERT_EQ(model().approvals().size(), c.count);
    // Twice: a control focused when it last closed does not keep the keyboard either.
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening == 0 ? "first opening" : "reopened");
      if (opening == 1) {
        panel.toggleAt(bottomTray.anchor);
        ASSERT_TRUE(panel.isVisible());
        EXPECT_TRUE(test::waitThenSettle([&] { return test::modelIdle(model()); }));
      }
      EXPECT_EQ(QGuiApplication::focusObject(), &panel);
      QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&panel);
      ASSERT_NE(group, nullptr);
      EXPECT_EQ(group->role(), QAccessible::Grouping);
      EXPECT_EQ(group->text(QAccessible::Name), u"Orvane is on"_s);
      EXPECT_TRUE(group->state().focused);

      QWindow* window = panel.windowHandle();
      ASSERT_NE(window, nullptr);
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(window, key);
      EXPECT_TRUE(model().runningActions().empty());
      EXPECT_FALSE(panel.confirmKillSwitch());
      EXPECT_TRUE(panel.isVisible());

      QTest::keyClick(window, Qt::Key_Tab);
      const QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(focused->objectName(), QLatin1String(c.firstControl));
      if (c.count > 0) {
        EXPECT_TRUE(find(u"orv-menubar-approval-ap0"_s)->isAncestorOf(focused));
      }

      QTest::keyClick(window, Qt::Key_Escape);
      EXPECT_FALSE(panel.isVisible());
      EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
      EXPECT_EQ(QApplication::activeWindow(), &before);
    }
  }
  EXPECT_EQ(broker.count("POST /v1/approvals/ap0/approve") + broker.count("POST /v1/approvals/ap0/deny"), 0u);
}

TEST_F(TrayPanelTest, TheRevokeAllQuestionIsADialogNamedByItsQuestionThatStaysOnTheScreen) {
  ORVMenuBarPanel& panel = openOn(shortBottomTray);
  auto* revokeAll = find<QAbstractButton>(u"orv-menubar-revoke-all"_s);
  ASSERT_TRUE(revokeAll && revokeAll->isEnabled());
  revokeAll->click();
  test::settle();
  ASSERT_TRUE(panel.confirmKillSwitch());
  QWidget* page = find(u"orv-menubar-kill-switch-confirmation"_s);
  ASSERT_TRUE(page && page->isVisible());
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(page);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), u"Revoke all agent keys?"_s);
  // The keyboard waits on the answer that changes nothing, inside the dialog.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), u"orv-menubar-kill-switch-cancel"_s);
  EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()));
  // The question's own height is placed too.
  const QRect placed = panel.geometry();
  EXPECT_TRUE(shortBottomTray.area.contains(placed)) << text(placed);
  EXPECT_EQ(placed.bottom(), shortBottomTray.area.bottom());
  const QWidget* confirm = find(u"orv-menubar-kill-switch-confirm"_s);
  EXPECT_LE(confirm->mapTo(&panel, QPoint(0, confirm->height())).y(), panel.height());
}

// Confirmed by keyboard, the revoke disables "Revoke all" while it runs and then hides it: the keyboard
// must not move on to "Open Orvane", where the next Space would open the main window.
TEST_F(TrayPanelTest, ConfirmingRevokeAllByKeyboardLeavesTheKeyboardOnThePanel) {
  broker.answer("POST /v1/killswitch", 200, R"({"ok":true,"enabled":true})");
  ORVMenuBarPanel& panel = openOn(topTray);
  QStringList focusedNames;
  const QObject scope;
  QObject::connect(qApp, &QApplication::focusChanged, &scope, [&](QWidget*, QWidget* now) {
    focusedNames << (now != nullptr ? now->objectName() : u"(nothing)"_s);
  });
  QWindow* window = panel.windowHandle();
  ASSERT_NE(window, nullptr);
  QTest::keyClick(window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget()->objectName(), u"orv-menubar-revoke-all"_s);
  QTest::keyClick(window, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return panel.confirmKillSwitch(); }));
  QTest::keyClick(window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget()->objectName(), u"orv-menubar-kill-switch-confirm"_s);
  const auto* disable = find<QAbstractButton>(u"orv-menubar-disable-kill-switch"_s);
  QSignalSpy opened(find<QAbstractButton>(u"orv-menubar-open"_s), &QAbstractButton::clicked);
  QSignalSpy disabled(disable, &QAbstractButton::clicked);
  QTest::keyClick(window, Qt::Key_Space);
  // A second press at once, as a repeated key would: it reaches nothing the user has not seen.
  QTest::keyClick(window, Qt::Key_Space);

  ASSERT_TRUE(test::waitThenSettle([&] { return disable->isVisible() && test::modelIdle(model()); }));
  EXPECT_EQ(opened.count(), 0);
  EXPECT_EQ(disabled.count(), 0);
  EXPECT_FALSE(focusedNames.contains(u"orv-menubar-open"_s)) << focusedNames.join(u", "_s).toStdString();
  EXPECT_EQ(QGuiApplication::focusObject(), &panel) << focusedNames.join(u", "_s).toStdString();
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&panel);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name), u"Kill switch engaged"_s);
  EXPECT_TRUE(group->state().focused);
}

}  // namespace
}  // namespace orv
