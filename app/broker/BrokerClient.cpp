#include "app/broker/BrokerClient.h"
#include "app/broker/BrokerErrorText.h"
#include "support/JSON.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace orv {

namespace {

// One manager per thread, kept for the thread's life, so connections are reused. Broker traffic
// stays on the loopback address: an environment proxy must never see it or its secret headers.
QNetworkAccessManager& sharedNetworkManager() {
  static thread_local QPointer<QNetworkAccessManager> manager;
  if (!manager) {
    QObject* application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread()) {
      manager = new QNetworkAccessManager(application);
    } else {
      manager = new QNetworkAccessManager();
      QObject::connect(QThread::currentThread(), &QThread::finished, manager, &QObject::deleteLater);
    }
    manager->setProxy(QNetworkProxy::NoProxy);
  }
  return *manager;
}

// Characters that may stand in a URL path as they are. "/" only where it separates segments.
bool isPathCharacter(unsigned char c, bool slashSeparates) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '/') return slashSeparates;
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

QByteArray percentEncoded(const QString& text, bool slashSeparates) {
  static constexpr char hex[] = "0123456789ABCDEF";
  QByteArray encoded;
  for (const char c : text.toUtf8()) {
    const auto byte = static_cast<unsigned char>(c);
    if (isPathCharacter(byte, slashSeparates)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0F];
    }
  }
  return encoded;
}

// `baseURL` with `encodedPath` (already percent-encoded, beginning with "/") after its own path.
QUrl withEncodedPath(const QUrl& baseURL, const QByteArray& encodedPath) {
  QByteArray full = baseURL.path(QUrl::FullyEncoded).toUtf8();
  while (full.endsWith('/')) full.chop(1);
  full += encodedPath;
  QUrl url = baseURL;
  url.setPath(QString::fromLatin1(full), QUrl::StrictMode);
  return url;
}

constexpr qint64 readAhead = qint64{1} * 1024 * 1024;

// The network layer's own errors (codes below 100), without the proxy layer's, which a broker's
// status can also produce.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
  return error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

BrokerTransportError transportError(QNetworkReply::NetworkError error, const QString& text) {
  using Kind = BrokerTransportError::Kind;
  switch (error) {
    case QNetworkReply::ConnectionRefusedError: return BrokerTransportError(Kind::cannotConnectToHost);
    case QNetworkReply::TimeoutError: return BrokerTransportError(Kind::timedOut);
    case QNetworkReply::RemoteHostClosedError: return BrokerTransportError(Kind::networkConnectionLost);
    case QNetworkReply::HostNotFoundError: return BrokerTransportError(Kind::cannotFindHost);
    case QNetworkReply::OperationCanceledError: return BrokerTransportError(Kind::cancelled);
    default: return BrokerTransportError(Kind::other, text.toStdString());
  }
}

}  // namespace

QUrl BrokerClient::requestURL(const QUrl& baseURL, const QString& path) {
  QByteArray encoded = percentEncoded(path, true);
  if (!encoded.startsWith('/')) encoded.prepend('/');
  return withEncodedPath(baseURL, encoded);
}

QUrl BrokerClient::requestURL(const QUrl& baseURL, const PathSegments& path) {
  QByteArray encoded;
  for (const QString& segment : path) encoded += '/' + percentEncoded(segment, false);
  if (encoded.isEmpty()) encoded = "/";
  return withEncodedPath(baseURL, encoded);
}

QNetworkRequest BrokerClient::makeRequest(const QUrl& url, const Headers& headers, bool jsonBody) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (jsonBody) request.setRawHeader("content-type", "application/json");
  // The answer as it is sent, never decompressed: the size cap counts what arrives, and nothing
  // small can unpack into something huge. Loopback traffic gains nothing from compression.
  request.setRawHeader("accept-encoding", "identity");
  // Field names compare without regard to case, so a caller's header replaces ours of that name.
  for (auto header = headers.begin(); header != headers.end(); ++header) {
    request.setRawHeader(header.key().toUtf8(), header.value().toUtf8());
  }
  return request;
}

std::chrono::milliseconds BrokerClient::deadline() const {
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
  const std::string serialized = JSON(std::move(body)).dump();
  co_return co_await send(makeRequest(url, headers, true), QByteArray::fromStdString(serialized), deadline(),
                          maximumAnswerBytes);
}

