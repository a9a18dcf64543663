#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/screens/common/AgentHandoffVerificationReceiptState.h"

#include <QWidget>

namespace orv {

class HandoffFace;

// The framed receipt of one handoff verification: the verdict with the time of the check, the facts
// checked, and a line per step with its outcome. A pure view of the report, drawn once: a caller shows
// a new report with a new receipt. Parts: "orv-handoff-receipt-headline", "-checked-at", "-fact",
// "-step".
class AgentHandoffVerificationReceipt : public QWidget {
  Q_OBJECT
 public:
  // The model copies a fact's value and must outlive the receipt.
  AgentHandoffVerificationReceipt(HandoffFace& model, const AgentHandoffVerificationReport& report,
                                  bool showsConfigPath, QWidget* parent = nullptr);

  const AgentHandoffVerificationReceiptState& state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AgentHandoffVerificationReceiptState state_;
};

}  // namespace orv
