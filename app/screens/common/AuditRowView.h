#pragma once

#include "app/broker/AuditRecords.h"

#include <QColor>
#include <QWidget>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace AuditRowText {
inline constexpr std::string_view allowedSymbol = "checkmark.circle.fill";
inline constexpr std::string_view refusedSymbol = "exclamationmark.triangle.fill";
}  // namespace AuditRowText

// What one audit row shows of its event.
struct AuditRowContent {
  // "#" and the plain decimal sequence, no digit grouping.
  std::string sequence{};
  std::string action{};
  std::string decision{};
  // The check for exactly "allow" in success green, else the warning triangle in amber.
  std::string decisionSymbol{};
  QColor decisionTint{};
  // The hash's first 10 characters, or all of a shorter one.
  std::string hashPrefix{};

  friend bool operator==(const AuditRowContent&, const AuditRowContent&) = default;

  static AuditRowContent of(const AuditEvent& event);
};

// The last `limit` events of the broker's list, the last first (newest first when the broker lists oldest
// first); the list is not sorted.
std::vector<AuditEvent> recentEventsOf(const std::vector<AuditEvent>& events, size_t limit);

// One compact row of the audit chain: sequence, action, decision with its symbol and the start of the
// event's hash, on a faint rounded background. Broker texts are shown as plain text. Parts:
// "orv-audit-row-sequence", "orv-audit-row-action", "orv-audit-row-decision", "orv-audit-row-hash".
class AuditRowView : public QWidget {
  Q_OBJECT
 public:
  explicit AuditRowView(const AuditEvent& event, QWidget* parent = nullptr);

  const AuditRowContent& content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AuditRowContent content_;
};

}  // namespace orv
