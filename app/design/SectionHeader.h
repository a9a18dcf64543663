#pragma once

#include "app/design/BrandPalette.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace orv {

// A section header's optional subtitle and SF Symbol name, and the symbol's tint.
struct SectionHeaderOptions {
  std::optional<QString> subtitle = std::nullopt;
  std::optional<QString> systemImage = std::nullopt;
  QColor tint = BrandPalette::accent;
};

// A section's header row: optional symbol, headline title, optional wrapping subtitle, then free space.
// Its parts are named "symbol", "title" and "subtitle"; the texts are plain text.
class SectionHeader : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  Q_PROPERTY(QColor tint READ tint CONSTANT)
 public:
  explicit SectionHeader(const QString& title, const SectionHeaderOptions& options = {}, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString subtitle() const { return subtitle_.value_or(QString()); }
  QString symbol() const { return systemImage_.value_or(QString()); }
  QColor tint() const { return tint_; }

 private:
  QString title_;
  std::optional<QString> subtitle_;
  std::optional<QString> systemImage_;
  QColor tint_;
};

}  // namespace orv
