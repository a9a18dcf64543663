#pragma once

#include <functional>
#include <string>

class QLabel;

namespace orv {

class ORVCard;

// The amber card shown when the background service could not start ("orv-overview-recovery"): why, a
// button that opens the log folder, one that copies the redacted debug information, and the last resort.
class RecoveryCard {
 public:
  struct Actions {
    std::function<void()> openLogs;
    std::function<void()> copyDebugInfo;
  };
  explicit RecoveryCard(Actions actions);

  ORVCard* widget() const { return card_; }
  void apply(bool shows, const std::string& detail);

 private:
  ORVCard* card_;
  QLabel* detail_;
};

}  // namespace orv
