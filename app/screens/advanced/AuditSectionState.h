#pragma once

#include "app/broker/AuditRecords.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ApprovalsFace;

namespace AuditSectionText {
inline constexpr std::string_view title = "Audit chain";
inline constexpr std::string_view symbol = "waveform.path.ecg";
// "<n> hash-chained events", for every count.
inline constexpr std::string_view countSuffix = " hash-chained events";
inline constexpr std::string_view emptyTitle = "No events";
inline constexpr std::string_view emptyMessage = "Broker decisions appear here as a tamper-evident chain.";
}  // namespace AuditSectionText

// The audit section: the count of the whole list and up to ten rows, the list's last entry first.
struct AuditSectionState {
  struct Inputs {
    std::vector<AuditEvent> events{};

    static Inputs read(const ApprovalsFace& approvals);
  };

  static constexpr size_t kRowLimit = 10;

  std::string subtitle{};
  // Empty: the empty state instead of rows.
  std::vector<AuditEvent> rows{};

  // Records compare field by field, exactly.
  static bool sameRows(const std::vector<AuditEvent>& a, const std::vector<AuditEvent>& b) {
    return std::ranges::equal(a, b, {}, &AuditEvent::fields, &AuditEvent::fields);
  }
  friend bool operator==(const AuditSectionState& a, const AuditSectionState& b) {
    return a.subtitle == b.subtitle && sameRows(a.rows, b.rows);
  }

  static AuditSectionState make(const Inputs& inputs);
};

}  // namespace orv
