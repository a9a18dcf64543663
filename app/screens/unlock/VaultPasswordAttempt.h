#pragma once

#include "app/screens/unlock/ORVVaultPasswordCopy.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace orv {

// Awaits one of the vault password operations or the forgotten-password reset, and gives the words to
// show under the field when it failed, or nothing when it succeeded.
inline QCoro::Task<std::optional<std::string>> vaultPasswordFailure(QCoro::Task<void> operation) {
  std::optional<std::string> failure;
  try {
    co_await std::move(operation);
  } catch (const std::exception& error) {
    failure = ORVVaultPasswordCopy::message(error);
  } catch (...) {
    failure = ORVVaultPasswordCopy::message(std::nullopt, {});
  }
  co_return failure;
}

}  // namespace orv
