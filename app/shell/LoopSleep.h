#pragma once

#include "app/model/AppModelCollaborators.h"
#include "app/model/Cancellation.h"
#include "app/model/ModelLoop.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace orv {

// Sleeps on `clock` for `duration`, or less: asking `loop` to stop (cancelling its future) or cancelling
// `lifetime` wakes the sleep at once, so a stopped loop makes its next check without waiting out the pause.
// Holds its own references to everything it waits on.
QCoro::Task<void> sleepUnlessStopped(std::shared_ptr<Clock> clock, std::chrono::milliseconds duration, ModelLoop loop,
                                     std::shared_ptr<const Cancellation> lifetime);

}  // namespace orv
