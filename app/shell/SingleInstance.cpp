#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <utility>

namespace orv {

namespace {

// The identifier names files: one that could leave the folder is no identifier.
bool isPlainIdentifier(const QString& identifier) {
  return !identifier.isEmpty() && !identifier.startsWith(QLatin1Char('.')) && !identifier.contains(QLatin1Char('/')) &&
         !identifier.contains(QChar(0));
}

// A folder that only this user can enter: ours, a real folder (not a link) and closed to others.
bool isPrivateFolder(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

SingleInstance::SingleInstance(QString bundleIdentifier, QString runtimeFolder, QObject* parent)
    : QObject(parent), bundleIdentifier_(std::move(bundleIdentifier)), folder_(std::move(runtimeFolder)) {}

SingleInstance::~SingleInstance() {
  if (lock_ >= 0) ::close(lock_);
}

std::optional<QString> SingleInstance::runtimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return runtime;
  const QString own = QDir::tempPath() + QStringLiteral("/orvane-") + QString::number(::getuid());
  if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateFolder(own)) return std::nullopt;
  return own;
}

bool SingleInstance::anotherInstanceIsRunning() {
  if (lock_ >= 0) return false;
  if (!isPlainIdentifier(bundleIdentifier_)) return false;
  if (folder_.isEmpty()) {
    const std::optional<QString> folder = runtimeFolder();
    if (!folder) return false;
    folder_ = *folder;
  }
  const QString base = folder_ + QLatin1Char('/') + bundleIdentifier_;
  // The kernel's lock on the open file: it ends with the process however that ends, so a copy that died
  // leaves nothing to take over, and taking it writes nothing that the start would wait on the disk for.
  const int lock = ::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return false;
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(lock);
    if (!held) return false;
    sendActivationRequest();
    return true;
  }
  lock_ = lock;

  const QString socketName = base + QStringLiteral(".socket");
  // The socket of a copy that died stays behind; the lock says it is ours now.
  QLocalServer::removeServer(socketName);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(socketName)) {
    // Still the first copy; later ones simply cannot reach it.
    delete server;
    return false;
  }
  server_ = server;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      client->disconnectFromServer();
      client->deleteLater();
      emit activationRequested();
    }
  });
  return false;
}

void SingleInstance::sendActivationRequest() const {
  QLocalSocket socket;
  socket.connectToServer(folder_ + QLatin1Char('/') + bundleIdentifier_ + QStringLiteral(".socket"));
  if (!socket.waitForConnected(1000)) return;
  socket.write(kActivationRequest);
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
}

}  // namespace orv
