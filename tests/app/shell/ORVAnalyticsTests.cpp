// The inert analytics wrapper: consent in the user defaults, the initialized mark, the event names, and
// sends that change nothing.
#include "app/shell/ORVAnalytics.h"
#include "tests/support/InMemoryPreferences.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

using namespace Qt::StringLiterals;

// Each test gets fresh in-memory defaults; members are initialised in declaration order, so
// settings is built over defaults and the wrapper over settings.
class Analytics : public ::testing::Test {
 protected:
  std::shared_ptr<test::InMemoryPreferences> defaults = std::make_shared<test::InMemoryPreferences>();
  ORVAnalyticsSettings settings{defaults};
  ORVAnalytics analytics{settings};
};

TEST_F(Analytics, ConsentIsOffUntilGivenAndGivingItInitializesOnce) {
  // With no stored consent, initialize leaves the wrapper uninitialised.
  analytics.initialize();
  EXPECT_FALSE(analytics.isInitialized());
  EXPECT_FALSE(settings.isEnabled());
  EXPECT_FALSE(defaults->contains(ORVAnalyticsSettings::key)) << "reading stores nothing";

  analytics.setConsent(true);
  // Uses the literal key rather than ORVAnalyticsSettings::key, so the stored key's exact spelling
  // is checked too.
  EXPECT_EQ(defaults->value(u"com.orvane.analytics.enabled"_s), QVariant(true));
  EXPECT_TRUE(analytics.isInitialized());

  analytics.setConsent(false);
  EXPECT_EQ(defaults->value(ORVAnalyticsSettings::key), QVariant(false));
  EXPECT_FALSE(settings.isEnabled());
  EXPECT_TRUE(analytics.isInitialized()) << "withdrawing leaves the mark";

  // Consent stored by an earlier run initializes a new wrapper.
  defaults->setValue(ORVAnalyticsSettings::key, true);
  // A second wrapper over the same settings reads the consent written as if by an earlier run and
  // initialises from it.
  ORVAnalytics later(settings);
  later.initialize();
  EXPECT_TRUE(later.isInitialized());
}

TEST_F(Analytics, EverySendLeavesTheDefaultsAsTheyWereWithAndWithoutConsent) {
  // Each send path is named, so SCOPED_TRACE points at the one that wrote to the defaults.
  const std::vector<std::pair<const char*, std::function<void(ORVAnalytics&)>>> sends = {
      {"send",
       [](ORVAnalytics& a) {
         a.send(ORVAnalyticsEvent::connectorLinked, {{"connector", "github"}});
       }},
      {"app launched", [](ORVAnalytics& a) { a.sendAppLaunched(); }},
      {"agent key created", [](ORVAnalytics& a) { a.sendAgentKeyCreated(); }},
      {"connector linked", [](ORVAnalytics& a) { a.sendConnectorLinked(); }},
      {"aha moment", [](ORVAnalytics& a) { a.sendAhaMomentReached(); }},
      {"kill switch on", [](ORVAnalytics& a) { a.sendKillSwitchToggled(true); }},
      {"kill switch off", [](ORVAnalytics& a) { a.sendKillSwitchToggled(false); }},
  };
  // An unrelated value already in the defaults means a send that cleared or rewrote the store
  // would show up in the comparison.
  defaults->setValue(u"orvForceDarkAppearance"_s, true);
  // Three states: never set (the empty optional skips setConsent), withdrawn and given; the
  // snapshot is taken after setConsent, so its own write is not counted.
  for (const std::optional<bool> consent : {std::optional<bool>(), std::optional<bool>(false), std::optional(true)}) {
    if (consent) analytics.setConsent(*consent);
    const auto before = defaults->values;
    const int syncs = defaults->syncCount;
    for (const auto& [name, send] : sends) {
      SCOPED_TRACE(name);
      send(analytics);
      EXPECT_EQ(defaults->values, before);
      EXPECT_EQ(defaults->syncCount, syncs);
    }
  }
}

TEST(ORVAnalyticsEvent, RawValuesMatchExactly) {
  const std::pair<ORVAnalyticsEvent::Value, const char*> names[] = {
      {ORVAnalyticsEvent::appLaunched, "app.launched"},
      {ORVAnalyticsEvent::agentKeyCreated, "agent_key.created"},
      {ORVAnalyticsEvent::connectorLinked, "connector.linked"},
      {ORVAnalyticsEvent::ahaMomentReached, "aha_moment.reached"},
      {ORVAnalyticsEvent::killSwitchToggled, "kill_switch.toggled"},
  };
  for (const auto& [event, raw] : names) {
    EXPECT_EQ(ORVAnalyticsEvent(event).rawValue(), raw);
    EXPECT_EQ(ORVAnalyticsEvent::fromRawValue(raw), std::optional<ORVAnalyticsEvent>(event)) << raw;
  }
  // Changes of case, surrounding spaces and the empty string are all refused: fromRawValue matches
  // whole strings exactly.
  for (const char* other : {"App.launched", "app.Launched", "APP.LAUNCHED", "", " app.launched", "app.launched "}) {
    EXPECT_EQ(ORVAnalyticsEvent::fromRawValue(other), std::nullopt) << '"' << other << '"';
  }
}

}  // namespace
}  // namespace orv
