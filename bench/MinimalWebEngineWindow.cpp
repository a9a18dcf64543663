// The yardstick of the dashboard's memory: a window holding nothing but a web view with the page
// given on the command line, set up as the application sets up its own (shared GL contexts, no
// sandbox, which the bench turns off when it runs as root, as for the application).
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QWebEngineView view;
  view.resize(1180, 760);
  if (argc > 1) view.load(QUrl(QString::fromLocal8Bit(argv[1])));
  view.show();
  return QApplication::exec();
}
