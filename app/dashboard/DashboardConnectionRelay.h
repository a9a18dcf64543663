#pragma once

#include "platform/ProcessLookup.h"
#include "platform/SystemLog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The web engine's flags that send every connection of its pages, loopback included, through the SOCKS5
// relay on 127.0.0.1:`relayPort`: the relay's two switches first (so that a "--" among the user's flags
// cannot turn them into plain arguments), then `userFlags` without any proxy switch of their own. The
// flags are split and quoted as the engine reads them.
std::string relayedEngineFlags(std::string_view userFlags, uint16_t relayPort);

// The SOCKS5 relay that carries every connection of the dashboard's pages. It dials each destination
// itself, and a connection to a broker port on this machine (a loopback or unspecified address, however
// the page named it) goes on only when the kernel says its other end is this user's broker: checked
// once it is established, before a byte passes. The engine's queued and re-sent requests thus each open
// a connection of their own that is checked, as the engine offers no hook on its connects.
//
// Only this user's programs may use it: another user's client is closed as it comes, before anything is
// read and without a thread. Nothing of what it carries is read or changed; each direction has a bounded
// buffer; every request gets one new connection, never reused or dialled again. Each connection has a
// thread of its own, and at most 256 are open at once: further clients wait, unread, until one ends. A
// thread the system will not start ends only the client it was for, and a run of such failures is
// logged once. A connection whose work fails part way (out of memory, say) is reset on both sides and
// logged, never left open.
class DashboardConnectionRelay {
 public:
  using ConnectionCheck = std::function<bool(const platform::TCPConnectionEnds&)>;

  struct Options {
    // Whether an established connection to a broker port reaches this user's broker.
    ConnectionCheck reachesOurBroker;
    // Whether a client connection (the relay's end as local, the client's as remote) comes from a program
    // of this user.
    ConnectionCheck clientIsOurs;
    size_t bufferBytes = 64 * 1024;
    // Where the relay says what went wrong in it.
    std::shared_ptr<platform::SystemLogWriter> log;
  };
  static Options defaultOptions();

  // Binds and listens on 127.0.0.1 with an ephemeral port; nothing is accepted until `serve()`. Nothing
  // when the socket cannot be had.
  static std::unique_ptr<DashboardConnectionRelay> listen(Options options = defaultOptions());

  // The process's relay: listens, and gives the web engine the flags that send its pages through it.
  // At the start of main, before any other thread. The relay then lives as long as the process: its port
  // is in the engine's flags, and a relay that went would leave that port to any other program. Says
  // why when it cannot; the dashboard is then never shown.
  static std::optional<std::string> installForProcess();
  // The relay `installForProcess` put in place; none when it failed or was never asked.
  static DashboardConnectionRelay* process();

  // Stops accepting, ends every open connection, and waits at most about a second for them.
  ~DashboardConnectionRelay();
  DashboardConnectionRelay(const DashboardConnectionRelay&) = delete;
  DashboardConnectionRelay& operator=(const DashboardConnectionRelay&) = delete;

  uint16_t port() const;
  // Starts serving, once; later calls do nothing. False when it cannot serve.
  bool serve();

  // A view on `brokerPort` while it lives: connections to that port are checked from now on (for as long
  // as the relay lives: a page's last connections may outlive its view), and the first one refused is
  // reported through `refused`, on a relay thread, once. The report is never running once the watch has
  // gone.
  class Watch {
   public:
    struct Registry;
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    friend class DashboardConnectionRelay;
    Watch(std::weak_ptr<Registry> registry, uint64_t id) : registry_(std::move(registry)), id_(id) {}
    std::weak_ptr<Registry> registry_;
    uint64_t id_;
  };
  std::unique_ptr<Watch> watchBrokerPort(uint16_t brokerPort, std::function<void()> refused);

  struct State;

 private:
  explicit DashboardConnectionRelay(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace orv
