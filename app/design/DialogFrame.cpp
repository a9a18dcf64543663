#include "app/design/DialogFrame.h"

#include "app/design/BrandPalette.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace orv {

namespace {
// A line of about 60 characters reads well; wider boxes make the eye travel.
constexpr int kReadableMessageWidth = 420;
// Room the window manager takes beside the title: the window's icon and its close button.
constexpr int kTitleBarDecorations = 120;
}  // namespace

void useDialogFrame(QWidget* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void fitMessageBox(QMessageBox* box) {
  useDialogFrame(box);
  // The title bar's font is the desktop's, usually bold: measured bold, so the estimate errs wide.
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + kTitleBarDecorations;
  const int width = std::max(kReadableMessageWidth, titleWidth);
  // A message box sizes itself from its layout: a spacer across the grid's bottom row sets its least width.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
}

void markDestructive(QPushButton* button) {
  QPalette colors = button->palette();
  colors.setColor(QPalette::Button, BrandPalette::danger);
  colors.setColor(QPalette::ButtonText, BrandPalette::white);
  button->setPalette(colors);
}

}  // namespace orv
