#include "app/shell/CrashReportConsent.h"

#include "app/design/DialogFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace orv {

namespace {

class CrashReportConsentDialog final : public CrashReportConsent {
 public:
  void ask(std::function<void(CrashReportConsentAnswer)> answered) override {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Orvane"),
                                QStringLiteral("Orvane quit unexpectedly last time."));
    box->setObjectName(QStringLiteral("orv-crash-report-consent"));
    box->setInformativeText(QStringLiteral(
        "Send an anonymous crash report to help fix it? The report contains only the crash type, the code "
        "location, your macOS version, and the app version \u2014 no file contents, no keys, and no personal "
        "data. Nothing is sent unless you choose Send report."));
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // One role for all three, so the box keeps them in the order they are added.
    QPushButton* send = box->addButton(QStringLiteral("Send report"), QMessageBox::ActionRole);
    QPushButton* notNow = box->addButton(QStringLiteral("Not now"), QMessageBox::ActionRole);
    QPushButton* never = box->addButton(QStringLiteral("Never ask again"), QMessageBox::ActionRole);
    send->setObjectName(QStringLiteral("orv-crash-report-send"));
    notNow->setObjectName(QStringLiteral("orv-crash-report-not-now"));
    never->setObjectName(QStringLiteral("orv-crash-report-never"));
    box->setDefaultButton(send);
    box->setEscapeButton(notNow);
    QObject::connect(box, &QMessageBox::finished, box, [box, send, never, answered = std::move(answered)] {
      const QAbstractButton* clicked = box->clickedButton();
      answered(clicked == send    ? CrashReportConsentAnswer::sendReport
               : clicked == never ? CrashReportConsentAnswer::neverAskAgain
                                  : CrashReportConsentAnswer::notNow);
    });
    fitMessageBox(box);
    // Shown without a nested event loop. Not open(): that makes the box window-modal, and with no
    // parent window it would then block nothing.
    box->show();
    // In front of whatever else is on screen.
    box->raise();
    box->activateWindow();
  }
};

}  // namespace

std::shared_ptr<CrashReportConsent> makeCrashReportConsentDialog() {
  return std::make_shared<CrashReportConsentDialog>();
}

}  // namespace orv
