/*
 * Provides the fixed catalogue of route templates, plus a std::hash so that templates can be keys
 * in unordered containers.
 */
#include "core/RouteTemplate.h"

#include "core/ProviderAPIOrigins.h"

#include <initializer_list>

namespace orv {

const std::vector<RouteTemplate>& RouteTemplate::catalog() {
  // Built once on the first call and kept for the life of the program, so callers may hold the
  // returned reference. The custom entry has an empty origin and the root path.
  static const std::vector<RouteTemplate> templates{
      {"github-read-profile", "github", "GitHub \u2014 read my profile", "Let the agent read your GitHub profile only.",
       "low", ProviderAPIOrigins::github, "/user", "GET", "authorization_bearer"},
      {"github-list-repos", "github", "GitHub \u2014 list my repositories", "Let the agent list your repositories.",
       "low", ProviderAPIOrigins::github, "/user/repos", "GET", "authorization_bearer"},
      {"sentry-list-orgs", "sentry", "Sentry \u2014 list organizations",
       "Let the agent list your Sentry organizations.", "low", ProviderAPIOrigins::sentry, "/api/0/organizations/",
       "GET", "authorization_bearer"},
      {"vercel-list-projects", "vercel", "Vercel \u2014 list projects", "Let the agent list your Vercel projects.",
       "low", ProviderAPIOrigins::vercel, "/v9/projects", "GET", "authorization_bearer"},
      {"posthog-capture-event", "posthog", "PostHog \u2014 capture an event",
       "Let the agent send a single analytics event.", "medium", ProviderAPIOrigins::posthog, "/capture/", "POST",
       "authorization_bearer"},
      {"custom", "custom", "Custom route\u2026", "Define your own origin, path, and methods.", "low", "", "/", "GET",
       "authorization_bearer"},
  };
  return templates;
}

}  // namespace orv

// Folds all nine string fields in one fixed order. These are the same fields the defaulted
// equality compares, so equal templates always hash alike.
size_t std::hash<orv::RouteTemplate>::operator()(const orv::RouteTemplate& route) const noexcept {
  size_t seed = 0;
  // The field order matters: each step mixes in the running seed, so swapping the contents of two
  // fields changes the result.
  for (const std::string* field : {&route.id, &route.connectorId, &route.title, &route.intent, &route.risk,
                                   &route.origin, &route.path, &route.methods, &route.placement}) {
    // The usual hash_combine mix, so equal fields in different places give different hashes.
    seed ^= std::hash<std::string>{}(*field) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}
