#pragma once

#include "core/ORVRuntimeIdentity.h"

#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// The loopback rule by which the application trusts a broker or dashboard address: plain http to
// this lane's broker port on a loopback name, and nothing else. The identity is passed in so that
// each caller judges against the identity it works with.
namespace ORVBrokerURLTrust {

// Trimmed, lower-cased, one pair of surrounding brackets removed ("[::1]" gives "::1"); absent gives "".
std::string normalizedHost(const std::optional<std::string>& host);

// "https", any other host and an address without an explicit port are refused.
bool isTrustedLoopbackComponents(const ORVRuntimeIdentity& identity, const std::optional<std::string>& scheme,
                                 const std::optional<std::string>& host, std::optional<int64_t> port);

// The components of `url` as this rule reads them (an empty scheme or host counts as absent).
bool isTrustedLoopbackURL(const ORVRuntimeIdentity& identity, const QUrl& url);

// A trusted address that names nothing beyond its scheme, host and port: no user information, no
// path but "/", no query and no fragment. The broker address is the base of every call, so anything
// more would send each call elsewhere, or keep a secret where the settings show it.
bool isTrustedBrokerAddress(const ORVRuntimeIdentity& identity, const QUrl& url);

// `url` is trusted and has the scheme, host and port of `expected`; "localhost" and "127.0.0.1" are
// different origins.
bool isSameTrustedOrigin(const ORVRuntimeIdentity& identity, const QUrl& url, const QUrl& expected);

}  // namespace ORVBrokerURLTrust

}  // namespace orv
