#pragma once

#include "core/uiqa/validation/MacUiQaAuthorizationInput.h"
#include "core/uiqa/validation/MacUiQaAuthorizationResult.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

namespace orv::uiqa::MacUiQaAuthorizationValidator {

// Decides whether one step of a UI test run may proceed. The check groups run in a fixed order and
// append every rule the request breaks; a required record that is absent appends its code and ends the
// validation at once. The result holds the de-duplicated list and, only when it is empty, the run
// permit's action budget. Reads nothing but its input and never throws for any input.
MacUiQaAuthorizationResult validate(const MacUiQaAuthorizationInput& input);

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
