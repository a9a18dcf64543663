/*
 * Turns a report into plain display values. The verdict text, symbol and tint all follow from
 * report.passed(). The check time becomes a short time of day in the locale. There are four fixed
 * facts, an optional Config fact, and one line per step in the report's order.
 */
#include "app/screens/common/AgentHandoffVerificationReceiptState.h"

#include "app/design/BrandPalette.h"

#include <QDateTime>
#include <QLocale>

namespace orv {

using namespace HandoffReceiptText;

AgentHandoffVerificationReceiptState AgentHandoffVerificationReceiptState::make(
    const AgentHandoffVerificationReport& report, bool showsConfigPath) {
  AgentHandoffVerificationReceiptState state;
  state.allPassed = report.passed();
  state.headline = std::string(state.allPassed ? verified : needsAttention);
  state.headlineSymbol = std::string(state.allPassed ? verifiedSymbol : needsAttentionSymbol);
  state.tint = state.allPassed ? BrandPalette::success : BrandPalette::amber;
  // The report's time point is converted to milliseconds since the epoch for QDateTime; only its
  // time of day is kept.
  const QDateTime checkedAt = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(report.checkedAt.time_since_epoch()).count());
  state.checkedAt = QLocale().toString(checkedAt.time(), QLocale::ShortFormat).toStdString();
  state.facts = {{"Profile", report.profile},
                 {"Wrapper", report.wrapperCommand},
                 {"Broker", report.brokerURL},
                 {"Vault", report.profilePath}};
  // The configuration path is dereferenced only after checking that it holds a value, and only
  // when the caller asked for it.
  if (showsConfigPath && report.configPath) state.facts.push_back({"Config", *report.configPath});
  for (const AgentHandoffVerificationStep& step : report.steps) {
    // Each step is tinted by its own outcome, so a report that needs attention can still show its
    // passing steps in green.
    state.lines.push_back({.detail = step.detail,
                           .symbol = std::string(step.ok ? passedStepSymbol : failedStepSymbol),
                           .tint = step.ok ? BrandPalette::success : BrandPalette::amber});
  }
  return state;
}

}  // namespace orv
