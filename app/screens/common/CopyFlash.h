#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orv {

class Cancellation;
class Clock;
class HandoffFace;

// Confirms on a control that an agent's setup was just copied. The model counts successful setup copies
// and remembers the profile of the last one; each copy of exactly `profile` (letter case counts),
// whichever control or operation made it, turns the owner's flash state on, and it goes off
// `duration` after the last such copy, timed on `clock`. The copy count present when the
// flash is made never flashes. Draws nothing: the owner decides what its control shows meanwhile.
//
// A child of the owner and gone with it: a pending reset then ends without touching anything.
class CopyFlash final : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds duration{2000};

  // `profile` is read at each copy, so a control whose profile changes follows it; `setCopied` writes
  // the owner's state. The model and the clock must outlive the flash.
  CopyFlash(HandoffFace& model, Clock& clock, QObject* owner, std::function<std::string()> profile,
            std::function<void(bool)> setCopied);
  ~CopyFlash() override;

 private:
  void followCopies();
  static QCoro::Task<void> resetLater(QPointer<CopyFlash> flash, std::shared_ptr<Cancellation> cancellation,
                                      Clock& clock);

  HandoffFace& model_;
  Clock& clock_;
  std::function<std::string()> profile_;
  std::function<void(bool)> setCopied_;
  int64_t seenCopySeq_;
  // The pending reset's switch: cancelled by a newer copy or by the owner going away.
  std::shared_ptr<Cancellation> reset_;
};

}  // namespace orv
