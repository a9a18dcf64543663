#include "app/dashboard/DashboardMessageBoxPresenter.h"

#include "app/design/DialogFrame.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace orv {

DashboardMessageBoxPresenter::DashboardMessageBoxPresenter(QWidget* window) : window_(window) {}

namespace {

// Puts the text field between the texts and the buttons of the box.
void placeField(QMessageBox& box, QLineEdit& field) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  auto* buttons = box.findChild<QDialogButtonBox*>();
  if (grid == nullptr || buttons == nullptr) {
    box.layout()->addWidget(&field);
    return;
  }
  int row = 0;
  int column = 0;
  int rowSpan = 0;
  int columnSpan = 0;
  grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
  grid->removeWidget(buttons);
  // The texts sit in the last column; the field lines up with them.
  grid->addWidget(&field, row, grid->columnCount() - 1, 1, 1);
  grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
}

}  // namespace

void DashboardMessageBoxPresenter::present(const DashboardDialogRequest& request,
                                           std::function<void(DashboardDialogAnswer)> completion) {
  QWidget* const parent = window_ ? window_->window() : nullptr;
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setObjectName(QStringLiteral("orv-dashboard-dialog"));
  if (parent == nullptr) box->setWindowModality(Qt::ApplicationModal);
  box->setIcon(request.style == DashboardDialogStyle::warning ? QMessageBox::Warning : QMessageBox::Information);
  box->setWindowTitle(request.messageText);
  box->setText(request.messageText);
  box->setInformativeText(request.informativeText);
  // The page's words as written: a box's labels otherwise take text that looks like markup as rich text,
  // whose tags would restyle, hide or link what the user answers.
  box->setTextFormat(Qt::PlainText);
  for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);

  auto buttons = std::make_shared<std::vector<QPushButton*>>();
  for (size_t index = 0; index < request.buttons.size(); ++index) {
    // The first button answers "no": it stands where the platform puts a rejecting button.
    const auto role = index == 0 && request.buttons.size() > 1 ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    buttons->push_back(box->addButton(request.buttons[index], role));
  }
  if (!buttons->empty()) {
    box->setDefaultButton(buttons->front());
    box->setEscapeButton(buttons->front());
  }

  QLineEdit* field = nullptr;
  if (request.fieldText) {
    field = new QLineEdit(*request.fieldText, box);
    field->setObjectName(QStringLiteral("orv-dashboard-dialog-field"));
    field->setFixedSize(kFieldWidth, kFieldHeight);
    placeField(*box, *field);
  }

  QObject::connect(box, &QMessageBox::finished, box,
                   [box, buttons, field, completion = std::move(completion)](int) mutable {
                     DashboardDialogAnswer answer;
                     const auto clicked = std::find(buttons->begin(), buttons->end(), box->clickedButton());
                     answer.buttonIndex = clicked == buttons->end() ? 0 : static_cast<int>(clicked - buttons->begin());
                     if (field != nullptr) answer.fieldText = field->text();
                     auto handler = std::move(completion);
                     completion = nullptr;
                     if (handler) handler(answer);
                   });
  fitMessageBox(box);
  // open() would make it window-modal even without a window.
  if (parent != nullptr) {
    box->open();
  } else {
    box->show();
  }
  if (field != nullptr) field->setFocus();
}

}  // namespace orv
