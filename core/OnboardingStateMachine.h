/*
 * Declares the four onboarding steps in flow order, the list of all of them, and the step
 * conversion and transition functions.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orv {

enum class OnboardingStep { welcome, turnOn, connect, key };

// onboardingStepFromRawValue searches this list, so a new step must be added here as well as to
// the enum.
constexpr std::array<OnboardingStep, 4> allOnboardingSteps{OnboardingStep::welcome, OnboardingStep::turnOn,
                                                           OnboardingStep::connect, OnboardingStep::key};

std::string_view rawValue(OnboardingStep step);
std::optional<OnboardingStep> onboardingStepFromRawValue(std::string_view raw);

namespace OnboardingStateMachine {

OnboardingStep nextStep(bool brokerReady, bool hasConnection, OnboardingStep current);

}  // namespace OnboardingStateMachine

}  // namespace orv
