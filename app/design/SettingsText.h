#pragma once

#include "app/design/WholeSelectableText.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orv {

// Where a text that needs more lines than it may use is cut.
enum class SettingsTextElision { tail, middle };

// How a settings text is set. `secondary` draws it in the window's text colour faded, as the platform's
// secondary labels are; `maxLines` 0 lets it wrap to as many lines as it needs.
struct SettingsTextOptions {
  QFont font;
  bool secondary = false;
  int maxLines = 0;
  SettingsTextElision elision = SettingsTextElision::tail;
  // Room added between lines.
  int lineSpacing = 0;
  Qt::Alignment alignment = Qt::AlignLeading;
  // A palette colour to draw in instead (a status text), shaded where it would not read on the card.
  std::optional<QColor> tint = std::nullopt;
};

// A plain text of the settings window, wrapped to its width and drawn in the application palette's
// colours at paint time, so it reads in the light, the dark and the forced dark appearance alike. A
// text longer than `maxLines` shows its start (and for the middle elision its end) around an ellipsis.
//
// A selectable text is one piece: a click selects all of it, the copy shortcut and the context menu's
// one action hand the whole text (never the cut one) to `copy`.
class SettingsText : public WholeSelectableText {
  Q_OBJECT
  Q_PROPERTY(QString text READ text)
  Q_PROPERTY(QString displayedText READ displayedText)
 public:
  SettingsText(const QString& text, const SettingsTextOptions& options, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setTint(std::optional<QColor> tint);
  // The lines drawn at the current width, joined by line feeds.
  QString displayedText() const { return lines(width()).join(QLatin1Char('\n')); }
  // The lines the text takes at `width`, cut to `maxLines`.
  QStringList lines(int width) const;

  // The colour the text is drawn in with `palette`.
  QColor textColor(const QPalette& palette) const;

  // Makes the text selectable, with a context menu of the one action `actionTitle`.
  void makeSelectable(const QString& actionTitle, std::function<void(const QString&)> copy);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int lineHeight() const;

  QString text_;
  SettingsTextOptions options_;
};

}  // namespace orv
