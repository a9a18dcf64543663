#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace orv {

// Why a run of the service script failed. Each case has one fixed description; the payload travels
// with the error for diagnosis but is never shown.
class LocalServiceControlError : public std::exception {
 public:
  enum class Kind {
    invalidStatus,  // payload: the script's whole standard output
    timedOut,       // payload: the command word
    qaHarnessReadOnly,
    missingServiceBundle,
    missingNode,
    commandFailed,
  };

  explicit LocalServiceControlError(Kind kind, std::string payload = {});

  Kind kind() const { return kind_; }
  const std::string& payload() const { return payload_; }
  const char* what() const noexcept override;

  static std::string_view description(Kind kind);

 private:
  Kind kind_;
  std::string payload_;
};

}  // namespace orv
