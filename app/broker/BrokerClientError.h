#pragma once

#include <stdexcept>
#include <string>

namespace orv {

// The broker answered with an HTTP status outside 200 through 299. Callers read the status and the
// message directly (a 401 with certain messages means an expired operator session); the
// description is the text users see and callers match.
class BrokerClientError : public std::runtime_error {
 public:
  static BrokerClientError requestFailed(int status, std::string message);

  int status() const { return status_; }
  const std::string& message() const { return message_; }

 private:
  BrokerClientError(int status, std::string message);

  int status_;
  std::string message_;
};

// The request never got an HTTP answer. The descriptions are the platform's wording, which the
// model's error texts recognise ("could not connect" means the service is not reachable).
class BrokerTransportError : public std::runtime_error {
 public:
  enum class Kind {
    cannotConnectToHost,    // nothing listens on the port
    timedOut,               // no whole answer within the client's time-out
    answerTooLarge,         // the answer is larger than any the broker sends
    networkConnectionLost,  // the peer closed or reset the connection
    cannotFindHost,
    cancelled,
    other,  // described by the network layer's own text
  };

  explicit BrokerTransportError(Kind kind, const std::string& otherDescription = {});

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace orv
