#pragma once

#include <chrono>
#include <cstdint>

namespace orv::platform {

// How long a loopback probe waits for the connection to be accepted. A listener whose accept queue
// is full drops new connection attempts silently, and a plain connect would then wait through the
// kernel's retries (minutes), far past any start or attach deadline; one second is ample on loopback.
inline constexpr std::chrono::milliseconds loopbackProbeTimeout{1000};

// Whether a TCP connection to 127.0.0.1 on `port` is accepted within `timeout`. Opens an IPv4
// stream socket, connects without blocking and waits for the outcome; the socket is always closed
// again. Any failure (no socket, refused, time-out) answers false; never throws. Blocking for up to
// `timeout`: keep it off the main thread.
bool loopbackPortIsListening(uint16_t port, std::chrono::milliseconds timeout = loopbackProbeTimeout);

}  // namespace orv::platform
