/*
 * Shows the approvals model's audit events as a card, with a header slot above a body slot.
 * makeState reads the model into an AuditSectionState, and apply then refills only what differs.
 * The header is rebuilt when the subtitle's count changes. The body is rebuilt when the shown rows
 * differ field by field, swapping in either the empty state or a new column of audit rows.
 */
#include "app/screens/advanced/AuditSection.h"

#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"
#include "app/design/TextConversion.h"
#include "app/model/ApprovalsFace.h"
#include "app/screens/common/AuditRowView.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/Slot.h"

#include <QVBoxLayout>

namespace orv {

using namespace AuditSectionText;

namespace {

// Builds a new container holding one AuditRowView per event, in the order given. It has no
// margins, so the rows line up with the header.
QWidget* auditRows(const std::vector<AuditEvent>& events) {
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("orv-audit-rows"));
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  for (const AuditEvent& event : events) column->addWidget(new AuditRowView(event));
  return rows;
}

}  // namespace

// model_ is a reference, so the approvals model must outlive this section.
AuditSection::AuditSection(const ApprovalsFace& model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      header_(new Slot(QStringLiteral("orv-audit-header-slot"))),
      body_(new Slot(QStringLiteral("orv-audit-body-slot"))) {
  setObjectName(QStringLiteral("orv-audit-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(header_);
  column->addWidget(body_);
  followModel(model_, this);
}

AuditSectionState AuditSection::makeState() const {
  return AuditSectionState::make(AuditSectionState::Inputs::read(model_));
}

void AuditSection::apply(const AuditSectionState& state) {
  if (changed(&AuditSectionState::subtitle)) {
    header_->replace(new SectionHeader(
        qtext(title), {.subtitle = qtext(state.subtitle), .systemImage = qtext(symbol), .tint = BrandPalette::pewter}));
  }
  // At most ten rows: built anew whenever the shown events change.
  if (!lastState() || !AuditSectionState::sameRows(lastState()->rows, state.rows)) {
    // The cast gives both branches of the conditional the common type QWidget*.
    body_->replace(state.rows.empty() ? static_cast<QWidget*>(new EmptyState(qtext(emptyTitle), qtext(emptyMessage),
                                                                             qtext(symbol), BrandPalette::pewter))
                                      : auditRows(state.rows));
  }
}

}  // namespace orv
