// How the model words a step that fails, whichever way it runs.
#include "app/broker/BrokerClientError.h"
#include "app/model/ModelOperation.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/AppModelTestAccess.h"
#include "tests/support/RunTask.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace orv {
namespace {

using Wording = test::AppModelTestAccess::FailureWording;

// Waits for `gate`, then ends with 7 or throws `error`.
QCoro::Task<int> stepAfter(QFuture<void> gate, std::exception_ptr error) {
  co_await gate;
  if (error) std::rethrow_exception(error);
  co_return 7;
}

const std::exception_ptr refusal =
    std::make_exception_ptr(BrokerClientError::requestFailed(401, "operator session required"));
const std::exception_ptr unreachable = std::make_exception_ptr(std::runtime_error("could not connect to the broker"));

TEST(FailureWording, AStepEndsWithItsValueOrItsFailureInTheWordingAsked) {
  const std::string refusalWords = "Broker request failed with HTTP 401: operator session required";
  const std::string notAuthorized =
      "Orvane could not authorize that request. Check the key or unlock the local vault, then try again.";
  const std::string notReachable = "Orvane local service is not reachable. Turn it on or use Repair & Restart.";
  struct Case {
    const char* name;
    Wording wording;
    std::exception_ptr thrown;
    // The model is destroyed while the step waits.
    bool modelGone;
    std::optional<int> value;
    std::string failure;
  };
  const Case cases[] = {
      {"succeeds, broker words", Wording::brokerWords, nullptr, false, 7, ""},
      {"succeeds, friendly", Wording::friendly, nullptr, false, 7, ""},
      {"refused, broker words", Wording::brokerWords, refusal, false, std::nullopt, refusalWords},
      {"refused, friendly", Wording::friendly, refusal, false, std::nullopt, notAuthorized},
      {"other error, broker words", Wording::brokerWords, unreachable, false, std::nullopt,
       "could not connect to the broker"},
      {"other error, friendly", Wording::friendly, unreachable, false, std::nullopt, notReachable},
      // Nothing of the model is read once it is gone: the failure stays unworded.
      {"refused after the model, friendly", Wording::friendly, refusal, true, std::nullopt, ""},
      {"succeeds after the model", Wording::friendly, nullptr, true, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::AppModelFakes fakes;
    auto model = std::make_unique<AppModel>(fakes.collaborators());
    QPromise<void> gate;
    gate.start();
    QCoro::Task<Outcome<int>> running = test::internals(*model).attempt(stepAfter(gate.future(), c.thrown), c.wording);
    if (c.modelGone) model.reset();
    gate.finish();
    const Outcome<int> outcome = test::runTask(std::move(running));

    EXPECT_EQ(outcome ? std::optional<int>(*outcome) : std::nullopt, c.value);
    EXPECT_EQ(outcome.failure(), c.failure);
    // The exception stays at hand for a caller with its own reading of it.
    EXPECT_EQ(outcome.error() != nullptr, c.thrown != nullptr);
    if (c.modelGone) continue;

    // A step that does not wait is worded the same way.
    const Outcome<int> called = test::internals(*model).attempt<int>(
        [&c] {
          if (c.thrown) std::rethrow_exception(c.thrown);
          return 7;
        },
        c.wording);
    EXPECT_EQ(called ? std::optional<int>(*called) : std::nullopt, c.value);
    EXPECT_EQ(called.failure(), c.failure);
  }
}

}  // namespace
}  // namespace orv
