#pragma once

#include "platform/Preferences.h"

#include <QMap>

namespace orv::test {

// User defaults that live only as long as the test.
class InMemoryPreferences final : public Preferences {
 public:
  QVariant value(const QString& key) const override { return values.value(key); }
  void setValue(const QString& key, const QVariant& value) override { values.insert(key, value); }
  void remove(const QString& key) override { values.remove(key); }
  void sync() override { ++syncCount; }

  QMap<QString, QVariant> values;
  int syncCount = 0;
};

}  // namespace orv::test
