#pragma once

// The operation primitive's steps (AppModel::attempt, AppModel::runRequest) and its door to the
// broker (AppModel::sendToTrustedBroker). Included by the sources whose commands use them.
#include "app/model/AppModel.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace orv {

template <typename T>
QCoro::Task<Outcome<T>> AppModel::attempt(QCoro::Task<T> step, FailureWording wording) {
  const Alive alive(*this);
  FailureDescription describe = [this, alive, wording](const std::exception& error) {
    return alive ? describeFailure(error, wording) : std::string();
  };
  QCoro::Task<Outcome<T>> outcome = outcomeOf(std::move(step), std::move(describe));
  co_return co_await std::move(outcome);
}

template <typename T>
Outcome<T> AppModel::attempt(const std::function<T()>& step, FailureWording wording) const {
  return outcomeOfCall<T>(step,
                          [this, wording](const std::exception& error) { return describeFailure(error, wording); });
}

template <typename T>
QCoro::Task<std::optional<T>> AppModel::runRequest(Request<T> request) {
  const Alive alive(*this);
  if (!request.progress.empty()) statusMessage = request.progress;
  QCoro::Task<Outcome<T>> sending = attempt(sendToTrustedBroker(request.send), request.wording);
  Outcome<T> sent = co_await std::move(sending);
  if (!alive) co_return std::nullopt;
  if (!sent) {
    if (request.onFailure) request.onFailure(sent.failure());
    fail(sent.failure());
    co_return std::nullopt;
  }
  if (request.onSuccess) request.onSuccess(*sent);
  if (request.refreshAfter) {
    co_await refresh();
    if (!alive) co_return std::nullopt;
  }
  co_return std::move(*sent);
}

template <typename T>
QCoro::Task<T> AppModel::sendToTrustedBroker(std::function<QCoro::Task<T>()> send) {
  // Checked here, after every await of the command before it, not when the command began, and with
  // no await between the check and the send.
  requireTrustedBroker();
  QCoro::Task<T> sent = send();
  co_return co_await std::move(sent);
}

}  // namespace orv
