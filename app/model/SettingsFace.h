#pragma once

#include "app/model/ModelFace.h"

#include <QUrl>

#include <string>

#include <utility>

namespace orv {

// The model's face for the application's settings: the broker address and the first-run flag the
// dashboard mirrors.
class SettingsFace : public virtual ModelFace {
 public:
  // A new address drops the verified peer and the session.
  Observable<QUrl> brokerURL;
  Observable<bool> webFirstRunCompleted;

  static inline const QString webFirstRunCompletedKey = QStringLiteral("orv.webFirstRunCompleted");

  // --- Commands.
  // The General pane's address: the verified peer and the session of the old one are dropped.
  virtual void setBrokerURL(QUrl url) = 0;
  // The first-run mirror of the dashboard's flag.
  virtual void markWebFirstRunCompleted() = 0;
  virtual void clearWebFirstRunCompleted() = 0;
  // An install that ever turned hardware-sealed unlock on or off is never offered the first-run choice.
  virtual void migrateFirstRunVaultModeForExistingUsers() = 0;

 protected:
  SettingsFace(QUrl initialBrokerURL, bool initialWebFirstRunCompleted)
      : brokerURL{*this, "brokerURL", std::move(initialBrokerURL),
                  [this](const QUrl& previous) { brokerURLDidSet(previous); }},
        webFirstRunCompleted{*this, "webFirstRunCompleted", initialWebFirstRunCompleted} {}
  ~SettingsFace() = default;

 private:
  virtual void brokerURLDidSet(const QUrl& previous) = 0;
};

}  // namespace orv
