#pragma once

namespace orv::platform {

// A user-presence check the caller has already made (Touch ID or the login password). A key backend
// whose key demands user presence for every private-key use may accept such a context instead of
// asking the user again. Each platform's presence layer derives its own context from this.
class AuthenticationContext {
 public:
  virtual ~AuthenticationContext() = default;
};

}  // namespace orv::platform
