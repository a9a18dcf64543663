#pragma once

// A model on the test fakes and a loopback broker double, with what the unlock screens' drawn tests share.
#include "tests/support/ModelWithBroker.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>

namespace orv::test {

class UnlockScreenTest : public ModelWithBroker {
 protected:
  void SetUp() override {
    ModelWithBroker::SetUp();
    broker.answer("POST /v1/vault/setup", 200, "{}");
    broker.answer("POST /v1/vault/unlock", 200, "{}");
  }

  // The control named `name` inside `screen`; fails the test when there is none.
  template <typename T>
  static T* control(const QWidget& screen, const char* name) {
    T* found = screen.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Shows `screen` at a window's size, as the main window would.
  static void present(QWidget& screen) {
    screen.resize(720, 560);
    screen.show();
    settleLayouts();
  }

  // Makes `screen` the active window and waits until `field` holds the focus.
  static bool focusLandsIn(QWidget& screen, const QWidget* field) {
    screen.activateWindow();
    return QTest::qWaitForWindowActive(&screen) && waitFor([&] { return field->hasFocus(); });
  }

  static bool shown(const QWidget& screen, const QWidget* widget) { return widget && widget->isVisibleTo(&screen); }

  // Waits for `done` while the event loop runs (the model's requests and the observer's passes).
  static bool waitFor(const std::function<bool()>& done) { return test::waitUntil(done, 10000); }

  // The text under the field, or nothing while no error line shows.
  static std::string errorLine(const QWidget& screen, const char* name) {
    const QLabel* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label || !label->isVisibleTo(&screen)) return {};
    return label->text().toStdString();
  }

  // The open reset confirmation over `screen`, if any.
  static QMessageBox* resetConfirmation(const QWidget& screen) {
    QMessageBox* box = screen.findChild<QMessageBox*>(QStringLiteral("orv-reset-vault-confirmation"));
    return box && box->isVisible() ? box : nullptr;
  }

  static void choose(QMessageBox& box, const char* button) {
    QPushButton* chosen = box.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(chosen, nullptr) << button;
    chosen->click();
  }

  // Runs `steps` whenever the model is about to set its status line, with the text it is replacing.
  void beforeStatusChanges(std::function<void()> steps) {
    QObject::connect(&model().changes(), &ModelChanges::willChange,
                     [steps = std::move(steps)](const QString& property) {
                       if (property == QStringLiteral("statusMessage")) steps();
                     });
  }

  size_t sessionMints() const { return broker.count("POST /v1/operator/session"); }
};

}  // namespace orv::test
