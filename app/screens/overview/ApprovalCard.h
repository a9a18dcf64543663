#pragma once

#include "app/screens/overview/OverviewScreenState.h"

#include <functional>
#include <optional>

class QLabel;

namespace orv {

class LabelButton;
class ORVCard;

// The amber card shown while one system approval is left ("orv-overview-approval"): the guidance, the
// buttons that unlock the vault and re-trust the unlock item (each with its own spinner), and the trust
// message of the last repair when there is one.
class ApprovalCard {
 public:
  struct Actions {
    std::function<void()> unlock;
    std::function<void()> repair;
  };
  explicit ApprovalCard(Actions actions);

  ORVCard* widget() const { return card_; }
  // Hidden without an approval.
  void apply(const std::optional<KeychainApprovalState>& approval);

 private:
  ORVCard* card_;
  QLabel* guidance_;
  QLabel* message_;
  LabelButton* unlock_;
  LabelButton* repair_;
};

}  // namespace orv
