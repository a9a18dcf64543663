#include "app/screens/overview/HandoffCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/SectionHeader.h"
#include "app/design/ShellText.h"
#include "app/screens/overview/OverviewScreenState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace orv {

HandoffCard::HandoffCard(HandoffFace&, MasterKeySummary key, SidebarSelection&, QWidget* parent)
    : QWidget(parent), key_(std::move(key)) {
  setObjectName(QStringLiteral("orv-handoff-card"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  const std::string name = key_.name.empty() ? key_.id : key_.name;
  column->addWidget(new SectionHeader(qtext(OverviewText::handoffPlaceholder),
                                      {.subtitle = qtext(name), .systemImage = qtext(OverviewText::agentKeySymbol)}));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ORVCard({.padding = 18}, content));
}

}  // namespace orv
