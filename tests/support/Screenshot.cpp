/*
 * Saves a widget's rendering as a PNG for people to inspect. Failures are recorded with
 * ADD_FAILURE, which marks the test failed but lets it keep running.
 */
#include "tests/support/Screenshot.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace orv::test {

QString saveScreenshot(QWidget& widget, const QString& name) {
  if (!widget.isVisible()) widget.show();
  settleLayouts();
  const QImage shot = widget.grab().toImage();
  // ORV_BUILD_DIR must expand to a string literal, since it is pasted in front of another literal.
  const QString folder = QStringLiteral(ORV_BUILD_DIR "/screenshots");
  if (!QDir().mkpath(folder)) {
    ADD_FAILURE() << "cannot create " << folder.toStdString();
    return {};
  }
  const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  if (!shot.save(file)) {
    ADD_FAILURE() << "cannot write " << file.toStdString();
    return {};
  }
  return file;
}

}  // namespace orv::test
