/*
 * Turns each broker call into one HTTP exchange. Raw paths or segment lists are percent-encoded
 * and joined onto the base URL's own path. makeRequest packs headers, body, deadline, answer cap
 * and connection check into an HttpExchangeRequest. send awaits exchangeHttp and turns every
 * outcome other than a 2xx answer into a thrown error. GETs take this route through getAt and
 * decode the bytes, while postAt serializes the JSON body first. A refused connection, and a
 * client that requires a check but has none, both fail the same way through failAsRefused.
 */
#include "app/broker/BrokerClient.h"
#include "app/broker/BrokerErrorText.h"
#include "core/OperatorSessionRules.h"
#include "support/JSON.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace orv {

namespace {

// Characters that may stand in a URL path as they are. "/" only where it separates segments.
bool isPathCharacter(unsigned char c, bool slashSeparates) {
  // The test works on bytes, so every byte of a multi-byte UTF-8 character is at or above 0x80,
  // falls past these tests and is encoded.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // With slashSeparates false a "/" becomes "%2F", which keeps an id holding "/" within one
  // segment.
  if (c == '/') return slashSeparates;
  // "%" is not in this set, so a literal "%" becomes "%25" instead of being read later as the
  // start of an escape.
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

QByteArray percentEncoded(const QString& text, bool slashSeparates) {
  static constexpr char hex[] = "0123456789ABCDEF";
  QByteArray encoded;
  // Encodes the UTF-8 bytes, not UTF-16 units: "é" is two bytes and comes out as "%C3%A9".
  for (const char c : text.toUtf8()) {
    const auto byte = static_cast<unsigned char>(c);
    if (isPathCharacter(byte, slashSeparates)) {
      encoded += c;
    } else {
      encoded += '%';
      // Writes the high nibble, then the low nibble, as uppercase hex: a space (0x20) becomes
      // "%20".
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0F];
    }
  }
  return encoded;
}

// `baseURL` with `encodedPath` (already percent-encoded, beginning with "/") after its own path.
QUrl withEncodedPath(const QUrl& baseURL, const QByteArray& encodedPath) {
  // Trailing slashes on the base path are dropped so the join never doubles them: base path
  // "/api/" plus "/v1/x" gives "/api/v1/x".
  QByteArray full = baseURL.path(QUrl::FullyEncoded).toUtf8();
  while (full.endsWith('/')) full.chop(1);
  full += encodedPath;
  QUrl url = baseURL;
  // Every byte here is ASCII, because the base path was taken fully encoded and the rest was
  // percent-encoded above, so Latin-1 loses nothing and the text is read as already encoded.
  url.setPath(QString::fromLatin1(full), QUrl::StrictMode);
  return url;
}

// connectionRefused and answered are handled in send before this is called. Any outcome not listed
// becomes Kind::other and carries the network layer's errorText.
BrokerTransportError transportError(const HttpExchangeResult& result) {
  using Kind = BrokerTransportError::Kind;
  using Outcome = HttpExchangeResult::Outcome;
  switch (result.outcome) {
    case Outcome::cannotConnect: return BrokerTransportError(Kind::cannotConnectToHost);
    case Outcome::timedOut: return BrokerTransportError(Kind::timedOut);
    case Outcome::answerTooLarge: return BrokerTransportError(Kind::answerTooLarge);
    case Outcome::connectionLost: return BrokerTransportError(Kind::networkConnectionLost);
    case Outcome::cannotFindHost: return BrokerTransportError(Kind::cannotFindHost);
    case Outcome::cancelled: return BrokerTransportError(Kind::cancelled);
    default: return BrokerTransportError(Kind::other, result.errorText);
  }
}

// How every call whose connection was refused fails.
[[noreturn]] void failAsRefused() {
  // Thrown as a BrokerClientError rather than a transport error, so callers see a refused
  // connection as an answer with this status and the identity-not-verified text.
  throw BrokerClientError::requestFailed(operatorSessionRefusedStatus,
                                         std::string(OperatorSessionText::identityNotVerified));
}

}  // namespace

QUrl BrokerClient::requestURL(const QUrl& baseURL, const QString& path) {
  QByteArray encoded = percentEncoded(path, true);
  // "v1/status" and "/v1/status" give the same URL, because the leading "/" is added only when
  // missing.
  if (!encoded.startsWith('/')) encoded.prepend('/');
  return withEncodedPath(baseURL, encoded);
}

