#pragma once

#include "core/ServiceStatusCheck.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <cstdint>

// The probes of the local broker that change nothing. Each runs its blocking work on a worker
// thread and resumes its caller on the caller's thread; none ever fails: every failure is false.
namespace orv::BrokerProbes {

// Whether 127.0.0.1 accepts a TCP connection on `port` within one second.
QCoro::Task<bool> loopbackPortIsListening(uint16_t port);

// Whether a healthy system broker answers at `brokerURL`: the URL must carry a port, that port must
// accept a loopback connection (else nothing is sent), and GET "/health" with a one-second time-out
// must answer 200-299 with a health record whose `ok` is true and whose `service` is exactly
// "tarnlink-broker".
QCoro::Task<bool> probeBrokerHealthDirect(QUrl brokerURL);

// The broker identity check of ServiceStatusCheck, run on a worker thread. `verify` must be safe to
// call there; the default inspects /proc.
QCoro::Task<bool> brokerIdentityVerified(bool brokerURLIsTrustedLoopback, int port,
                                         ServiceStatusCheck::BrokerVerifier verify = {});

}  // namespace orv::BrokerProbes
