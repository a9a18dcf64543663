#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orv::test {

// Runs the event loop until nested layouts have settled: layout requests travel up one level of nested
// widgets per pass, so a shot taken earlier shows nested widgets in stale places.
void settleLayouts();

// Runs the event loop until `done` holds, for at most `timeoutMilliseconds`, then lets what that
// started run and the layouts settle. Answers whether `done` held.
bool waitThenSettle(const std::function<bool()>& done, int timeoutMilliseconds = 10000);

// Shows `widget` when it is hidden, settles its layouts and saves what it draws to
// <build folder>/screenshots/<name>.png, for people to look at. Returns the file's path; a file that
// cannot be written fails the test and returns an empty path.
QString saveScreenshot(QWidget& widget, const QString& name);

}  // namespace orv::test
