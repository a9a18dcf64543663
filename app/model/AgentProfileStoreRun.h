#pragma once

// The model's way to call the agent profile store, whose calls touch files and the key backend and
// so must not run on the main thread. Included by the sources that call it.
#include "app/model/AppModel.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace orv {

// The store call that asks whether a key is stored under the profile.
inline std::function<bool(const LocalAgentProfileStore&)> profileStoreHoldsKey(std::string profile) {
  return [profile = std::move(profile)](const LocalAgentProfileStore& store) { return store.hasOrvane(profile); };
}

template <typename Result>
QCoro::Task<Result> AppModel::runAgentProfileStore(
    std::function<Result(const LocalAgentProfileStore&)> operation) const {
  using Value = std::conditional_t<std::is_void_v<Result>, bool, Result>;
  // The worker hands its error back as it was thrown: through the future it would arrive wrapped
  // in QUnhandledException.
  struct Finished {
    std::optional<Value> value;
    std::exception_ptr error;
  };
  // The worker gets its own copy and nothing of the model, which may be gone when it ends.
  auto work = [store = agentProfileStore, operation = std::move(operation)]() -> Finished {
    try {
      if constexpr (std::is_void_v<Result>) {
        operation(store);
        return {true, nullptr};
      } else {
        return {operation(store), nullptr};
      }
    } catch (...) {
      return {std::nullopt, std::current_exception()};
    }
  };
  QFuture<Finished> running = QtConcurrent::run(std::move(work));
  Finished finished = co_await running;
  if (finished.error) std::rethrow_exception(finished.error);
  if constexpr (!std::is_void_v<Result>) co_return std::move(*finished.value);
}

}  // namespace orv
