#pragma once

#include <QString>

class QWidget;

namespace orv::test {

// Shows `widget` when it is hidden, settles its layouts (a shot taken earlier shows nested widgets in
// stale places) and saves what it draws to
// <build folder>/screenshots/<name>.png, for people to look at. Returns the file's path; a file that
// cannot be written fails the test and returns an empty path.
QString saveScreenshot(QWidget& widget, const QString& name);

}  // namespace orv::test
