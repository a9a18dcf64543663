/*
 * Builds the two broker error types. A failed answer keeps its status and message and also writes
 * both into the runtime_error text. A transport error turns its kind into a fixed description and
 * uses the network layer's text only for Kind::other.
 */
#include "app/broker/BrokerClientError.h"

#include <utility>

namespace orv {

BrokerClientError BrokerClientError::requestFailed(int status, std::string message) {
  return BrokerClientError(status, std::move(message));
}

// what() reads "Broker request failed with HTTP 401: <message>", while message() returns the
// message alone.
BrokerClientError::BrokerClientError(int status, std::string message)
    : std::runtime_error("Broker request failed with HTTP " + std::to_string(status) + ": " + message),
      status_(status),
      message_(std::move(message)) {}

namespace {

std::string transportDescription(BrokerTransportError::Kind kind, const std::string& otherDescription) {
  using Kind = BrokerTransportError::Kind;
  switch (kind) {
    case Kind::cannotConnectToHost: return "Could not connect to the server.";
    case Kind::timedOut: return "The request timed out.";
    case Kind::answerTooLarge: return "The broker's answer is too large.";
    case Kind::networkConnectionLost: return "The network connection was lost.";
    case Kind::cannotFindHost: return "A server with the specified hostname could not be found.";
    case Kind::cancelled: return "cancelled";
    case Kind::other: break;
  }
  // When Kind::other comes with an empty network text, the generic message stands in.
  return otherDescription.empty() ? "An unknown error occurred." : otherDescription;
}

}  // namespace

BrokerTransportError::BrokerTransportError(Kind kind, const std::string& otherDescription)
    : std::runtime_error(transportDescription(kind, otherDescription)), kind_(kind) {}

}  // namespace orv
