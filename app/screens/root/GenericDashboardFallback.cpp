/*
 * Builds the load-failure card: a centered card with an amber symbol, title and message, and below
 * it a button row with "Try again" and "Open in browser". "Try again" only re-emits as
 * retryRequested, so the retry itself is left to whoever listens. "Open in browser" reads the
 * broker address from the settings face when clicked and passes it with the opener to
 * BrowserHandoffQAReceipt::openDashboard.
 */
#include "app/screens/root/GenericDashboardFallback.h"

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/TextConversion.h"
#include "app/model/SettingsFace.h"
#include "app/screens/common/CenteredFallbackCard.h"
#include "app/screens/root/WebViewFallbackState.h"

#include <QHBoxLayout>

#include <utility>

namespace orv {

using namespace GenericDashboardFallbackText;

GenericDashboardFallback::GenericDashboardFallback(SettingsFace& model, URLOpener& opener, QWidget* parent)
    : ORVWindowBackground(parent), model_(model), opener_(opener) {
  setObjectName(QStringLiteral("orv-dashboard-fallback"));
  // The palette is set on the card itself, so child widgets that do not set their own colors take
  // the brand colors from it.
  setPalette(brandPalette());

  const CenteredFallbackCard card =
      centerFallbackCard(this,
                         {.symbol = qtext(symbol),
                          .tint = BrandPalette::amber,
                          .title = qtext(title),
                          .message = qtext(message),
                          .name = QStringLiteral("orv-dashboard-fallback"),
                          .messageName = QStringLiteral("orv-dashboard-fallback-message")},
                         {.maxWidth = 520});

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
  // The trailing stretch takes the spare width, which keeps both buttons packed at the left of the
  // card's column.
  buttons->addStretch(1);
  card.column->addLayout(buttons);

  // This is a signal-to-signal connection, so a click on "Try again" reaches listeners as
  // retryRequested with no extra slot in between.
  connect(retry, &QPushButton::clicked, this, &GenericDashboardFallback::retryRequested);
  // The address current at the click, not the one the card was built with.
  connect(browser, &QPushButton::clicked, this,
          [this] { BrowserHandoffQAReceipt::openDashboard(model_.brokerURL(), opener_); });
}

}  // namespace orv
