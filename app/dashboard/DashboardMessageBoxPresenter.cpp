#include "app/dashboard/DashboardMessageBoxPresenter.h"

#include "app/design/DialogFrame.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>
#include <vector>

namespace orv {

DashboardMessageBoxPresenter::DashboardMessageBoxPresenter(QWidget* window) : window_(window) {}

namespace {

// A run of more characters than this without a space gets a break opportunity between each two of its
// characters: the box's label breaks lines only at spaces, and would run a long run off its right edge.
constexpr size_t kLongestUnbrokenRun = 24;

// `text` as the label draws it: each long run may break anywhere. The breaks are zero-width, so the words
// read as written and nothing is lost.
QString breakableAnywhere(const QString& text) {
  QString shown;
  std::vector<QStringView> run;
  const auto endRun = [&] {
    for (size_t index = 0; index < run.size(); ++index) {
      if (index > 0 && run.size() > kLongestUnbrokenRun) shown += QChar(0x200B);
      shown += run[index];
    }
    run.clear();
  };
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = characters.toNextBoundary(); end != -1; end = characters.toNextBoundary()) {
    const QStringView character = QStringView(text).mid(start, end - start);
    start = end;
    if (character.front().isSpace()) {
      endRun();
      shown += character;
    } else {
      run.push_back(character);
    }
  }
  endRun();
  return shown;
}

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
  // Wrapped inside the box however long its runs, the box growing taller; read out as written.
  if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    informative->setText(breakableAnywhere(request.informativeText));
    informative->setAccessibleName(request.informativeText);
  }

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
    // Named by the question it answers, so a screen reader says more than "text": its first line,
    // already bounded as the label's text is.
    const QString question = request.informativeText.section(QLatin1Char('\n'), 0, 0);
    field->setAccessibleName(question.isEmpty() ? request.messageText : question);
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
