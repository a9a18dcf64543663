#pragma once

#include <QString>
#include <QStringList>

#include <iosfwd>
#include <vector>

class QWidget;

namespace orv::test {

// One control a user can act on (press, tick, type into, pick from), as assistive technology reads it
// through Qt's accessibility interface.
struct AccessibleControl {
  QString role;
  QString name;
  // The widget's object name, to tell a failing control apart.
  QString objectName;
};

// Every visible actionable control under `root`, in the order the accessibility tree lists them.
QList<AccessibleControl> accessibleControls(QWidget& root);

// The visible actionable controls under `root` that have no accessible name, one line each.
QStringList unnamedControls(QWidget& root);

// What a screen reader hears as the keyboard focus moves: each focus event the application sends while
// the recorder lives, as the object it names. Qt sends them only once assistive technology has asked for
// them, so the recorder asks as one does; one recorder at a time.
class FocusEventRecorder {
 public:
  struct Focus {
    // The name of the object that has the focus, as read.
    QString name;
    // The name of the object it lies in (a menu's title), or "(nowhere)" when it lies in none, as an item
    // whose interface no longer answers does.
    QString within;
    // Whether the object itself says it has the focus.
    bool focused = false;

    friend bool operator==(const Focus&, const Focus&) = default;
  };

  FocusEventRecorder();
  ~FocusEventRecorder();
  FocusEventRecorder(const FocusEventRecorder&) = delete;
  FocusEventRecorder& operator=(const FocusEventRecorder&) = delete;

  // Those heard since the last take, in order.
  std::vector<Focus> take();
};

void PrintTo(const FocusEventRecorder::Focus& focus, std::ostream* out);

}  // namespace orv::test
