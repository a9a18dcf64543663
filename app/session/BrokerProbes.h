#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

#include <cstdint>
#include <functional>

// The probes of the local broker that change nothing. Each runs its blocking work on a worker
// thread and resumes its caller on the caller's thread; none ever fails: every failure is false.
namespace orv::BrokerProbes {

// Whether 127.0.0.1 accepts a TCP connection on `port` within one second.
QCoro::Task<bool> loopbackPortIsListening(uint16_t port);

using PortProbe = std::function<QCoro::Task<bool>(uint16_t port)>;

// Whether a healthy system broker answers at `brokerURL`: the URL must carry a port, `probePort`
// must find that port accepting connections (else nothing is sent), and GET "/health" with a
// one-second time-out must answer 200-299 with a health record whose `ok` is true and whose
// `service` is exactly "tarnlink-broker".
QCoro::Task<bool> probeBrokerHealthDirect(QUrl brokerURL, PortProbe probePort = loopbackPortIsListening);

}  // namespace orv::BrokerProbes
