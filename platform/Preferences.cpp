/*
 * Implements the typed reads of Preferences on top of the virtual value() lookup. Also provides a
 * QSettings-backed store that keeps one INI file per bundle identifier in the user scope.
 */
#include "platform/Preferences.h"

#include <QSettings>

namespace orv {

bool Preferences::boolValue(const QString& key) const {
  const QVariant stored = value(key);
  // An invalid variant means the key is absent and reads as false; otherwise Qt's toBool
  // conversion decides.
  return stored.isValid() && stored.toBool();
}

std::optional<QString> Preferences::stringValue(const QString& key) const {
  const QVariant stored = value(key);
  // A value of any other type yields nothing rather than being converted to text.
  if (!stored.isValid() || stored.typeId() != QMetaType::QString) return std::nullopt;
  return stored.toString();
}

namespace {

class SettingsPreferences final : public Preferences {
 public:
  explicit SettingsPreferences(const QString& bundleIdentifier)
      : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvane"), bundleIdentifier) {}

  QVariant value(const QString& key) const override { return settings_.value(key); }
  void setValue(const QString& key, const QVariant& value) override { settings_.setValue(key, value); }
  void remove(const QString& key) override { settings_.remove(key); }
  void sync() override { settings_.sync(); }

 private:
  QSettings settings_;
};

}  // namespace

std::unique_ptr<Preferences> makeSettingsPreferences(const QString& bundleIdentifier) {
  return std::make_unique<SettingsPreferences>(bundleIdentifier);
}

}  // namespace orv
