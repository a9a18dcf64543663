#include "app/model/ModelObserver.h"

#include "app/model/ModelFace.h"

#include <QMetaObject>

namespace orv {

ModelObserver::ModelObserver(const ModelFace& model, QObject* owner, std::function<void()> onChange)
    : QObject(owner), changes_(&model.changes()), onChange_(std::move(onChange)) {
  connect(changes_.data(), &ModelChanges::willChange, this, &ModelObserver::schedule);
}

void ModelObserver::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  // Posted to this object, so the call is dropped with it.
  QMetaObject::invokeMethod(this, &ModelObserver::deliver, Qt::QueuedConnection);
}

void ModelObserver::deliver() {
  // Lowered first: a change made by the callback itself is seen on a later pass.
  scheduled_ = false;
  if (changes_) onChange_();
}

}  // namespace orv
