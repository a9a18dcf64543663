#include "app/screens/common/CopyFlash.h"

#include "app/model/Cancellation.h"
#include "app/model/Clock.h"
#include "app/model/HandoffFace.h"
#include "app/model/ModelObserver.h"

#include <utility>

namespace orv {

CopyFlash::CopyFlash(HandoffFace& model, Clock& clock, QObject* owner, std::function<std::string()> profile,
                     std::function<void(bool)> setCopied)
    : QObject(owner),
      model_(model),
      clock_(clock),
      profile_(std::move(profile)),
      setCopied_(std::move(setCopied)),
      seenCopySeq_(model.agentSetupCopySeq()) {
  new ModelObserver(model, this, [this] { followCopies(); });
}

CopyFlash::~CopyFlash() {
  if (reset_) reset_->cancel();
}

void CopyFlash::followCopies() {
  // Called only while the model lives (ModelObserver).
  const int64_t copySeq = model_.agentSetupCopySeq();
  if (copySeq == seenCopySeq_) return;
  seenCopySeq_ = copySeq;
  if (model_.lastAgentSetupCopyProfile() != profile_()) return;
  setCopied_(true);
  if (reset_) reset_->cancel();
  reset_ = std::make_shared<Cancellation>();
  resetLater(this, reset_, clock_);
}

QCoro::Task<void> CopyFlash::resetLater(QPointer<CopyFlash> flash, std::shared_ptr<Cancellation> cancellation,
                                        Clock& clock) {
  co_await clock.sleep(duration, *cancellation);
  // A later copy or the owner's end cancelled this reset: the state is no longer this reset's to touch.
  if (cancellation->isCancelled() || !flash) co_return;
  flash->setCopied_(false);
}

}  // namespace orv
