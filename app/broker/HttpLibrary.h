#pragma once

#include "platform/SystemLog.h"

#include <curl/curl.h>

#include <functional>
#include <string>

namespace orv {

// The calls the transport makes into libcurl, each option set through the entry of its value's kind.
// The host's library fills them; a test puts its own in place of some to see what the transport does
// when the library refuses or lacks something.
struct HttpLibraryCalls {
  std::function<const curl_version_info_data*()> versionInfo;
  std::function<CURLcode(long)> globalInit;
  std::function<CURL*()> easyInit;
  std::function<void(CURL*)> cleanup;
  std::function<CURLcode(CURL*, CURLoption, long)> setNumber;
  std::function<CURLcode(CURL*, CURLoption, curl_off_t)> setSize;
  std::function<CURLcode(CURL*, CURLoption, void*)> setPointer;
  std::function<CURLcode(CURL*, CURLoption, void (*)())> setCallback;
  std::function<CURLcode(CURL*)> perform;
  std::function<CURLcode(CURL*, CURLINFO, long*)> numberInfo;
  std::function<CURLcode(CURL*, CURLINFO, curl_off_t*)> sizeInfo;
  std::function<const char*(CURLcode)> describe;
  std::function<curl_slist*(curl_slist*, const char*)> listAppend;
  std::function<void(curl_slist*)> listFree;
};

// The library as the transport found it: its calls, or why it cannot be used.
struct HttpLibrary {
  HttpLibraryCalls calls;
  // Empty when every exchange may use the library; otherwise the text each exchange fails with.
  std::string unusable;
};

// The oldest libcurl the transport takes: the per-connection check came in 7.80.0, the protocol list
// in 7.85.0.
inline constexpr unsigned oldestHttpLibraryVersion = 0x075500;

// The host's libcurl.so.4, its calls bound; `missing` says what could not be bound, if anything.
HttpLibraryCalls bindHostHttpLibrary(std::string& missing);

// Checks the library `calls` reach and starts it: it must be 7.85.0 or later and report a thread-safe
// start-up, since it is started on a transport thread while others run. A library that fails, or could
// not be bound (`missing`), is unusable, and why is written to `log`.
HttpLibrary startHttpLibrary(HttpLibraryCalls calls, const std::string& missing, platform::SystemLogWriter& log);

// The host's library, bound, checked and started by the first exchange and kept for the life of the
// process: what made it unusable is written to the system log that once.
const HttpLibrary& hostHttpLibrary();

}  // namespace orv
