#pragma once

#include "tests/support/TestTime.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <functional>

namespace orv::test {

// Runs the event loop until `done` holds, for at most `limitMilliseconds` on an idle machine,
// stretched by the time scale: what a test waits for often hangs on real I/O or a real process.
// Answers whether `done` held.
inline bool waitUntil(const std::function<bool()>& done, int limitMilliseconds = 10000) {
  return QTest::qWaitFor(done, static_cast<int>(realWait(std::chrono::milliseconds(limitMilliseconds)).count()));
}

// Runs the event loop until nested layouts have settled: layout requests travel up one level of nested
// layouts per pass.
inline void settleLayouts() {
  for (int pass = 0; pass < 8; ++pass) QCoreApplication::processEvents();
}

// Lets the views' queued renders run, then their layouts settle.
inline void settle() {
  QCoreApplication::processEvents();
  settleLayouts();
}

// `waitUntil`, then `settle`: what the wait started is drawn. Answers whether `done` held.
inline bool waitThenSettle(const std::function<bool()>& done, int limitMilliseconds = 10000) {
  const bool reached = waitUntil(done, limitMilliseconds);
  settle();
  return reached;
}

// No operation of the model runs and no refresh either: what a command started has ended.
template <typename Model>
bool modelIdle(const Model& model) {
  return model.runningActions().empty() && !model.isRefreshing();
}

}  // namespace orv::test
