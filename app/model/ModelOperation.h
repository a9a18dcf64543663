#pragma once

// The operation primitive's request step (AppModel::runRequest) and its door to the broker
// (AppModel::sendToTrustedBroker). Included by the sources whose commands use them.
#include "app/model/AppModel.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace orv {

template <typename T>
QCoro::Task<std::optional<T>> AppModel::runRequest(Request<T> request) {
  const Alive alive(*this);
  if (!request.progress.empty()) statusMessage = request.progress;
  std::optional<T> value;
  std::string failure;
  try {
    QCoro::Task<T> sent = sendToTrustedBroker(request.send);
    value = co_await std::move(sent);
  } catch (const std::exception& error) {
    if (alive) failure = describeFailure(error, request.wording);
  }
  if (!alive) co_return std::nullopt;
  if (!value) {
    if (request.onFailure) request.onFailure(failure);
    fail(failure);
    co_return std::nullopt;
  }
  if (request.onSuccess) request.onSuccess(*value);
  if (request.refreshAfter) {
    co_await refresh();
    if (!alive) co_return std::nullopt;
  }
  co_return value;
}

template <typename T>
QCoro::Task<T> AppModel::sendToTrustedBroker(std::function<QCoro::Task<T>()> send) const {
  // Checked here, after every await of the command before it, not when the command began.
  requireTrustedBroker();
  QCoro::Task<T> sent = send();
  co_return co_await std::move(sent);
}

}  // namespace orv
