#pragma once

#include <functional>
#include <memory>

namespace orv {

// The user's answer to the offer to send a crash report.
enum class CrashReportConsentAnswer { sendReport, notNow, neverAskAgain };

// Asks the user whether to send a crash report. Tests answer in its place.
class CrashReportConsent {
 public:
  virtual ~CrashReportConsent() = default;
  // Shows the question and returns at once; `answered` runs once, on the main thread, with the answer.
  virtual void ask(std::function<void(CrashReportConsentAnswer)> answered) = 0;
};

// An application-modal message box, shown without waiting for it, with the buttons "Send report" (the default), "Not
// now" and "Never ask again", in that order; closing it otherwise answers "Not now".
std::shared_ptr<CrashReportConsent> makeCrashReportConsentDialog();

}  // namespace orv
