/*
 * Implements the read-only broker probes. The port check runs the blocking platform call on a Qt
 * thread-pool worker and awaits its future. The health probe runs a port check before any HTTP
 * request, and every failure path yields false.
 */
#include "app/session/BrokerProbes.h"

#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "core/ServiceStatusCheck.h"
#include "platform/LoopbackPortProbe.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace orv::BrokerProbes {

namespace {

bool probePort(uint16_t port) { return platform::loopbackPortIsListening(port); }

}  // namespace

// QtConcurrent::run places probePort on the global thread pool, and co_await on the QFuture
// resumes this coroutine once the probe finishes.
QCoro::Task<bool> loopbackPortIsListening(uint16_t port) {
  const QFuture<bool> probe = QtConcurrent::run(probePort, port);
  const bool listening = co_await probe;
  co_return listening;
}

QCoro::Task<bool> probeBrokerHealthDirect(QUrl brokerURL, PortProbe probePort) {
  const int port = brokerURL.port();
  // QUrl::port() is -1 when the URL names no port, so a port-less URL gives false without any
  // probe.
  if (port < 0 || port > 65535) co_return false;
  const bool listening = co_await probePort(static_cast<uint16_t>(port));
  if (!listening) co_return false;

  // The client takes its time-out as a double count of seconds, converted from the shared
  // direct-probe duration.
  const BrokerClient client(std::chrono::duration<double>(ServiceStatusCheck::directHealthProbeTimeout).count());
  try {
    const BrokerHealth health = co_await client.get<BrokerHealth>(brokerURL, QStringLiteral("/health"));
    co_return health.ok&& health.service == ServiceStatusCheck::systemBrokerServiceName;
  } catch (const std::exception&) {
    co_return false;
  }
}

}  // namespace orv::BrokerProbes
