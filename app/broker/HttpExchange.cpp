#include "app/broker/HttpExchange.h"

#include "platform/LoadedLibrary.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace orv {

namespace {

// libcurl and the libraries it brings are opened when the first exchange runs, on a transport thread,
// so a start that has not yet talked to the broker does not wait for them.
struct CurlCalls {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*setOption)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*perform)(CURL*) = nullptr;
  CURLcode (*getInfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*cleanup)(CURL*) = nullptr;
  const char* (*describe)(CURLcode) = nullptr;
  curl_slist* (*listAppend)(curl_slist*, const char*) = nullptr;
  void (*listFree)(curl_slist*) = nullptr;
  std::string missing;
};

const CurlCalls& curl() {
  static const CurlCalls calls = [] {
    CurlCalls bound;
    constexpr const char* library = "libcurl.so.4";
    platform::bindLoadedSymbol(bound.globalInit, library, "curl_global_init", bound.missing);
    platform::bindLoadedSymbol(bound.easyInit, library, "curl_easy_init", bound.missing);
    platform::bindLoadedSymbol(bound.setOption, library, "curl_easy_setopt", bound.missing);
    platform::bindLoadedSymbol(bound.perform, library, "curl_easy_perform", bound.missing);
    platform::bindLoadedSymbol(bound.getInfo, library, "curl_easy_getinfo", bound.missing);
    platform::bindLoadedSymbol(bound.cleanup, library, "curl_easy_cleanup", bound.missing);
    platform::bindLoadedSymbol(bound.describe, library, "curl_easy_strerror", bound.missing);
    platform::bindLoadedSymbol(bound.listAppend, library, "curl_slist_append", bound.missing);
    platform::bindLoadedSymbol(bound.listFree, library, "curl_slist_free_all", bound.missing);
    // Plain HTTP only: the TLS library's start-up, and the memory it takes, is never needed.
    if (bound.missing.empty() && bound.globalInit(CURL_GLOBAL_NOTHING) != CURLE_OK) {
      bound.missing = "curl_global_init failed";
    }
    return bound;
  }();
  return calls;
}

// The threads exchanges run on. When the process ends, exchanges still running give up at their next
// progress report instead of holding the exit until their deadline.
class TransportThreads {
 public:
  static TransportThreads& shared() {
    static TransportThreads threads;
    return threads;
  }

  ~TransportThreads() {
    stopping = true;
    pool.waitForDone();
  }

  QThreadPool pool;
  std::atomic<bool> stopping{false};

 private:
  TransportThreads() {
    // A refresh sends about ten requests at once; more wait their turn.
    pool.setMaxThreadCount(16);
  }
};

struct Transfer {
  const HttpExchangeRequest& request;
  QByteArray body;
  bool tooLarge = false;
  bool refused = false;
};

size_t takeAnswerBytes(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t arrived = size * count;
  if (transfer.body.size() + static_cast<int64_t>(arrived) > transfer.request.answerCap) {
    transfer.tooLarge = true;
    transfer.body.clear();
    return 0;  // anything but `arrived` ends the transfer
  }
  transfer.body.append(data, static_cast<qsizetype>(arrived));
  return arrived;
}

int checkConnection(void* user, char* remoteAddress, char* localAddress, int remotePort, int localPort) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (!transfer.request.connectionCheck) return CURL_PREREQFUNC_OK;
  const ConnectionEnds ends{localAddress ? localAddress : "", static_cast<uint16_t>(localPort),
                            remoteAddress ? remoteAddress : "", static_cast<uint16_t>(remotePort)};
  bool allowed = false;
  try {
    allowed = transfer.request.connectionCheck(ends);
  } catch (...) {
    allowed = false;
  }
  if (allowed) return CURL_PREREQFUNC_OK;
  transfer.refused = true;
  return CURL_PREREQFUNC_ABORT;
}

int reportProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return TransportThreads::shared().stopping ? 1 : 0;
}

// A field line as libcurl takes it: "Name;" sends a field with an empty value ("Name:" would remove it).
QByteArray fieldLine(const QByteArray& name, const QByteArray& value) {
  return value.isEmpty() ? name + ';' : name + ": " + value;
}

bool isSafeFieldText(const QByteArray& text) {
  return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

using Outcome = HttpExchangeResult::Outcome;

HttpExchangeResult failure(Outcome outcome, std::string text = {}) {
  HttpExchangeResult result;
  result.outcome = outcome;
  result.errorText = std::move(text);
  return result;
}

Outcome outcomeOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return Outcome::timedOut;
    case CURLE_COULDNT_CONNECT: return Outcome::cannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST: return Outcome::cannotFindHost;
    case CURLE_FILESIZE_EXCEEDED: return Outcome::answerTooLarge;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return Outcome::connectionLost;
    default: return Outcome::failed;
  }
}

}  // namespace