QCoro::Task<QByteArray> BrokerClient::send(QNetworkRequest request, std::optional<QByteArray> body,
                                           std::chrono::milliseconds deadline, qint64 answerCap) {
  QNetworkAccessManager& manager = sharedNetworkManager();
  QNetworkReply* reply = body ? manager.post(request, *body) : manager.get(request);
  // The network thread reads no further ahead than this, so a fast sender cannot fill memory
  // faster than the answer is taken below, nor get far past a small cap.
  const qint64 readBuffer = std::min(readAhead, answerCap + 1);
  reply->setReadBufferSize(readBuffer);

  // What the exchange has gathered, shared with the handlers below, which live on the reply and so
  // outlive the abort that resumes this coroutine.
  struct Exchange {
    QByteArray answer;
    bool timedOut = false;
    bool tooLarge = false;
  };
  auto exchange = std::make_shared<Exchange>();

  // One deadline for the whole exchange, never restarted: an answer that keeps dripping must not
  // hold the caller longer than a silent one.
  auto* deadlineTimer = new QTimer(reply);
  deadlineTimer->setSingleShot(true);
  deadlineTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(deadlineTimer, &QTimer::timeout, reply, [reply, exchange] {
    exchange->timedOut = true;
    reply->abort();
  });
  deadlineTimer->start(deadline);

  // The answer is taken as it arrives and never allowed past the cap, whatever length it claims.
  const auto refuseTooLarge = [reply, exchange] {
    exchange->tooLarge = true;
    exchange->answer = QByteArray();
    reply->abort();
  };
  // Qt 6.4 can start a POST on the network thread before the limit above reaches it; once the body
  // is on its way, the thread is there to take it.
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                   [reply, readBuffer] { reply->setReadBufferSize(readBuffer); });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, exchange, refuseTooLarge, answerCap] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!exchange->tooLarge && length.isValid() && length.toLongLong() > answerCap) refuseTooLarge();
  });
  const auto takeArrived = [reply, exchange, refuseTooLarge, answerCap] {
    if (exchange->tooLarge) return;
    exchange->answer += reply->read(answerCap + 1 - exchange->answer.size());
    if (exchange->answer.size() > answerCap) refuseTooLarge();
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, takeArrived);

  const QPointer<QNetworkReply> alive(reply);
  co_await reply;
  // The manager deletes its replies when the application goes away.
  if (!alive) throw BrokerTransportError(BrokerTransportError::Kind::cancelled);

  takeArrived();
  const QNetworkReply::NetworkError error = reply->error();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  reply->deleteLater();
  // Qt reports our own abort as "Operation canceled"; only the flags tell why it came.
  if (exchange->tooLarge) throw BrokerTransportError(BrokerTransportError::Kind::answerTooLarge);
  if (exchange->timedOut) throw BrokerTransportError(BrokerTransportError::Kind::timedOut);
  // No status, or a connection that broke before the answer's end: no answer to judge.
  if (error != QNetworkReply::NoError && (!status.isValid() || isConnectionFailure(error))) {
    throw transportError(error, reply->errorString());
  }
  // Qt keeps the status's own error when the connection breaks after it, so a body shorter than
  // its declared length is what tells an error answer cut short. (An informational answer has no body.)
  const QVariant declaredLength = reply->header(QNetworkRequest::ContentLengthHeader);
  if (status.toInt() >= 200 && declaredLength.isValid() && exchange->answer.size() < declaredLength.toLongLong()) {
    throw BrokerTransportError(BrokerTransportError::Kind::networkConnectionLost);
  }
  const QByteArray answer = std::move(exchange->answer);
  // Any status the broker answered with decides, even one the network layer files as its own error
  // (a 407 reads as "proxy requires authentication" although no proxy is ever used).
  if (status.isValid()) {
    const int code = status.toInt();
    if (code < 200 || code > 299) {
      throw BrokerClientError::requestFailed(
          code, brokerErrorText(std::string_view(answer.constData(), static_cast<size_t>(answer.size())),
                                BrokerErrorReading::failedAnswer));
    }
  }
  // A successful answer cut short or spoiled on the way is no answer.
  if (error != QNetworkReply::NoError) throw transportError(error, reply->errorString());
  co_return answer;
}

}  // namespace orv
