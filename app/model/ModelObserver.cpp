#include "app/model/ModelObserver.h"

#include "app/model/AppModel.h"

#include <QMetaObject>

namespace orv {

ModelObserver::ModelObserver(AppModel& model, QObject* owner, std::function<void()> onChange)
    : QObject(owner), model_(&model), onChange_(std::move(onChange)) {
  connect(&model, &AppModel::objectWillChange, this, &ModelObserver::schedule);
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
  if (model_) onChange_();
}

}  // namespace orv
