#pragma once

#include "tests/support/TestTime.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace orv::test {

class TaskTimedOut : public std::runtime_error {
 public:
  TaskTimedOut() : std::runtime_error("the coroutine did not finish in time") {}
};

namespace detail {

template <typename T>
struct TaskOutcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
  QEventLoop* loop = nullptr;
};

// Kept as a free function: the outcome is shared, so a coroutine that outlives a timed-out test
// writes into memory that is still alive.
template <typename T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      outcome->value = co_await std::move(task);
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
  if (outcome->loop) outcome->loop->quit();
}

}  // namespace detail

// Runs the event loop until `task` finishes and returns its result or rethrows its exception.
// Throws TaskTimedOut when it takes longer than `timeout`, stretched by the test time scale since
// many tasks wait on real processes.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  auto outcome = std::make_shared<detail::TaskOutcome<T>>();
  QEventLoop loop;
  outcome->loop = &loop;
  auto driver = detail::awaitInto<T>(std::move(task), outcome);
  if (!outcome->done) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(realWait(timeout));
    loop.exec();
  }
  outcome->loop = nullptr;
  if (!outcome->done) throw TaskTimedOut();
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

}  // namespace orv::test
