#include "app/model/ModelObserver.h"

#include "app/model/AppModel.h"

#include <QMetaObject>

namespace orv {

ModelObserver::ModelObserver(const ModelFace& model, QObject* owner, std::function<void()> onChange)
    // Every face belongs to the one model, which announces every change.
    : QObject(owner),
      model_(&const_cast<AppModel&>(dynamic_cast<const AppModel&>(model))),
      onChange_(std::move(onChange)) {
  connect(model_.data(), &AppModel::objectWillChange, this, &ModelObserver::schedule);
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
