#pragma once

#include "tests/support/TestTime.h"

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

}  // namespace orv::test
