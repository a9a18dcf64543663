/*
 * Checks the preferences stores. Settings-backed stores for two bundle identifiers are written
 * into a temporary folder and must stay apart. Their values must survive reopening and go away on
 * removal. The typed reads are checked on the in-memory store.
 */
#include "platform/Preferences.h"
#include "tests/support/InMemoryPreferences.h"
#include "tests/support/TemporaryFolder.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(Preferences, EachLaneKeepsItsOwnStoreAndValuesSurvive) {
  test::TemporaryFolder folder;
  // Redirecting user-scope INI files to the temporary folder keeps the test away from the real
  // user's settings. This must happen before any store is made.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.path().string()));
  {
    auto production = makeSettingsPreferences(QStringLiteral("com.orvane.mac"));
    auto development = makeSettingsPreferences(QStringLiteral("com.orvane.mac.dev"));
    production->setValue(QStringLiteral("orv.operatorSealedEnabled"), true);
    development->setValue(QStringLiteral("orv.webFirstRunCompleted"), QStringLiteral("yes"));
    // Syncing writes both stores to disk before they leave scope, so the reopened store below
    // reads what was saved.
    production->sync();
    development->sync();
    // The development store does not see a key written to production: the two lanes share no
    // storage.
    EXPECT_FALSE(development->contains(QStringLiteral("orv.operatorSealedEnabled")));
  }
  // The production store's file is named after its bundle identifier, under an Orvane folder in
  // the redirected path.
  EXPECT_TRUE(std::filesystem::exists(folder / "Orvane" / "com.orvane.mac.ini"));
  auto reopened = makeSettingsPreferences(QStringLiteral("com.orvane.mac"));
  EXPECT_TRUE(reopened->boolValue(QStringLiteral("orv.operatorSealedEnabled")));
  reopened->remove(QStringLiteral("orv.operatorSealedEnabled"));
  EXPECT_FALSE(reopened->contains(QStringLiteral("orv.operatorSealedEnabled")));
  // Reading a removed or missing key as a bool gives false rather than failing.
  EXPECT_FALSE(reopened->boolValue(QStringLiteral("orv.operatorSealedEnabled")));
}

TEST(Preferences, TypedReads) {
  test::InMemoryPreferences preferences;
  preferences.setValue(QStringLiteral("text"), QStringLiteral("hello"));
  preferences.setValue(QStringLiteral("number"), 3);
  preferences.setValue(QStringLiteral("off"), false);
  EXPECT_EQ(preferences.stringValue(QStringLiteral("text")), QStringLiteral("hello"));
  // A stored integer does not read as a string, but 3 does read as true.
  EXPECT_EQ(preferences.stringValue(QStringLiteral("number")), std::nullopt);
  EXPECT_EQ(preferences.stringValue(QStringLiteral("missing")), std::nullopt);
  EXPECT_TRUE(preferences.boolValue(QStringLiteral("number")));
  EXPECT_FALSE(preferences.boolValue(QStringLiteral("off")));
  EXPECT_TRUE(preferences.contains(QStringLiteral("off")));
  EXPECT_FALSE(preferences.boolValue(QStringLiteral("missing")));
}

}  // namespace
}  // namespace orv
