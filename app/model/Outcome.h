#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace orv {

// A value, or the description of the failure that came instead.
template <typename T>
class Outcome {
 public:
  static Outcome success(T value) { return Outcome(std::move(value), {}); }
  static Outcome failure(std::string description) { return Outcome(std::nullopt, std::move(description)); }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty on success.
  const std::string& failure() const { return failure_; }

 private:
  Outcome(std::optional<T> value, std::string failure) : value_(std::move(value)), failure_(std::move(failure)) {}

  std::optional<T> value_;
  std::string failure_;
};

// Awaits `task`: its value, or the description of what it threw.
template <typename T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task) {
  std::optional<T> value;
  std::string failure;
  try {
    value = co_await std::move(task);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (value) co_return Outcome<T>::success(std::move(*value));
  co_return Outcome<T>::failure(std::move(failure));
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
