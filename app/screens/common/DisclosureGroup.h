#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QToolButton;

namespace orv {

// A titled group whose content shows only while it is expanded; collapsed when made. The title is a
// button with a disclosure arrow ("<name>-toggle"); the content sits `contentTopPadding` below it.
class DisclosureGroup : public QWidget {
  Q_OBJECT
 public:
  DisclosureGroup(const QString& title, const QFont& font, const QColor& color, QWidget* content, int contentTopPadding,
                  const QString& name, QWidget* parent = nullptr);

  bool expanded() const;
  void setExpanded(bool expanded);
  QToolButton* toggle() const { return toggle_; }
  QWidget* content() const { return content_; }

 private:
  QToolButton* toggle_;
  QWidget* content_;
};

}  // namespace orv
