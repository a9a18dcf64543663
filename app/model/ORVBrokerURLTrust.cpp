/*
 * Judges whether an address points at this lane's loopback broker. It splits a QUrl into scheme,
 * host and port, normalises each, and compares them with fixed loopback names and the identity's
 * broker port. The broker-address check also refuses user information, a path, a query or a
 * fragment. The origin check first applies the loopback rule, then compares the two addresses'
 * normalised parts.
 */
#include "app/model/ORVBrokerURLTrust.h"

#include "support/Text.h"

namespace orv::ORVBrokerURLTrust {

namespace {

// QUrl gives an empty string for a part that is missing, so an empty part becomes nullopt here and
// the component rule treats empty and absent alike.
std::optional<std::string> component(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

std::optional<int64_t> portOf(const QUrl& url) {
  const int port = url.port();
  if (port < 0) return std::nullopt;
  return port;
}

std::string normalizedScheme(const std::optional<std::string>& scheme) {
  return lowercased(trimmed(scheme.value_or("")));
}

}  // namespace

std::string normalizedHost(const std::optional<std::string>& host) {
  if (!host) return "";
  std::string result = lowercased(trimmed(*host));
  // Only one outer pair is removed and a lone bracket is kept: "[::1]" gives "::1", while "["
  // stays "[".
  if (result.size() >= 2 && result.front() == '[' && result.back() == ']') result = result.substr(1, result.size() - 2);
  return result;
}

bool isTrustedLoopbackComponents(const ORVRuntimeIdentity& identity, const std::optional<std::string>& scheme,
                                 const std::optional<std::string>& host, std::optional<int64_t> port) {
  if (normalizedScheme(scheme) != "http") return false;
  const std::string normalized = normalizedHost(host);
  if (normalized != "127.0.0.1" && normalized != "localhost" && normalized != "::1") return false;
  return port && *port == identity.brokerPort;
}

bool isTrustedLoopbackURL(const ORVRuntimeIdentity& identity, const QUrl& url) {
  return isTrustedLoopbackComponents(identity, component(url.scheme()), component(url.host()), portOf(url));
}

bool isTrustedBrokerAddress(const ORVRuntimeIdentity& identity, const QUrl& url) {
  // An "@" with nothing before it is user information too.
  const bool userInfo = url.authority(QUrl::FullyEncoded).contains(u'@');
  const QString path = url.path(QUrl::FullyEncoded);
  return isTrustedLoopbackURL(identity, url) && !userInfo && (path.isEmpty() || path == u"/") && !url.hasQuery() &&
         !url.hasFragment();
}

bool isSameTrustedOrigin(const ORVRuntimeIdentity& identity, const QUrl& url, const QUrl& expected) {
  if (!isTrustedLoopbackURL(identity, url)) return false;
  return normalizedScheme(component(url.scheme())) == normalizedScheme(component(expected.scheme())) &&
         normalizedHost(component(url.host())) == normalizedHost(component(expected.host())) &&
         portOf(url) == portOf(expected);
}

}  // namespace orv::ORVBrokerURLTrust
