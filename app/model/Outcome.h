#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace orv {

// The failure side of an outcome: its description and the exception it came from.
class OutcomeFailure {
 public:
  // Empty on success.
  const std::string& failure() const { return failure_; }
  // Null on success.
  const std::exception_ptr& error() const { return error_; }
  // `read` applied to the exception the failure came from when it is an E; else nothing.
  template <typename E, typename Read>
  auto readError(Read read) const -> std::optional<std::invoke_result_t<Read, const E&>> {
    if (!error_) return std::nullopt;
    try {
      std::rethrow_exception(error_);
    } catch (const E& error) {
      return read(error);
    } catch (...) {
      // Another kind: nothing to read.
    }
    return std::nullopt;
  }

 protected:
  OutcomeFailure(std::string failure, std::exception_ptr error)
      : failure_(std::move(failure)), error_(std::move(error)) {}

 private:
  std::string failure_;
  std::exception_ptr error_;
};

// A value, or the description of the failure that came instead.
template <typename T>
class Outcome : public OutcomeFailure {
 public:
  static Outcome success(T value) { return Outcome(std::move(value), {}, nullptr); }
  static Outcome failure(std::string description, std::exception_ptr error = nullptr) {
    return Outcome(std::nullopt, std::move(description), std::move(error));
  }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  using OutcomeFailure::failure;

 private:
  Outcome(std::optional<T> value, std::string failure, std::exception_ptr error)
      : OutcomeFailure(std::move(failure), std::move(error)), value_(std::move(value)) {}

  std::optional<T> value_;
};

// A step with no value that ended, or the description of the failure that came instead.
template <>
class Outcome<void> : public OutcomeFailure {
 public:
  static Outcome success() { return Outcome(true, {}, nullptr); }
  static Outcome failure(std::string description, std::exception_ptr error = nullptr) {
    return Outcome(false, std::move(description), std::move(error));
  }

  explicit operator bool() const { return succeeded_; }
  using OutcomeFailure::failure;

 private:
  Outcome(bool succeeded, std::string failure, std::exception_ptr error)
      : OutcomeFailure(std::move(failure), std::move(error)), succeeded_(succeeded) {}

  bool succeeded_;
};

// How a failure reads: the description it gets from the exception thrown.
using FailureDescription = std::function<std::string(const std::exception&)>;

inline std::string ownDescription(const std::exception& error) { return error.what(); }

// Awaits `task`: its value, or the failure `describe` words from what it threw (by default the
// exception's own description).
template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task, FailureDescription describe = ownDescription) {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::string failure;
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      value = true;
    } else {
      value = co_await std::move(task);
    }
  } catch (const std::exception& thrown) {
    failure = describe(thrown);
    error = std::current_exception();
  }
  if (!value) co_return Outcome<T>::failure(std::move(failure), std::move(error));
  if constexpr (std::is_void_v<T>) {
    co_return Outcome<T>::success();
  } else {
    co_return Outcome<T>::success(std::move(*value));
  }
}

// Calls `step`: its value, or the failure `describe` words from what it threw.
template <typename T>
Outcome<T> outcomeOfCall(const std::function<T()>& step, const FailureDescription& describe = ownDescription) {
  try {
    if constexpr (std::is_void_v<T>) {
      step();
      return Outcome<T>::success();
    } else {
      return Outcome<T>::success(step());
    }
  } catch (const std::exception& thrown) {
    return Outcome<T>::failure(describe(thrown), std::current_exception());
  }
}

namespace detail {

// Awaits the requests from the I-th on, so that none of a group outlives the caller; their
// outcomes no longer matter.
template <std::size_t I, typename Requests>
QCoro::Task<void> settleFrom(Requests& requests) {
  if constexpr (I < std::tuple_size_v<Requests>) {
    try {
      co_await std::get<I>(requests);
    } catch (...) {
      // Dropped with the group.
    }
    co_await settleFrom<I + 1>(requests);
  }
  co_return;
}

// Awaits the requests in order from the I-th on, storing each value; the first failure settles the
// rest and is returned.
template <std::size_t I, typename Requests, typename Values>
QCoro::Task<std::optional<std::string>> awaitFrom(Requests& requests, Values& values) {
  if constexpr (I == std::tuple_size_v<Requests>) {
    co_return std::nullopt;
  } else {
    std::optional<std::string> failure;
    try {
      std::get<I>(values) = co_await std::get<I>(requests);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure) {
      co_await settleFrom<I + 1>(requests);
      co_return failure;
    }
    co_return co_await awaitFrom<I + 1>(requests, values);
  }
}

template <typename... T>
std::tuple<T...> unwrapAll(std::tuple<std::optional<T>...>& values) {
  return std::apply([](std::optional<T>&... value) { return std::tuple<T...>(std::move(*value)...); }, values);
}

}  // namespace detail

// Requests already started together, awaited in the given order: all their values, or the first
// failure's description once the requests still outstanding have ended too.
template <typename... T>
QCoro::Task<Outcome<std::tuple<T...>>> allOf(QCoro::Task<T>... started) {
  std::tuple<QCoro::Task<T>...> requests(std::move(started)...);
  std::tuple<std::optional<T>...> values;
  std::optional<std::string> failure = co_await detail::awaitFrom<0>(requests, values);
  if (failure) co_return Outcome<std::tuple<T...>>::failure(std::move(*failure));
  co_return Outcome<std::tuple<T...>>::success(detail::unwrapAll<T...>(values));
}

}  // namespace orv
