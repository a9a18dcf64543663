#include "app/dashboard/DashboardMessageBoxPresenter.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {
namespace {

using namespace Qt::Literals::StringLiterals;

// The dashboard dialogs drawn as message boxes, offscreen.
class DashboardMessageBox : public ::testing::Test {
 protected:
  static QPushButton* button(QMessageBox& box, const QString& text) {
    for (QAbstractButton* candidate : box.buttons()) {
      if (candidate->text() == text) return qobject_cast<QPushButton*>(candidate);
    }
    return nullptr;
  }
  // The box on the window, once it is up.
  QMessageBox* shownBox() {
    QMessageBox* box = window.findChild<QMessageBox*>();
    if (box != nullptr && !QTest::qWaitForWindowExposed(box)) return nullptr;
    return box;
  }
  // Boxes delete themselves when closed; the next one must be the only one.
  static void dropClosedBoxes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // The window the boxes are modal on, up.
  void showWindow() {
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // The coordinator's own dialogs, for a page of the broker at `origin`, drawn by the real presenter.
  std::unique_ptr<DashboardWebViewCoordinator> coordinatorDrawingBoxes() const {
    DashboardWebViewServices services;
    services.identity.brokerPort = 51234;
    services.dialogPresenter = presenter;
    return std::make_unique<DashboardWebViewCoordinator>(
        DashboardInputs{QUrl(u"http://127.0.0.1:51234/"_s), "", false, true, true}, services);
  }
  const QUrl origin{u"http://127.0.0.1:51234"_s};

  QWidget window;
  std::shared_ptr<DashboardMessageBoxPresenter> presenter = std::make_shared<DashboardMessageBoxPresenter>(&window);
};

TEST_F(DashboardMessageBox, ReturnAnswersCancelAndOnlyTheSecondButtonAccepts) {
  ASSERT_NO_FATAL_FAILURE(showWindow());
  const auto coordinator = coordinatorDrawingBoxes();

  // Confirm: Return takes the default, "Cancel".
  std::optional<bool> confirmAnswer;
  coordinator->runJavaScriptConfirmPanel(u"Go on?"_s, origin, true, [&](bool given) { confirmAnswer = given; });
  QMessageBox* box = shownBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->text(), u"Confirm action"_s);
  EXPECT_EQ(box->informativeText(), u"Go on?"_s);
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->defaultButton(), button(*box, u"Cancel"_s));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return confirmAnswer.has_value(); }, 5000));
  EXPECT_EQ(confirmAnswer, false);
  dropClosedBoxes();

  // Confirm: "Continue" accepts.
  confirmAnswer.reset();
  coordinator->runJavaScriptConfirmPanel(u"Go on?"_s, origin, true, [&](bool given) { confirmAnswer = given; });
  box = shownBox();
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(button(*box, u"Continue"_s), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return confirmAnswer.has_value(); }, 5000));
  EXPECT_EQ(confirmAnswer, true);
  dropClosedBoxes();

  // Prompt: the field is 320 by 24 and focused; "Cancel" gives no text even with text typed, "OK" the
  // text.
  for (const auto& [choice, expected] :
       std::vector<std::pair<QString, std::optional<QString>>>{{u"Cancel"_s, std::nullopt}, {u"OK"_s, u"typed"_s}}) {
    SCOPED_TRACE(choice.toStdString());
    std::optional<std::optional<QString>> promptAnswer;
    coordinator->runJavaScriptTextInputPanel(u"Name?"_s, std::nullopt, origin, true,
                                             [&](std::optional<QString> given) { promptAnswer = given; });
    box = shownBox();
    ASSERT_NE(box, nullptr);
    auto* field = box->findChild<QLineEdit*>(u"orv-dashboard-dialog-field"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->size(), QSize(320, 24));
    EXPECT_EQ(box->focusWidget(), field);
    EXPECT_EQ(field->text(), QString());
    QTest::keyClicks(field, u"typed"_s);
    QTest::mouseClick(button(*box, choice), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return promptAnswer.has_value(); }, 5000));
    EXPECT_EQ(*promptAnswer, expected);
    dropClosedBoxes();
  }
}

// The page's text in the box, whole: its label is as tall as the text needs at the label's width, so no
// line is cut off at the right or at the bottom, and it lies inside the box.
void expectWrappedInside(const QMessageBox& box) {
  const auto* label = box.findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
  ASSERT_NE(label, nullptr);
  const QRect needed =
      label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, label->text());
  EXPECT_LE(needed.width(), label->width());
  EXPECT_LE(needed.height(), label->height());
  EXPECT_TRUE(box.rect().contains(QRect(label->mapTo(&box, QPoint(0, 0)), label->size())));
}

