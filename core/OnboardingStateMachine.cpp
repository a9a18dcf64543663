/*
 * Converts onboarding steps to and from their stored words and advances the onboarding flow.
 * nextStep moves forward only when the current step's condition holds and otherwise stays put, so
 * it can be called again whenever broker or connection state changes.
 */
#include "core/OnboardingStateMachine.h"

namespace orv {

std::string_view rawValue(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome: return "welcome";
    case OnboardingStep::turnOn: return "turnOn";
    case OnboardingStep::connect: return "connect";
    case OnboardingStep::key: return "key";
  }
  // Reached only for a value outside the enum's cases.
  return "welcome";
}

std::optional<OnboardingStep> onboardingStepFromRawValue(std::string_view raw) {
  for (const OnboardingStep step : allOnboardingSteps) {
    if (rawValue(step) == raw) return step;
  }
  return std::nullopt;
}

namespace OnboardingStateMachine {

// hasConnection matters only at connect and brokerReady only at turnOn; welcome always advances,
// and key never changes.
OnboardingStep nextStep(bool brokerReady, bool hasConnection, OnboardingStep current) {
  switch (current) {
    case OnboardingStep::welcome: return OnboardingStep::turnOn;
    case OnboardingStep::turnOn: return brokerReady ? OnboardingStep::connect : OnboardingStep::turnOn;
    case OnboardingStep::connect: return hasConnection ? OnboardingStep::key : OnboardingStep::connect;
    case OnboardingStep::key: return OnboardingStep::key;
  }
  return current;
}

}  // namespace OnboardingStateMachine

}  // namespace orv
