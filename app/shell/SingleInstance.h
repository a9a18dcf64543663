#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;

namespace orv {

// One running copy per bundle identifier and user. The first copy holds a lock on a file and listens
// on a local socket beside it (both in the user's runtime folder); a later copy finds the lock taken, asks
// the first one to come forward and reports it. The first copy takes any connection only as that
// request: what a client sends is never read as a command.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // What a later copy sends; fixed, and only ever compared by the sender's choice of words.
  static constexpr char kActivationRequest[] = "activate\n";

  // `runtimeFolder` holds the lock and the socket; empty: the user's runtime folder (see runtimeFolder()).
  SingleInstance(QString bundleIdentifier, QString runtimeFolder = {}, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when another copy runs (it has been asked to activate); false when this copy is now the
  // first, and also when no check is possible (no usable folder or identifier), so the process goes on.
  bool anotherInstanceIsRunning();

  // Whether this object holds the lock.
  bool isFirstInstance() const { return lock_ >= 0; }

  // $XDG_RUNTIME_DIR when it is an absolute folder, else <temp>/orvane-<uid>, made for this user alone
  // (0700); nothing when that folder cannot be made or belongs to someone else.
  static std::optional<QString> runtimeFolder();

 signals:
  // Another copy asked this one to come forward.
  void activationRequested();

 private:
  void sendActivationRequest() const;

  QString bundleIdentifier_;
  QString folder_;
  // The open lock file whose lock this copy holds; -1 when it holds none.
  int lock_ = -1;
  QLocalServer* server_ = nullptr;
};

}  // namespace orv
