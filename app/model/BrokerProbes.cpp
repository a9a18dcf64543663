/*
 * Wraps blocking checks of the local broker in coroutines. The port probe and the identity check
 * run through QtConcurrent::run off the caller's thread. The health probe runs a port probe before
 * it sends any HTTP request.
 */
#include "app/model/BrokerProbes.h"

#include "app/broker/BrokerClient.h"
#include "app/broker/ServiceRecords.h"
#include "platform/LoopbackPortProbe.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace orv::BrokerProbes {

namespace {

bool probePort(uint16_t port) { return platform::loopbackPortIsListening(port); }

// An empty verifier selects the overload with the default check instead of passing an empty
// function on.
bool verifyIdentity(bool brokerURLIsTrustedLoopback, int port, const ServiceStatusCheck::BrokerVerifier& verify) {
  if (verify) return ServiceStatusCheck::brokerIdentityVerified(brokerURLIsTrustedLoopback, port, verify);
  return ServiceStatusCheck::brokerIdentityVerified(brokerURLIsTrustedLoopback, port);
}

}  // namespace

QCoro::Task<bool> loopbackPortIsListening(uint16_t port) { co_return co_await QtConcurrent::run(probePort, port); }

QCoro::Task<bool> probeBrokerHealthDirect(QUrl brokerURL) {
  const int port = brokerURL.port();
  // QUrl::port() gives -1 when the URL has no port, so such a URL fails here with no network work.
  if (port < 0 || port > 65535) co_return false;
  if (!co_await loopbackPortIsListening(static_cast<uint16_t>(port))) co_return false;

  const BrokerClient client(std::chrono::duration<double>(ServiceStatusCheck::directHealthProbeTimeout).count());
  try {
    const BrokerHealth health = co_await client.get<BrokerHealth>(brokerURL, QStringLiteral("/health"));
    // Counts only an answer that is both ok and names the system broker; any exception from the
    // request or its decoding becomes false below.
    co_return health.ok&& health.service == ServiceStatusCheck::systemBrokerServiceName;
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<bool> brokerIdentityVerified(bool brokerURLIsTrustedLoopback, int port,
                                         ServiceStatusCheck::BrokerVerifier verify) {
  co_return co_await QtConcurrent::run(verifyIdentity, brokerURLIsTrustedLoopback, port, std::move(verify));
}

}  // namespace orv::BrokerProbes