QUrl BrokerClient::requestURL(const QUrl& baseURL, const PathSegments& path) {
  QByteArray encoded;
  for (const QString& segment : path) encoded += '/' + percentEncoded(segment, false);
  // No segments means the base path plus "/". An empty segment still adds its own "/", so {"a",
  // ""} gives "/a/".
  if (encoded.isEmpty()) encoded = "/";
  return withEncodedPath(baseURL, encoded);
}

HttpExchangeRequest BrokerClient::makeRequest(const QUrl& url, const Headers& headers,
                                              std::optional<QByteArray> body) const {
  // This runs before any header work. A client that requires a check but has none throws here,
  // inside the calling coroutine, without calling onConnectionRefused.
  if (connectionCheckRequired && !connectionCheck) failAsRefused();
  // Field names compare without regard to case, so a caller's header replaces ours of that name.
  QMap<QByteArray, std::pair<QByteArray, QByteArray>> fields;
  // Keys are lowercased names, and the pair keeps the name as written. Caller headers are set
  // last, so they replace ours, accept-encoding included. Headers then go out in the order of
  // their lowercased names.
  const auto setField = [&fields](const QByteArray& name, const QByteArray& value) {
    fields.insert(name.toLower(), {name, value});
  };
  if (body) setField("content-type", "application/json");
  // The answer as it is sent, never compressed: the size cap counts what arrives, and nothing small
  // can unpack into something huge. Loopback traffic gains nothing from compression.
  setField("accept-encoding", "identity");
  for (auto header = headers.begin(); header != headers.end(); ++header) {
    setField(header.key().toUtf8(), header.value().toUtf8());
  }

  HttpExchangeRequest request;
  // The URL is sent in its fully encoded text form.
  request.url = url.toString(QUrl::FullyEncoded).toStdString();
  for (const auto& field : fields) request.headers.push_back(field);
  request.body = std::move(body);
  request.deadline = deadline();
  request.answerCap = maximumAnswerBytes;
  request.connectionCheck = connectionCheck;
  return request;
}

std::chrono::milliseconds BrokerClient::deadline() const {
  // Seconds become milliseconds, rounded, with a floor of 1: 2.5 gives 2500 ms, and 0 or a
  // negative time-out gives 1 ms.
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(requestTimeout * 1000)));
}

QCoro::Task<QByteArray> BrokerClient::postJSON(QUrl baseURL, QString path, JSONObject body, Headers headers) const {
  return postAt(requestURL(baseURL, path), std::move(body), std::move(headers));
}

QCoro::Task<QByteArray> BrokerClient::postJSON(QUrl baseURL, PathSegments path, JSONObject body,
                                               Headers headers) const {
  return postAt(requestURL(baseURL, path), std::move(body), std::move(headers));
}

QCoro::Task<QByteArray> BrokerClient::postAt(QUrl url, JSONObject body, Headers headers) const {
  // Serializing comes before makeRequest, so a dump that throws fails the call before the
  // connection-check test.
  const std::string serialized = JSON(std::move(body)).dump();
  // send is static and takes the request and handler by value, so from here on nothing reads the
  // client.
  co_return co_await send(makeRequest(url, headers, QByteArray::fromStdString(serialized)), onConnectionRefused);
}

QCoro::Task<QByteArray> BrokerClient::send(HttpExchangeRequest request, std::function<void()> onConnectionRefused) {
  const HttpExchangeResult result = co_await exchangeHttp(std::move(request));
  using Outcome = HttpExchangeResult::Outcome;
  // The handler runs first, then the refusal is thrown, so the handler has run before the caller
  // sees the error.
  if (result.outcome == Outcome::connectionRefused) {
    if (onConnectionRefused) onConnectionRefused();
    failAsRefused();
  }
  // Every other outcome without an answer becomes a BrokerTransportError.
  if (result.outcome != Outcome::answered) throw transportError(result);
  // Any status the broker answered with decides. (An answer cut short never gets here: the transport
  // reports the lost connection.)
  if (result.status < 200 || result.status > 299) {
    // The body is read with failedAnswer, and a blank or unreadable body gives "Broker request
    // failed". Example: a 404 with body {"error":" not found "} gives message "not found" and the
    // description "Broker request failed with HTTP 404: not found".
    throw BrokerClientError::requestFailed(
        result.status,
        brokerErrorText(std::string_view(result.body.constData(), static_cast<size_t>(result.body.size())),
                        BrokerErrorReading::failedAnswer));
  }
  // A 2xx body is returned unchanged; a 204 with no body gives an empty array.
  co_return result.body;
}

}  // namespace orv
