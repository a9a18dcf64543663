#pragma once

#include "app/shell/CrashReportConsent.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace orv::test {

// Answers the crash-report offer in the user's place; each question waits until the test answers it.
class RecordingConsent final : public CrashReportConsent {
 public:
  void ask(std::function<void(CrashReportConsentAnswer)> answered) override {
    questions.push_back(std::move(answered));
  }
  void answerLast(CrashReportConsentAnswer answer) {
    ASSERT_FALSE(questions.empty());
    questions.back()(answer);
  }
  std::vector<std::function<void(CrashReportConsentAnswer)>> questions;
};

}  // namespace orv::test
