/*
 * Shows one master key as a card. A section header carries the handoff placeholder text as its
 * title and the key's name as its subtitle. The header sits in an 18-pixel-padded card that fills
 * the widget through a margin-free layout.
 */
#include "app/screens/HandoffCard.h"

#include "app/screens/OverviewScreenState.h"
#include "app/shell/BrandPalette.h"
#include "app/shell/ORVCard.h"
#include "app/shell/SectionHeader.h"
#include "app/shell/ShellText.h"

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
  // A key with an empty name is shown by its id instead.
  const std::string name = key_.name.empty() ? key_.id : key_.name;
  column->addWidget(new SectionHeader(qtext(OverviewText::handoffPlaceholder),
                                      {.subtitle = qtext(name), .systemImage = QStringLiteral("key.fill")}));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ORVCard({.padding = 18}, content));
}

}  // namespace orv
