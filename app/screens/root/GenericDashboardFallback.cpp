#include "app/screens/root/GenericDashboardFallback.h"

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "app/design/BrandPalette.h"
#include "app/design/CenteredCard.h"
#include "app/design/LabelButton.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"
#include "app/model/SettingsFace.h"
#include "app/screens/root/WebViewFallbackState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace GenericDashboardFallbackText;

GenericDashboardFallback::GenericDashboardFallback(SettingsFace& model, URLOpener& opener,
                                                   std::function<void()> onRetry, QWidget* parent)
    : ORVWindowBackground(parent), model_(model), opener_(opener), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("orv-dashboard-fallback"));
  setPalette(brandPalette());

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  header->setSpacing(14);
  auto* icon = new SymbolImage(
      qtext(symbol), {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::largeTitle), .tint = BrandPalette::amber});
  icon->setObjectName(QStringLiteral("orv-dashboard-fallback-symbol"));
  header->addWidget(icon, 0, Qt::AlignTop);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(4);
  auto* titleLabel = styledLabel(qtext(title), textFont(TextStyle::title2, QFont::DemiBold), BrandPalette::textPrimary);
  titleLabel->setObjectName(QStringLiteral("orv-dashboard-fallback-title"));
  auto* messageLabel = styledLabel(qtext(message), textFont(TextStyle::subheadline), BrandPalette::textSecondary);
  messageLabel->setObjectName(QStringLiteral("orv-dashboard-fallback-message"));
  messageLabel->setWordWrap(true);
  headings->addWidget(titleLabel);
  headings->addWidget(messageLabel);
  header->addLayout(headings, 1);
  column->addLayout(header);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* retry = new LabelButton(qtext(tryAgain), {.systemImage = qtext(tryAgainSymbol),
                                                  .style = LabelButtonStyle::borderedProminent,
                                                  .tint = BrandPalette::accent,
                                                  .size = ControlSize::large});
  retry->setObjectName(QStringLiteral("orv-dashboard-fallback-try-again"));
  retry->setToolTip(qtext(tryAgainHelp));
  auto* browser = new LabelButton(
      qtext(openInBrowser),
      {.systemImage = qtext(openInBrowserSymbol), .style = LabelButtonStyle::bordered, .size = ControlSize::large});
  browser->setObjectName(QStringLiteral("orv-dashboard-fallback-open-in-browser"));
  browser->setToolTip(qtext(openInBrowserHelp));
  buttons->addWidget(retry);
  buttons->addWidget(browser);
  buttons->addStretch(1);
  column->addLayout(buttons);

  connect(retry, &QPushButton::clicked, this, [this] {
    // The caller's action may replace this card: it runs from a copy.
    const std::function<void()> retryAction = onRetry_;
    if (retryAction) retryAction();
  });
  // The address current at the click, not the one the card was built with.
  connect(browser, &QPushButton::clicked, this,
          [this] { BrowserHandoffQAReceipt::openDashboard(model_.brokerURL(), opener_); });

  centerCard(this, content,
             {.maxWidth = 520, .margin = 40, .card = {.padding = 28, .tint = BrandPalette::amber, .radius = 12}});
}

}  // namespace orv
