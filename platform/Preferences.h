#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace orv {

// The application's user defaults: a small key-value store, one per lane.
class Preferences {
 public:
  virtual ~Preferences() = default;

  // The stored value, or an invalid QVariant when nothing is stored under the key.
  virtual QVariant value(const QString& key) const = 0;
  virtual void setValue(const QString& key, const QVariant& value) = 0;
  virtual void remove(const QString& key) = 0;
  // Writes pending changes to permanent storage.
  virtual void sync() = 0;

  bool contains(const QString& key) const { return value(key).isValid(); }
  // Absent reads as false, like the platform's bool-for-key.
  bool boolValue(const QString& key) const;
  // Absent or not text reads as nothing.
  std::optional<QString> stringValue(const QString& key) const;
};

// User defaults kept with QSettings in ~/.config/Orvane/<bundle identifier>.conf, so that each lane
// (with its own bundle identifier) has a store of its own.
std::unique_ptr<Preferences> makeSettingsPreferences(const QString& bundleIdentifier);

}  // namespace orv
