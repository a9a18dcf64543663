#pragma once

#include <QObject>
#include <QString>

namespace orv {

// The announcements of a model's observable state: `willChange` before each new value is stored. Every
// face offers them (ModelFace::changes), and a ModelObserver attaches to them.
class ModelChanges final : public QObject {
  Q_OBJECT

 signals:
  void willChange(const QString& property);
};

}  // namespace orv
