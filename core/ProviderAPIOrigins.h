#pragma once

namespace orv {

// The public HTTP API origin of each provider whose API the proxy reaches out of the box: scheme
// "https" and the API host, no path, no trailing slash. The proxy form's defaults and the ready-made
// proxy routes take their origins from here, so the two never disagree.
namespace ProviderAPIOrigins {

inline constexpr char github[] = "https://api.github.com";
inline constexpr char sentry[] = "https://sentry.io";
inline constexpr char vercel[] = "https://api.vercel.com";
inline constexpr char render[] = "https://api.render.com";
// The US region's.
inline constexpr char posthog[] = "https://us.i.posthog.com";

}  // namespace ProviderAPIOrigins

}  // namespace orv
