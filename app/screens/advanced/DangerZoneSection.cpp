#include "app/screens/advanced/DangerZoneSection.h"

#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"
#include "app/screens/common/OperationButton.h"

#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace DangerZoneSectionText;

DangerZoneSection::DangerZoneSection(ApprovalsFace& model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = BrandPalette::danger, .radius = 12}, new QWidget, parent) {
  setObjectName(QStringLiteral("orv-danger-zone-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new SectionHeader(qtext(title), {.systemImage = qtext(symbol), .tint = BrandPalette::danger}));

  QLabel* message = styledLabel(qtext(explanation), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  message->setObjectName(QStringLiteral("orv-danger-zone-message"));
  message->setWordWrap(true);
  column->addWidget(message);

  // Never disabled and never spinning, as the section reads nothing of the model.
  auto* revoke = new OperationButton({.title = revokeAll,
                                      .symbol = revokeAllSymbol,
                                      .help = revokeAllHelp,
                                      .name = "orv-danger-zone-revoke-all",
                                      .style = LabelButtonStyle::borderedProminent,
                                      .tint = BrandPalette::danger});
  // Only the confirmation: the revocation itself runs from the main window's dialog.
  connect(revoke, &QPushButton::clicked, this, &DangerZoneSection::killSwitchConfirmationRequested);
  auto* off = new OperationButton(
      {.title = disable, .symbol = disableSymbol, .help = disableHelp, .name = "orv-danger-zone-disable"});
  // A second click while the first request runs sends a second, identical one.
  connect(off, &QPushButton::clicked, this, [&model] { model.setKillSwitch(false); });
  column->addWidget(operationButtonRow({revoke, off}));
}

}  // namespace orv