// Whatever the page writes, each of its dialogs draws it as plain lines in the order written, with
// nothing hidden and nothing read as markup, and bounded.
TEST_F(DashboardMessageBox, ThePagesWordsAreDrawnAsPlainBoundedLines) {
  ASSERT_NO_FATAL_FAILURE(showWindow());
  const auto coordinator = coordinatorDrawingBoxes();

  // Each kind asks with the page's text and says when it was answered.
  using Ask = std::function<void(const QString&, bool& answered)>;
  const struct {
    const char* name;
    Ask ask;
  } kinds[] = {
      {"alert",
       [&](const QString& text, bool& answered) {
         coordinator->runJavaScriptAlertPanel(text, origin, true, [&answered] { answered = true; });
       }},
      {"confirm",
       [&](const QString& text, bool& answered) {
         coordinator->runJavaScriptConfirmPanel(text, origin, true, [&answered](bool) { answered = true; });
       }},
      {"text input",
       [&](const QString& text, bool& answered) {
         coordinator->runJavaScriptTextInputPanel(text, u"<i>kept</i>"_s, origin, true,
                                                  [&answered](const std::optional<QString>&) { answered = true; });
       }},
  };
  QString fiftyLines;
  QString twentyLines;
  for (int line = 1; line <= 50; ++line) {
    fiftyLines += u"Key %1\n"_s.arg(line);
    if (line <= 20) twentyLines += (line > 1 ? u"\n"_s : QString()) + u"Key %1"_s.arg(line);
  }
  const struct {
    const char* name;
    QString text;
    QString shown;
  } cases[] = {
      {"right-to-left override", u"Revoke \u202Egnp.exe?"_s, u"Revoke gnp.exe?"_s},
      {"line separator", u"Revoke\u2028this key?"_s, u"Revoke\nthis key?"_s},
      {"markup", u"Revoke <b>x</b><font color=white>?</font> <a href=\"https://example.com\">y</a>"_s,
       u"Revoke <b>x</b><font color=white>?</font> <a href=\"https://example.com\">y</a>"_s},
      {"a leading line of format characters", u"\u202E\u2066\u200B\r\nRevoke this key?"_s, u"Revoke this key?"_s},
      {"fifty lines", fiftyLines, twentyLines + u"\u2026"_s},
      {"a megabyte", QString(1 << 20, u'x'), QString(1999, u'x') + u"\u2026"_s},
      {"a run without spaces after a word", u"Key "_s + QString(2100, u'k'),
       u"Key "_s + QString(1995, u'k') + u"\u2026"_s},
  };
  for (const auto& kind : kinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      bool answered = false;
      kind.ask(c.text, answered);
      QMessageBox* box = shownBox();
      ASSERT_NE(box, nullptr);
      // Compared whole, shown in part: the megabyte is not printed. The breaks a long run is given are
      // the drawing's, not the text's: the text read out has none.
      const auto* informative = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
      ASSERT_NE(informative, nullptr);
      EXPECT_TRUE(informative->accessibleName() == c.shown) << informative->accessibleName().left(160).toStdString();
      const QString drawn = box->informativeText().remove(QChar(0x200B));
      EXPECT_TRUE(drawn == c.shown) << drawn.left(160).toStdString();
      expectWrappedInside(*box);
      if (std::string_view(c.name) == "a run without spaces after a word") {
        test::saveScreenshot(*box,
                             u"dashboard-dialog-long-run-"_s + QString::fromLatin1(kind.name).replace(u' ', u'-'));
      }
      // Every text the box draws, the page's and its own, is plain.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
          EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().left(80).toStdString();
        }
      }
      if (auto* field = box->findChild<QLineEdit*>(u"orv-dashboard-dialog-field"_s)) {
        EXPECT_EQ(field->text(), u"<i>kept</i>"_s);
        // A screen reader names the field by the question it answers.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.shown.section(u'\n', 0, 0));
      }
      QTest::keyClick(box, Qt::Key_Escape);
      ASSERT_TRUE(test::waitUntil([&] { return answered; }, 5000));
      dropClosedBoxes();
    }
  }
}

TEST_F(DashboardMessageBox, WithoutAWindowTheDialogIsApplicationModal) {
  DashboardMessageBoxPresenter windowless;
  std::optional<DashboardDialogAnswer> given;
  windowless.present({DashboardDialogStyle::informational, u"Orvane"_s, u"Hello"_s, {u"OK"_s}, std::nullopt},
                     [&](DashboardDialogAnswer answer) { given = answer; });
  QMessageBox* box = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate != nullptr && candidate->isVisible()) {
      box = candidate;
    }
  }
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return given.has_value(); }, 5000));
  EXPECT_EQ(given->buttonIndex, 0);
}

}  // namespace
}  // namespace orv
