/*
 * Checks that the route template catalogue is a fixed, ordered list of six entries. Every entry
 * uses bearer placement, and only the last one is custom. Whether a template counts as custom
 * depends on its connector alone. Equality and hashing take every string field into account, so
 * templates can be used as keys in an unordered set.
 */
#include "core/RouteTemplate.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orv {
namespace {

TEST(RouteTemplate, CatalogueIsTheFixedPickerList) {
  const auto& catalog = RouteTemplate::catalog();
  const std::vector<std::string> ids{"github-read-profile",  "github-list-repos",     "sentry-list-orgs",
                                     "vercel-list-projects", "posthog-capture-event", "custom"};
  ASSERT_EQ(catalog.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const RouteTemplate& route = catalog[i];
    EXPECT_EQ(route.id, ids[i]);
    EXPECT_EQ(route.placement, "authorization_bearer") << route.id;
    EXPECT_EQ(route.isCustom(), i == ids.size() - 1) << route.id;
    if (route.isCustom()) continue;
    // An https origin: scheme and host only.
    EXPECT_EQ(route.origin.rfind("https://", 0), 0u) << route.id;
    EXPECT_EQ(route.origin.find('/', 8), std::string::npos) << route.id;
  }
  EXPECT_EQ(catalog[0].title, "GitHub \u2014 read my profile");
  EXPECT_EQ(catalog[4], (RouteTemplate{"posthog-capture-event", "posthog", "PostHog \u2014 capture an event",
                                       "Let the agent send a single analytics event.", "medium",
                                       "https://us.i.posthog.com", "/capture/", "POST", "authorization_bearer"}));
  EXPECT_EQ(catalog[5],
            (RouteTemplate{"custom", "custom", "Custom route\u2026", "Define your own origin, path, and methods.",
                           "low", "", "/", "GET", "authorization_bearer"}));
}

// Giving the custom entry a real connector makes it non-custom, and giving the first entry the
// custom connector makes it custom, so id and the other fields play no part in isCustom.
TEST(RouteTemplate, CustomnessComesFromTheConnector) {
  RouteTemplate route = RouteTemplate::catalog().back();
  route.connectorId = "github";
  EXPECT_FALSE(route.isCustom());
  route = RouteTemplate::catalog().front();
  route.connectorId = "custom";
  EXPECT_TRUE(route.isCustom());
}

TEST(RouteTemplate, EqualityCoversEveryFieldAndTemplatesHash) {
  // Every catalogue entry survives insertion into the hash set, so no two entries compare equal.
  const std::unordered_set<RouteTemplate> all(RouteTemplate::catalog().begin(), RouteTemplate::catalog().end());
  EXPECT_EQ(all.size(), RouteTemplate::catalog().size());
  const RouteTemplate base = RouteTemplate::catalog().front();
  // Walks all nine string fields through pointers to members and appends to one at a time; each
  // single change must break equality and also miss in the hash set.
  for (std::string RouteTemplate::*field : {&RouteTemplate::id, &RouteTemplate::connectorId, &RouteTemplate::title,
                                            &RouteTemplate::intent, &RouteTemplate::risk, &RouteTemplate::origin,
                                            &RouteTemplate::path, &RouteTemplate::methods, &RouteTemplate::placement}) {
    RouteTemplate changed = base;
    changed.*field += "x";
    EXPECT_NE(changed, base);
    EXPECT_FALSE(all.contains(changed));
  }
  EXPECT_TRUE(all.contains(base));
}

}  // namespace
}  // namespace orv
