#pragma once

#include "app/broker/BrokerClientError.h"
#include "app/broker/BrokerErrorText.h"
#include "app/broker/HttpExchange.h"
#include "support/JSONFwd.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace orv {

// The application's only client of the broker's loopback HTTP interface. A plain value: every call
// is exactly one request on a connection of its own, written once and never sent again, with no
// cache and no authentication of its own (callers pass the operator headers). A call never touches
// the client after it has been sent, so the client may go away while calls are in flight.
//
// Failures: BrokerClientError for an HTTP status outside 200 through 299 (redirects are never
// followed, so a 3xx fails too and a secret header never reaches another address, and a 1xx other than
// 100 fails as soon as its head ends) and for a connection the client's check refused (or a client
// that must check and has no check), BrokerTransportError when no whole answer arrives in time,
// the connection breaks before it or the answer is too large, JSONDecodingError when a GET answer
// does not decode.
struct BrokerClient {
  using Headers = QMap<QString, QString>;

  // No broker answer comes near this; an answer past it is refused as a whole, GET or POST.
  static constexpr qint64 defaultMaximumAnswerBytes = qint64{32} * 1024 * 1024;

  // There is no default time-out: every place that builds a client chooses one. The answer cap is
  // the default everywhere but in tests, which show the cap's rule on a small one.
  explicit BrokerClient(double timeout, qint64 answerCap = defaultMaximumAnswerBytes)
      : requestTimeout(timeout), maximumAnswerBytes(std::max<qint64>(1, answerCap)) {}

  // Seconds the whole exchange may take, from sending the request to the answer's last byte.
  double requestTimeout;
  // The largest answer taken, in bytes.
  qint64 maximumAnswerBytes;
  // When set, a request is written only on a connection this allows, checked once the connection is
  // established. A refused connection carries nothing, and the call fails with a 401 saying the local
  // broker's identity could not be verified.
  ConnectionCheck connectionCheck;
  // Runs on the calling thread when a call's connection was refused, just before the call fails.
  std::function<void()> onConnectionRefused;
  // When set, a client without a connection check sends nothing: each call fails as a refused
  // connection does (without `onConnectionRefused`: no listener was found wanting), so a request that
  // must be checked never leaves unchecked.
  bool connectionCheckRequired = false;

  // This client, its requests checked by `check`.
  BrokerClient checkingConnections(ConnectionCheck check) const {
    BrokerClient checking = *this;
    checking.connectionCheck = std::move(check);
    return checking;
  }
  // This client, its requests sent on any connection.
  BrokerClient withoutConnectionCheck() const {
    BrokerClient unchecked = checkingConnections({});
    unchecked.connectionCheckRequired = false;
    return unchecked;
  }
  // This client, sending only while it carries a connection check.
  BrokerClient requiringConnectionCheck() const {
    BrokerClient requiring = *this;
    requiring.connectionCheckRequired = true;
    return requiring;
  }
  // This client, telling `handler` of every refused connection.
  BrokerClient reportingRefusedConnections(std::function<void()> handler) const {
    BrokerClient reporting = *this;
    reporting.onConnectionRefused = std::move(handler);
    return reporting;
  }
  // A failed answer's message is cut to this many characters, far more than any message callers
  // match or the status line shows.
  static constexpr size_t maximumErrorMessageCharacters = *BrokerErrorReading::failedAnswer.maximumCharacters;

  // A path given as its raw segments, for every path that carries an id: each segment is
  // percent-encoded on its own, "/" and "%" included, so an id stays one segment whatever it holds
  // and every call naming it sends the same bytes. {"v1", "credentials", id} is "/v1/credentials/<id>".
  using PathSegments = std::vector<QString>;

  // GETs `path` under `baseURL` and decodes the answer through `T::decode`.
  template <typename T>
  QCoro::Task<T> get(QUrl baseURL, QString path, Headers headers = {}) const {
    return getAt<T>(requestURL(baseURL, path), std::move(headers));
  }
  template <typename T>
  QCoro::Task<T> get(QUrl baseURL, PathSegments path, Headers headers = {}) const {
    return getAt<T>(requestURL(baseURL, path), std::move(headers));
  }

  // POSTs `body` as compact JSON ("content-type: application/json" unless a caller header of that
  // name replaces it) and returns the answer's bytes unchanged. A body that cannot be serialized
  // (text that is not UTF-8) fails with the serializer's error before anything is sent.
  QCoro::Task<QByteArray> postJSON(QUrl baseURL, QString path, JSONObject body, Headers headers = {}) const;
  QCoro::Task<QByteArray> postJSON(QUrl baseURL, PathSegments path, JSONObject body, Headers headers = {}) const;

  // `baseURL` followed by `path`. Callers pass raw paths: every character that may not stand in a
  // URL path is percent-encoded here, "%" included, and "/" separates segments.
  static QUrl requestURL(const QUrl& baseURL, const QString& path);
  // `baseURL` followed by each segment, percent-encoded by the same rule except that "/" is encoded too.
  static QUrl requestURL(const QUrl& baseURL, const PathSegments& path);

 private:
  template <typename T>
  QCoro::Task<T> getAt(QUrl url, Headers headers) const {
    const QByteArray body = co_await send(makeRequest(url, headers, std::nullopt), onConnectionRefused);
    co_return decodeJSON<T>(std::string_view(body.constData(), static_cast<size_t>(body.size())));
  }
  QCoro::Task<QByteArray> postAt(QUrl url, JSONObject body, Headers headers) const;

  // GET without a body, POST with one.
  HttpExchangeRequest makeRequest(const QUrl& url, const Headers& headers, std::optional<QByteArray> body) const;
  std::chrono::milliseconds deadline() const;
  static QCoro::Task<QByteArray> send(HttpExchangeRequest request, std::function<void()> onConnectionRefused);
};

}  // namespace orv
