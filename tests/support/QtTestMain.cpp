#include "tests/support/QtTestMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include <cstdlib>

namespace {

// Objects a test released with deleteLater() go before the next test starts (and before the process
// ends), as the application's running event loop would take them; otherwise the sanitizer reports
// them as leaks.
class DeferredDeletes final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

// Tests that touch Qt share this main: offscreen drawing and no web sandbox (CI runs as root), both of
// which must be set before the application object exists. The web engine's own tests link the engine,
// which asks for its shared OpenGL context itself; the others draw without GL.
int orv::test::runQtTests(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes);
  const int result = RUN_ALL_TESTS();
  // A network manager the application still owns goes while the event loop can still deliver the
  // last messages of its worker thread; otherwise they are lost with the application and the
  // sanitizer reports their contents as leaks.
  const QObjectList owned = application.children();
  for (QObject* child : owned) {
    if (child->inherits("QNetworkAccessManager")) delete child;
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return result;
}
