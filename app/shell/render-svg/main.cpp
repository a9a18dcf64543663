/*
 * Renders without a display through the offscreen platform: checks the arguments, loads the
 * drawing, paints it scaled and centred on a transparent square and writes it as PNG; a wrong
 * argument count exits with 64, any other failure with 1.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Build helper: renders an SVG drawing to a square PNG of the given side, keeping its proportions.
//   orv-render-svg <input.svg> <output.png> <side>
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: orv-render-svg <input.svg> <output.png> <side>\n");
    return 64;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  const int side = std::atoi(argv[3]);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid() || side <= 0) {
    std::fprintf(stderr, "orv-render-svg: cannot render %s\n", argv[1]);
    return 1;
  }
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are not set, so the margins the fit leaves must be cleared.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // For example, a 200×100 drawing at side 64 fits as 64×32 and is placed at (0, 16).
  const QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(side, side, Qt::KeepAspectRatio);
  renderer.render(&painter,
                  QRectF((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted.width(), fitted.height()));
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "orv-render-svg: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