HttpExchangeResult exchangeHttpHere(const HttpExchangeRequest& request) {
  const CurlCalls& calls = curl();
  if (!calls.missing.empty()) {
    return failure(Outcome::failed, "The HTTP library could not be loaded: " + calls.missing);
  }
  for (const auto& [name, value] : request.headers) {
    if (name.isEmpty() || !isSafeFieldText(name) || !isSafeFieldText(value)) {
      return failure(Outcome::failed, "A request header holds a line break");
    }
  }

  const std::unique_ptr<CURL, void (*)(CURL*)> handle(calls.easyInit(), calls.cleanup);
  if (!handle) return failure(Outcome::failed, "The HTTP library could not start a request");
  curl_slist* fields = nullptr;
  for (const auto& [name, value] : request.headers)
    fields = calls.listAppend(fields, fieldLine(name, value).constData());
  // The body goes with the request at once: no waiting for the server's leave to send it.
  fields = calls.listAppend(fields, "Expect:");
  const std::unique_ptr<curl_slist, void (*)(curl_slist*)> fieldList(fields, calls.listFree);

  Transfer transfer{request, {}};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* easy = handle.get();
  const auto set = calls.setOption;
  set(easy, CURLOPT_URL, request.url.c_str());
  set(easy, CURLOPT_PROTOCOLS_STR, "http");
  set(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
  // The path as built, byte for byte: no dot segments folded away.
  set(easy, CURLOPT_PATH_AS_IS, 1L);
  // An environment proxy must never see broker traffic or its secret headers.
  set(easy, CURLOPT_PROXY, "");
  // A connection of its own, never kept: a request is never sent again on another connection.
  set(easy, CURLOPT_FRESH_CONNECT, 1L);
  set(easy, CURLOPT_FORBID_REUSE, 1L);
  set(easy, CURLOPT_FOLLOWLOCATION, 0L);
  set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(easy, CURLOPT_NOSIGNAL, 1L);
  set(easy, CURLOPT_HTTPHEADER, fields);
  // The answer as sent, never decompressed: the cap counts what arrives.
  set(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  const long deadline = static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, request.deadline.count()));
  set(easy, CURLOPT_TIMEOUT_MS, deadline);
  set(easy, CURLOPT_CONNECTTIMEOUT_MS, deadline);
  set(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.answerCap));
  set(easy, CURLOPT_WRITEFUNCTION, &takeAnswerBytes);
  set(easy, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  set(easy, CURLOPT_PREREQFUNCTION, &checkConnection);
  set(easy, CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
  set(easy, CURLOPT_NOPROGRESS, 0L);
  set(easy, CURLOPT_XFERINFOFUNCTION, &reportProgress);
  set(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  if (request.body) {
    set(easy, CURLOPT_POST, 1L);
    set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    set(easy, CURLOPT_POSTFIELDS, request.body->constData());
  }

  const CURLcode code = calls.perform(easy);
  if (transfer.refused) return failure(Outcome::connectionRefused);
  if (transfer.tooLarge) return failure(Outcome::answerTooLarge);
  if (code == CURLE_ABORTED_BY_CALLBACK) return failure(Outcome::cancelled);
  long status = 0;
  calls.getInfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // An informational status as the only answer: libcurl waits past it for a final one and takes what
  // follows for a malformed head. The status is the answer, with no body.
  const bool informationalOnly = status >= 100 && status < 200;
  if (informationalOnly && (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY)) {
    HttpExchangeResult result;
    result.outcome = Outcome::answered;
    result.status = static_cast<int>(status);
    return result;
  }
  if (code != CURLE_OK) {
    const std::string text = errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(calls.describe(code));
    return failure(outcomeOf(code), text);
  }
  HttpExchangeResult result;
  result.outcome = Outcome::answered;
  result.status = static_cast<int>(status);
  result.body = std::move(transfer.body);
  return result;
}

QCoro::Task<HttpExchangeResult> exchangeHttp(HttpExchangeRequest request) {
  auto promise = std::make_shared<QPromise<HttpExchangeResult>>();
  QFuture<HttpExchangeResult> result = promise->future();
  promise->start();
  TransportThreads::shared().pool.start([promise, request = std::move(request)] {
    promise->addResult(exchangeHttpHere(request));
    promise->finish();
  });
  co_return co_await awaitFromEventLoop(std::move(result));
}

}  // namespace orv
