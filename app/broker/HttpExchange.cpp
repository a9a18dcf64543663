#include "app/broker/HttpExchange.h"

#include "app/broker/HttpLibrary.h"
#include "platform/LoadedLibrary.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace orv {

namespace {

// A libcurl version number (0xXXYYZZ) as text.
std::string versionText(unsigned number) {
  return std::to_string((number >> 16) & 0xff) + "." + std::to_string((number >> 8) & 0xff) + "." +
         std::to_string(number & 0xff);
}

// Why the library `info` describes cannot be used, empty when it can.
std::string whatLibraryLacks(const curl_version_info_data* info) {
  const unsigned version = info ? info->version_num : 0;
  std::string lacks;
  if (version < oldestHttpLibraryVersion) lacks = "is older than " + versionText(oldestHttpLibraryVersion);
  if (!info || !(info->features & CURL_VERSION_THREADSAFE)) {
    lacks += (lacks.empty() ? "" : " and ") + std::string("cannot be started safely while other threads run");
  }
  if (lacks.empty()) return {};
  return "The HTTP library libcurl " + versionText(version) + " cannot be used: it " + lacks;
}

}  // namespace

HttpLibraryCalls bindHostHttpLibrary(std::string& missing) {
  constexpr const char* library = "libcurl.so.4";
  curl_version_info_data* (*versionInfo)(CURLversion) = nullptr;
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  void (*cleanup)(CURL*) = nullptr;
  CURLcode (*setOption)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*perform)(CURL*) = nullptr;
  CURLcode (*getInfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*describe)(CURLcode) = nullptr;
  curl_slist* (*listAppend)(curl_slist*, const char*) = nullptr;
  void (*listFree)(curl_slist*) = nullptr;
  platform::bindLoadedSymbol(versionInfo, library, "curl_version_info", missing);
  platform::bindLoadedSymbol(globalInit, library, "curl_global_init", missing);
  platform::bindLoadedSymbol(easyInit, library, "curl_easy_init", missing);
  platform::bindLoadedSymbol(cleanup, library, "curl_easy_cleanup", missing);
  platform::bindLoadedSymbol(setOption, library, "curl_easy_setopt", missing);
  platform::bindLoadedSymbol(perform, library, "curl_easy_perform", missing);
  platform::bindLoadedSymbol(getInfo, library, "curl_easy_getinfo", missing);
  platform::bindLoadedSymbol(describe, library, "curl_easy_strerror", missing);
  platform::bindLoadedSymbol(listAppend, library, "curl_slist_append", missing);
  platform::bindLoadedSymbol(listFree, library, "curl_slist_free_all", missing);
  if (!missing.empty()) return {};
  return HttpLibraryCalls{
      .versionInfo = [versionInfo] { return versionInfo(CURLVERSION_NOW); },
      .globalInit = globalInit,
      .easyInit = easyInit,
      .cleanup = cleanup,
      .setNumber = [setOption](CURL* easy, CURLoption option, long value) { return setOption(easy, option, value); },
      .setSize = [setOption](CURL* easy, CURLoption option,
                             curl_off_t value) { return setOption(easy, option, value); },
      .setPointer = [setOption](CURL* easy, CURLoption option, void* value) { return setOption(easy, option, value); },
      .setCallback = [setOption](CURL* easy, CURLoption option,
                                 void (*value)()) { return setOption(easy, option, value); },
      .perform = perform,
      .numberInfo = [getInfo](CURL* easy, CURLINFO info, long* value) { return getInfo(easy, info, value); },
      .sizeInfo = [getInfo](CURL* easy, CURLINFO info, curl_off_t* value) { return getInfo(easy, info, value); },
      .describe = describe,
      .listAppend = listAppend,
      .listFree = listFree,
  };
}

HttpLibrary startHttpLibrary(HttpLibraryCalls calls, const std::string& missing, platform::SystemLogWriter& log) {
  HttpLibrary library{std::move(calls), {}};
  // Started only once it is known to start safely. libcurl starts its TLS library there whatever the
  // flags ask; the transport speaks plain HTTP only and asks for nothing more.
  if (!missing.empty()) {
    library.unusable = "The HTTP library could not be loaded: " + missing;
  } else if (std::string lacks = whatLibraryLacks(library.calls.versionInfo()); !lacks.empty()) {
    library.unusable = std::move(lacks);
  } else if (library.calls.globalInit(CURL_GLOBAL_NOTHING) != CURLE_OK) {
    library.unusable = "The HTTP library could not be started";
  }
  if (!library.unusable.empty()) log.write({"com.orvane.mac", "broker", library.unusable});
  return library;
}

