#pragma once

#include <QString>
#include <QWidget>

namespace orv {

// A column at most `maxWidth` wide that asks for all of it: a centring layout gives an aligned widget no
// more than its size hint, so the column takes all the width there is up to the limit and is centred in
// any width beyond. The card column of the centred cards and the content column of the screen scaffold.
class CardColumn : public QWidget {
 public:
  CardColumn(qreal maxWidth, const QString& name, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 private:
  int maxWidth_;
};

}  // namespace orv
