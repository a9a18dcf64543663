#pragma once

#include "app/model/ModelChanges.h"
#include "app/model/Observable.h"
#include "app/model/StatusBanner.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace orv {

// What every face of the model shares: the status line, the banner it raises, the keys of the
// operations that run, and the refresh. Each domain face (ServiceFace, VaultSessionFace, ...) derives
// from it virtually, so the model holds this part once and a view reaches it through any face it was
// given; a ModelObserver attaches to the changes it announces (see ModelObserver), so a view follows any
// object that offers its faces, a test's fake of one face included.
//
// Faces are read through the state accessors (`face.statusMessage()`) and acted on through the
// commands. A command never throws; every failure ends on the status line or in the start phase.
class ModelFace : protected ChangeAnnouncer {
 public:
  // The status line. A change to a different text raises a banner.
  Observable<std::string> statusMessage{*this, "statusMessage", "Ready",
                                        [this](const std::string& previous) { statusMessageDidSet(previous); }};
  // Shown by the main window while it is on screen; the model replaces it, the window's timer or the
  // user dismisses it.
  Observable<std::optional<StatusBanner>> statusBanner{*this, "statusBanner", std::nullopt};
  // The text of the last failure, until a banner for another text is published.
  Observable<std::optional<std::string>> lastActionError{*this, "lastActionError", std::nullopt};
  // Keys of running operations, for the views' progress and disabled states.
  Observable<std::set<std::string>> runningActions{*this, "runningActions", {}};

  // Brings the model's picture of the broker up to date; a call made while one runs returns at once.
  // Every ending is reported through the status line and the start phase.
  virtual QCoro::Task<void> refresh() = 0;
  // Takes the banner down when it is still the one numbered `seq`; a newer banner stays.
  virtual void dismissBanner(int64_t seq) = 0;
  // Shows a text a view worded itself (a translated failure) on the status line.
  virtual void showStatusMessage(std::string message) = 0;
  // Announces every change of the observable state, before the new value is stored.
  const ModelChanges& changes() const { return changes_; }

  // Puts one text a view shows (a fact, a profile, a command, an address, a path, a client's snippet;
  // never a secret or a key) on the clipboard as plain text, as it is; the status line stays.
  virtual void copyText(const std::string& text) = 0;

 protected:
  ModelFace() = default;
  ~ModelFace() = default;

  void announceWillChange(const QString& property) override { emit changes_.willChange(property); }

 private:
  virtual void statusMessageDidSet(const std::string& previous) = 0;

  ModelChanges changes_;
};

}  // namespace orv
