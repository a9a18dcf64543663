#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace orv {

class ModelChanges;
class ModelFace;

// How a view follows the model, through any face of it that it was given: a view built on `StateView`
// (the way every screen is) calls `followModel(face, this)` at the end of its constructor, which makes
//
//   new ModelObserver(face, this, [this] { render(); });
//
// Only the face's announcements are used, so a test's fake of a face drives a view as the model does.
//
// Every assignment to an observable property announces itself before the value is stored, so the
// callback is never run from the announcement: it is queued, and any number of assignments in one
// pass of the event loop give one call, on a later pass, when all their values are stored. The
// observer is a child of `owner` and goes with it: no call is made once the owner is destroyed,
// nor once the model is. Several observers of one model are each called.
class ModelObserver final : public QObject {
  Q_OBJECT

 public:
  ModelObserver(const ModelFace& model, QObject* owner, std::function<void()> onChange);

 private:
  void schedule();
  void deliver();

  QPointer<const ModelChanges> changes_;
  std::function<void()> onChange_;
  bool scheduled_ = false;
};

}  // namespace orv
