#include "app/dashboard/DashboardEngine.h"

#include "app/dashboard/DashboardConnectionRelay.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>

#include <optional>
#include <utility>

// Qt's own setter for the context every GL context shares with; the engine reads it when it starts.
// Qt sets it only while the application object is built, and only when asked to before then.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace orv {

namespace {

// Qt warns when the GL sharing attribute is set after the application object exists; here that is
// the point, and the shared context is in place before anything reads it.
constexpr char kLateSharingWarning[] =
    "Attribute Qt::AA_ShareOpenGLContexts must be set before QCoreApplication is created.";

QtMessageHandler forwardedHandler = nullptr;

void dropLateSharingWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message == QLatin1String(kLateSharingWarning)) return;
  if (forwardedHandler != nullptr) forwardedHandler(type, context, message);
}

// While it lives, the late sharing warning is dropped and every other message goes on as before.
class LateSharingWarningFilter {
 public:
  LateSharingWarningFilter() { forwardedHandler = qInstallMessageHandler(dropLateSharingWarning); }
  ~LateSharingWarningFilter() {
    qInstallMessageHandler(forwardedHandler);
    forwardedHandler = nullptr;
  }
  LateSharingWarningFilter(const LateSharingWarningFilter&) = delete;
  LateSharingWarningFilter& operator=(const LateSharingWarningFilter&) = delete;
};

// Makes the shared context, unless the application already has one (it was asked for before the
// application object existed, as the tests do). Says why it could not.
std::optional<QString> shareGLContext() {
  if (QOpenGLContext::globalShareContext() == nullptr) {
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) {
      delete context;
      return QStringLiteral("OpenGL is not available on this display");
    }
    qt_gl_set_global_share_context(context);
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return std::nullopt;
}

}  // namespace

QString DashboardEngine::bundledModulePath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../PlugIns/orv-dashboard-web.so"));
}

DashboardEngine::DashboardEngine(QString modulePath, QObject* parent)
    : QObject(parent), modulePath_(std::move(modulePath)) {}

DashboardEngine::~DashboardEngine() = default;

DashboardEngine::MakeView DashboardEngine::start(QWidget& host) {
  if (!tried_) {
    tried_ = true;
    // The page's connections go only through the process's relay, which serves from now on.
    DashboardConnectionRelay* relay = DashboardConnectionRelay::process();
    if (relay == nullptr || !relay->serve()) {
      failure_ = QStringLiteral("the dashboard's connection relay is not in place");
      return nullptr;
    }
    const LateSharingWarningFilter filter;
    if (std::optional<QString> failure = shareGLContext()) {
      failure_ = *failure;
      return nullptr;
    }
    started_ = true;
    emit webContentWillJoin(host.window());
    load();
  } else if (make_ != nullptr) {
    emit webContentWillJoin(host.window());
  }
  return make_;
}

void DashboardEngine::load() {
  module_.setFileName(modulePath_);
  // Every symbol now: a module that does not fit the program fails here, not in the middle of a page.
  module_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!module_.load()) {
    failure_ = module_.errorString();
    return;
  }
  make_ = reinterpret_cast<MakeView>(module_.resolve(entryName));
  if (make_ == nullptr) failure_ = module_.errorString();
}

}  // namespace orv