const HttpLibrary& hostHttpLibrary() {
  // Never destroyed: transport threads may still run while the process's statics go away at exit.
  static const HttpLibrary* const library = [] {
    std::string missing;
    HttpLibraryCalls calls = bindHostHttpLibrary(missing);
    return new HttpLibrary(startHttpLibrary(std::move(calls), missing, *platform::makeJournalLogWriter()));
  }();
  return *library;
}

namespace {

using Outcome = HttpExchangeResult::Outcome;

struct Transfer {
  Transfer(const HttpExchangeRequest& exchanged, const HttpLibraryCalls& library, CURL* handle,
           const std::atomic<bool>* stop)
      : request(exchanged), calls(library), easy(handle), stopping(stop) {}

  const HttpExchangeRequest& request;
  const HttpLibraryCalls& calls;
  CURL* easy = nullptr;
  // Set when the transport is going away.
  const std::atomic<bool>* stopping = nullptr;
  QByteArray body;
  bool tooLarge = false;
  bool refused = false;
  // The heads so far: their bytes, the status of the one being read, whether the final one ended, and
  // an informational status whose head ended the exchange.
  int64_t headBytes = 0;
  int headStatus = 0;
  bool finalHeadEnded = false;
  int informationalStatus = 0;
};

// Room for `needed` bytes in the body: the declared length when the cap allows it, else twice what the
// body holds, never past the cap, so the answer never holds more than the cap and one read.
void makeRoom(Transfer& transfer, int64_t needed) {
  const int64_t cap = transfer.request.answerCap;
  int64_t room = std::max<int64_t>(needed, 2 * static_cast<int64_t>(transfer.body.capacity()));
  if (transfer.body.capacity() == 0) {
    curl_off_t declared = -1;
    if (transfer.calls.sizeInfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK &&
        declared > 0 && declared <= cap) {
      room = std::max<int64_t>(needed, declared);
    }
  }
  transfer.body.reserve(static_cast<qsizetype>(std::min(room, cap)));
}

size_t takeAnswerBytes(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t arrived = size * count;
  const int64_t needed = transfer.body.size() + static_cast<int64_t>(arrived);
  if (needed > transfer.request.answerCap) {
    transfer.tooLarge = true;
    transfer.body = QByteArray();
    return 0;  // anything but `arrived` ends the transfer
  }
  if (needed > transfer.body.capacity()) makeRoom(transfer, needed);
  transfer.body.append(data, static_cast<qsizetype>(arrived));
  return arrived;
}

// The status of a status line ("HTTP/1.1 103 Early Hints"), 0 when it is none.
int statusOf(std::string_view line) {
  if (!line.starts_with("HTTP/")) return 0;
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int status = 0;
  for (size_t index = space + 1; index < space + 4; ++index) {
    if (line[index] < '0' || line[index] > '9') return 0;
    status = status * 10 + (line[index] - '0');
  }
  return status;
}

// Every line of every head, as the library hands it over.
size_t takeHeadLine(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t arrived = size * count;
  transfer.headBytes += static_cast<int64_t>(arrived);
  if (transfer.headBytes > maximumHeadBytes) {
    transfer.tooLarge = true;
    return 0;
  }
  if (transfer.finalHeadEnded) return arrived;  // a trailer
  const std::string_view line(data, arrived);
  if (line == "\r\n" || line == "\n") {
    const int status = transfer.headStatus;
    transfer.headStatus = 0;
    // A 100 asks the client to go on, whatever it sent; any other informational head is the answer.
    if (status >= 100 && status < 200 && status != 100) {
      transfer.informationalStatus = status;
      return 0;
    }
    if (status >= 200) transfer.finalHeadEnded = true;
    return arrived;
  }
  if (const int status = statusOf(line); status != 0) transfer.headStatus = status;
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

int reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  return transfer.stopping && transfer.stopping->load() ? 1 : 0;
}

// A field line as libcurl takes it: "Name;" sends a field with an empty value ("Name:" would remove it).
QByteArray fieldLine(const QByteArray& name, const QByteArray& value) {
  return value.isEmpty() ? name + ';' : name + ": " + value;
}

bool isSafeFieldText(const QByteArray& text) {
  return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

HttpExchangeResult failure(Outcome outcome, std::string text = {}) {
  HttpExchangeResult result;
  result.outcome = outcome;
  result.errorText = std::move(text);
  return result;
}

// The library's result for a line too long to keep, from 8.6.0 on (before, it runs out of memory).
constexpr int lineTooLarge = 100;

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

// Sets the options of one exchange, each through the library's entry of its kind, until the library
// refuses one: then nothing more is set, and `refusal` says which and why.
class OptionSetter {
 public:
  OptionSetter(const HttpLibraryCalls& calls, CURL* easy) : calls_(calls), easy_(easy) {}

  void number(CURLoption option, const char* name, long value) {
    if (refusal.empty()) check(calls_.setNumber(easy_, option, value), name);
  }
  void size(CURLoption option, const char* name, curl_off_t value) {
    if (refusal.empty()) check(calls_.setSize(easy_, option, value), name);
  }
  void pointer(CURLoption option, const char* name, const void* value) {
    if (refusal.empty()) check(calls_.setPointer(easy_, option, const_cast<void*>(value)), name);
  }
  template <typename Callback>
  void callback(CURLoption option, const char* name, Callback* value) {
    if (refusal.empty()) check(calls_.setCallback(easy_, option, reinterpret_cast<void (*)()>(value)), name);
  }

  std::string refusal;

 private:
  void check(CURLcode code, const char* name) {
    if (code == CURLE_OK) return;
    const char* described = calls_.describe(code);
    refusal = std::string("The HTTP library refused ") + name + ": " + (described ? described : "unknown error");
  }

  const HttpLibraryCalls& calls_;
  CURL* easy_;
};

HttpExchangeResult exchangeUntil(const HttpExchangeRequest& request, const HttpLibrary& library,
                                 std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stopping) {
  if (!library.unusable.empty()) return failure(Outcome::failed, library.unusable);
  for (const auto& [name, value] : request.headers) {
    if (name.isEmpty() || !isSafeFieldText(name) || !isSafeFieldText(value)) {
      return failure(Outcome::failed, "A request header holds a line break");
    }
  }
  // Only the time left: the call's deadline counts from the call, not from when a thread took it up.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  if (left <= 0) return failure(Outcome::timedOut);

  const HttpLibraryCalls& calls = library.calls;
  const std::unique_ptr<CURL, std::function<void(CURL*)>> handle(calls.easyInit(), calls.cleanup);
  if (!handle) return failure(Outcome::failed, "The HTTP library could not start a request");
  curl_slist* fields = nullptr;
  const std::unique_ptr<curl_slist*, std::function<void(curl_slist**)>> fieldList(
      &fields, [&calls](curl_slist** list) { calls.listFree(*list); });
  const auto appendField = [&](const QByteArray& line) {
    curl_slist* longer = calls.listAppend(fields, line.constData());
    if (longer) fields = longer;
    return longer != nullptr;
  };
  for (const auto& [name, value] : request.headers) {
    if (!appendField(fieldLine(name, value))) return failure(Outcome::failed, "The HTTP library ran out of memory");
  }
  // The body goes with the request at once: no waiting for the server's leave to send it.
  if (!appendField("Expect:")) return failure(Outcome::failed, "The HTTP library ran out of memory");

  CURL* easy = handle.get();
  Transfer transfer{request, calls, easy, stopping};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // Every option here is one the exchange relies on: one the library refuses fails it before it connects.
  OptionSetter set(calls, easy);
  set.pointer(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", errorBuffer);
  set.pointer(CURLOPT_URL, "CURLOPT_URL", request.url.c_str());
  set.pointer(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http");
  set.pointer(CURLOPT_DEFAULT_PROTOCOL, "CURLOPT_DEFAULT_PROTOCOL", "http");
  // The path as built, byte for byte: no dot segments folded away.
  set.number(CURLOPT_PATH_AS_IS, "CURLOPT_PATH_AS_IS", 1L);
  // An environment proxy must never see broker traffic or its secret headers.
  set.pointer(CURLOPT_PROXY, "CURLOPT_PROXY", "");
  // A connection of its own, never kept: a request is never sent again on another connection.
  set.number(CURLOPT_FRESH_CONNECT, "CURLOPT_FRESH_CONNECT", 1L);
  set.number(CURLOPT_FORBID_REUSE, "CURLOPT_FORBID_REUSE", 1L);
  set.number(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L);
  set.number(CURLOPT_HTTP_VERSION, "CURLOPT_HTTP_VERSION", static_cast<long>(CURL_HTTP_VERSION_1_1));
  set.number(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
  set.pointer(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", fields);
  // The answer as sent, never decompressed: the cap counts what arrives.
  set.number(CURLOPT_HTTP_CONTENT_DECODING, "CURLOPT_HTTP_CONTENT_DECODING", 0L);
  set.number(CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS", static_cast<long>(left));
  set.number(CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS", static_cast<long>(left));
  set.size(CURLOPT_MAXFILESIZE_LARGE, "CURLOPT_MAXFILESIZE_LARGE", static_cast<curl_off_t>(request.answerCap));
  set.callback(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", &takeAnswerBytes);
  set.pointer(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", &transfer);
  set.callback(CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION", &takeHeadLine);
  set.pointer(CURLOPT_HEADERDATA, "CURLOPT_HEADERDATA", &transfer);
  set.callback(CURLOPT_PREREQFUNCTION, "CURLOPT_PREREQFUNCTION", &checkConnection);
  set.pointer(CURLOPT_PREREQDATA, "CURLOPT_PREREQDATA", &transfer);
  set.number(CURLOPT_NOPROGRESS, "CURLOPT_NOPROGRESS", 0L);
  set.callback(CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", &reportProgress);
  set.pointer(CURLOPT_XFERINFODATA, "CURLOPT_XFERINFODATA", &transfer);
  if (request.body) {
    set.number(CURLOPT_POST, "CURLOPT_POST", 1L);
    set.size(CURLOPT_POSTFIELDSIZE_LARGE, "CURLOPT_POSTFIELDSIZE_LARGE", static_cast<curl_off_t>(request.body->size()));
    set.pointer(CURLOPT_POSTFIELDS, "CURLOPT_POSTFIELDS", request.body->constData());
  }
  if (!set.refusal.empty()) return failure(Outcome::failed, set.refusal);

  const CURLcode code = calls.perform(easy);
  if (transfer.refused) return failure(Outcome::connectionRefused);
  if (transfer.tooLarge) return failure(Outcome::answerTooLarge);
  if (transfer.informationalStatus != 0) {
    HttpExchangeResult result;
    result.outcome = Outcome::answered;
    result.status = transfer.informationalStatus;
    return result;
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) return failure(Outcome::cancelled);
  // A line longer than the library keeps, before any final head: the answer's heads are too large.
  if ((code == CURLE_OUT_OF_MEMORY || static_cast<int>(code) == lineTooLarge) && !transfer.finalHeadEnded) {
    return failure(Outcome::answerTooLarge);
  }
  if (code != CURLE_OK) {
    const char* described = calls.describe(code);
    const std::string text =
        errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(described ? described : "");
    return failure(outcomeOf(code), text);
  }
  long status = 0;
  if (calls.numberInfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) {
    return failure(Outcome::failed, "The HTTP library gave no status for the answer");
  }
  HttpExchangeResult result;
  result.outcome = Outcome::answered;
  result.status = static_cast<int>(status);
  result.body = std::move(transfer.body);
  return result;
}

}  // namespace

struct HttpTransport::State {
  struct Job {
    std::shared_ptr<QPromise<HttpExchangeResult>> promise;
    std::chrono::steady_clock::time_point deadline;
    HttpExchangeRequest request;
  };

  size_t mostThreads = 1;
  std::function<const HttpLibrary&()> library;
  // Read by running exchanges at each progress report.
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  // Told when a job is queued and when the transport ends.
  std::condition_variable changed;
  std::deque<Job> queue;
  std::vector<std::thread> threads;
  size_t idle = 0;
  bool ended = false;

  static void settle(QPromise<HttpExchangeResult>& promise, HttpExchangeResult result) {
    promise.addResult(std::move(result));
    promise.finish();
  }

  void serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle;
      changed.wait(lock, [this] { return ended || !queue.empty(); });
      --idle;
      if (queue.empty()) return;
      Job job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      HttpExchangeResult result;
      try {
        result = exchangeUntil(job.request, library(), job.deadline, &stopping);
      } catch (const std::exception& failed) {
        // Out of memory, say: the caller hears of it, and the thread takes the next job.
        result =
            failure(Outcome::failed, std::string("The HTTP transport could not run the request: ") + failed.what());
      }
      settle(*job.promise, std::move(result));
      lock.lock();
    }
  }

  // Queues `job` and makes sure a thread will take it. What cannot run (the transport has ended, or no
  // thread can be had at all) is settled at once.
  void run(Job job) {
    std::unique_lock lock(mutex);
    if (ended) {
      lock.unlock();
      settle(*job.promise, failure(Outcome::cancelled));
      return;
    }
    queue.push_back(std::move(job));
    if (idle >= queue.size() || threads.size() >= mostThreads) {
      changed.notify_one();
      return;
    }
    try {
      threads.emplace_back([this] {
        ::pthread_setname_np(::pthread_self(), "orv-http");
        serve();
      });
    } catch (const std::system_error& refused) {
      // Out of tasks: the threads there are take the job in turn; with none, it fails here.
      if (!threads.empty()) return;
      Job unrun = std::move(queue.back());
      queue.pop_back();
      lock.unlock();
      settle(*unrun.promise,
             failure(Outcome::failed, std::string("The HTTP transport could not start a thread: ") + refused.what()));
    }
  }

  // Ends every thread and waits until each has ended, its thread-exit work included.
  void end() {
    std::deque<Job> unrun;
    std::vector<std::thread> ending;
    {
      const std::lock_guard lock(mutex);
      stopping = true;
      ended = true;
      unrun.swap(queue);
      ending.swap(threads);
    }
    changed.notify_all();
    for (Job& job : unrun) settle(*job.promise, failure(Outcome::cancelled));
    for (std::thread& thread : ending) thread.join();
  }
};

HttpTransport::HttpTransport(int threads, std::function<const HttpLibrary&()> library)
    : state_(std::make_unique<State>()) {
  state_->library = std::move(library);
  state_->mostThreads = static_cast<size_t>(std::max(1, threads));
}

HttpTransport::~HttpTransport() { state_->end(); }

void HttpTransport::end() { state_->end(); }

HttpTransport& HttpTransport::shared() {
  // A refresh sends about ten requests at once; more wait their turn. libcurl and the libraries it
  // brings are opened when the first exchange runs, on a transport thread, so a start that has not yet
  // talked to the broker does not wait for them.
  static HttpTransport transport(16, hostHttpLibrary);
  // Its threads end with the application object, before anything the process frees as it exits; without
  // one, when the transport itself goes.
  [[maybe_unused]] static const bool endsWithTheApplication = [] {
    qAddPostRoutine([] { shared().end(); });
    return true;
  }();
  return transport;
}

QCoro::Task<HttpExchangeResult> HttpTransport::exchange(HttpExchangeRequest request) {
  const auto deadline = std::chrono::steady_clock::now() + request.deadline;
  auto promise = std::make_shared<QPromise<HttpExchangeResult>>();
  QFuture<HttpExchangeResult> result = promise->future();
  promise->start();
  state_->run(State::Job{promise, deadline, std::move(request)});
  co_return co_await awaitFromEventLoop(std::move(result));
}

QCoro::Task<HttpExchangeResult> exchangeHttp(HttpExchangeRequest request) {
  return HttpTransport::shared().exchange(std::move(request));
}

HttpExchangeResult exchangeHttpHere(const HttpExchangeRequest& request) {
  return exchangeHttpHere(request, hostHttpLibrary());
}

HttpExchangeResult exchangeHttpHere(const HttpExchangeRequest& request, const HttpLibrary& library) {
  return exchangeUntil(request, library, std::chrono::steady_clock::now() + request.deadline, nullptr);
}

}  // namespace orv
