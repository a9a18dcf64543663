// The yardstick of the application's start and first-window memory: a Qt Widgets program that shows
// an empty window of the main window's size and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(1180, 760);
  window.show();
  return QApplication::exec();
}
