#pragma once

#include "app/broker/BrokerClientError.h"

#include <gtest/gtest.h>

#include <functional>

namespace orv::test {

// The refusal an operation raised, checked to be a BrokerClientError.
inline BrokerClientError refusalOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const BrokerClientError& error) {
    return error;
  }
  ADD_FAILURE() << "no BrokerClientError";
  return BrokerClientError::requestFailed(0, "");
}

}  // namespace orv::test
