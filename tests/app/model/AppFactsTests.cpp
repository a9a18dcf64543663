// The application's build texts, the loopback trust rule, the legacy keychain switch and the
// first-run breadcrumbs.
#include "app/model/AppMetadata.h"
#include "app/model/LegacyKeychainPolicy.h"
#include "app/model/ORVBrokerURLTrust.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "platform/Clipboard.h"
#include "tests/support/RecordingLogWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

// Checks the application's build facts, broker URL trust, the legacy keychain switch, first-run
// breadcrumbs and the desktop clipboard, each through plain inputs and expected outputs. The
// helper builds an identity with only its broker port set, so the trust tests vary nothing but
// that port. The breadcrumb test swaps the process-wide log writer and puts the journal writer
// back before asserting. The clipboard test works on the real application clipboard.
ORVRuntimeIdentity identityWithPort(int64_t port) {
  ORVRuntimeIdentity identity;
  identity.brokerPort = port;
  return identity;
}

// An absent channel falls back on the lane: "Internal Alpha" in production, with " Dev" added in
// development. A given value ignores the lane. It is split on hyphens, empty pieces are dropped
// and each word is capitalised with the rest lowercased. For example, "--BETA--two-" gives the
// pieces BETA and two, which become "Beta Two". "---" leaves no words and so an empty string.
TEST(AppMetadata, ChannelNames) {
  const struct {
    std::optional<std::string> value;
    ORVRuntimeLane lane;
    std::string expected;
  } cases[] = {
      {std::nullopt, ORVRuntimeLane::production, "Internal Alpha"},
      {std::nullopt, ORVRuntimeLane::development, "Internal Alpha Dev"},
      {"internal-alpha", ORVRuntimeLane::development, "Internal Alpha"},
      {"release", ORVRuntimeLane::production, "Release"},
      {"Release", ORVRuntimeLane::production, "Release"},
      {"nightly-build-x", ORVRuntimeLane::production, "Nightly Build X"},
      {"beta-2", ORVRuntimeLane::production, "Beta 2"},
      {"--BETA--two-", ORVRuntimeLane::production, "Beta Two"},
      {"---", ORVRuntimeLane::production, ""},
  };
  for (const auto& c : cases) {
    PlistDictionary info;
    if (c.value) info["ORVBuildChannel"] = *c.value;
    // The streamed text names the failing case, with "(absent)" standing for a missing key.
    EXPECT_EQ(AppMetadata(info, c.lane).channel(), c.expected) << c.value.value_or("(absent)");
  }
}

// With no keys the version defaults to 0.0.1 and the build to 1. buildId joins them with "+", so
// version 1.2 with build 7 gives "1.2+7".
TEST(AppMetadata, VersionAndBuildIdWithAndWithoutKeys) {
  const AppMetadata bare({}, ORVRuntimeLane::production);
  EXPECT_EQ(bare.versionDisplay(), "v0.0.1 (Internal Alpha, build 1)");
  EXPECT_EQ(bare.buildId(), "0.0.1+1");

  const AppMetadata versioned({{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "7"}},
                              ORVRuntimeLane::production);
  EXPECT_EQ(versioned.versionDisplay(), "v1.2 (Internal Alpha, build 7)");
  EXPECT_EQ(versioned.buildId(), "1.2+7");

  // A key of another type counts as absent; ORVBuildId wins when present, unchanged.
  const AppMetadata explicitId({{"CFBundleShortVersionString", int64_t{3}}, {"ORVBuildId", " 2026.1 "}},
                               ORVRuntimeLane::development);
  // An explicit ORVBuildId is returned verbatim, spaces included, instead of being composed from
  // version and build.
  EXPECT_EQ(explicitId.buildId(), " 2026.1 ");
  // An integer where a string is expected reads as nullopt, just like a missing key.
  EXPECT_EQ(explicitId.bundleString("CFBundleShortVersionString"), std::nullopt);
  EXPECT_EQ(explicitId.bundleString("ORVBuildId"), " 2026.1 ");
}

// A sha longer than twelve characters is cut to its first twelve, and a shorter one is shown
// whole. An absent key shows "unknown", which cannot be told apart from a stored "unknown".
TEST(AppMetadata, SourceShaShowsTwelveCharacters) {
  const auto sha = [](std::optional<std::string> value) {
    PlistDictionary info;
    if (value) info["ORVSourceSha"] = *value;
    return AppMetadata(info, ORVRuntimeLane::production).sourceShaDisplay();
  };
  EXPECT_EQ(sha("0123456789abcdef0123456789abcdef01234567"), "0123456789ab");
  EXPECT_EQ(sha("abc"), "abc");
  EXPECT_EQ(sha("unknown"), "unknown");
  EXPECT_EQ(sha(std::nullopt), "unknown");
}

TEST(ORVBrokerURLTrust, LoopbackComponents) {
  const ORVRuntimeIdentity identity = identityWithPort(47382);
  const struct {
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<int64_t> port;
    bool trusted;
  } cases[] = {
      {" HTTP ", "[::1]", 47382, true},      {"http", "127.0.0.1", 47382, true},
      {"http", " LocalHost\n", 47382, true}, {"https", "127.0.0.1", 47382, false},
      {"http", "0.0.0.0", 47382, false},     {"http", "127.0.0.1", std::nullopt, false},
      {"http", "127.0.0.1", 47381, false},   {std::nullopt, "127.0.0.1", 47382, false},
      {"http", std::nullopt, 47382, false},  {"http", "[[::1]]", 47382, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVBrokerURLTrust::isTrustedLoopbackComponents(identity, c.scheme, c.host, c.port), c.trusted)
        << c.scheme.value_or("-") << " " << c.host.value_or("-");
  }
}

TEST(ORVBrokerURLTrust, SameTrustedOrigin) {
  const ORVRuntimeIdentity identity = identityWithPort(47382);
  const QUrl expected(QStringLiteral("http://127.0.0.1:47382"));
  EXPECT_TRUE(ORVBrokerURLTrust::isSameTrustedOrigin(identity, QUrl(u"http://127.0.0.1:47382/x"_s), expected));
  EXPECT_FALSE(ORVBrokerURLTrust::isSameTrustedOrigin(identity, QUrl(u"http://localhost:47382/x"_s), expected));
  EXPECT_FALSE(ORVBrokerURLTrust::isSameTrustedOrigin(identity, QUrl(u"http://127.0.0.1/x"_s), expected));
  EXPECT_TRUE(ORVBrokerURLTrust::isTrustedLoopbackURL(identity, QUrl(u"http://[::1]:47382/"_s)));
  // The identity decides: another lane's port is refused.
  EXPECT_FALSE(ORVBrokerURLTrust::isTrustedLoopbackURL(identityWithPort(47381), expected));
}

// ORV_ENABLE_LEGACY_KEYCHAIN, when present, decides alone. Only when it is absent does the
// TARNLINK switch count. Values are trimmed and case-insensitive: yes, on, true and 1 switch it
// on, while "2" and empty do not.
TEST(LegacyKeychainPolicy, FirstSetSwitchDecides) {
  const struct {
    EnvironmentMap environment;
    bool enabled;
  } cases[] = {
      {{}, false},
      {{{"ORV_ENABLE_LEGACY_KEYCHAIN", " Yes\n"}}, true},
      {{{"ORV_ENABLE_LEGACY_KEYCHAIN", "ON"}}, true},
      {{{"ORV_ENABLE_LEGACY_KEYCHAIN", "2"}}, false},
      {{{"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "1"}}, true},
      // A set first switch decides, even when empty.
      {{{"ORV_ENABLE_LEGACY_KEYCHAIN", ""}, {"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "true"}}, false},
      {{{"ORV_ENABLE_LEGACY_KEYCHAIN", "true"}, {"TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI", "0"}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(LegacyKeychainPolicy::isEnabled(c.environment), c.enabled);
}

TEST(ORVFirstRunDiagnostics, BreadcrumbsCarryTheSubsystemAndCategory) {
  auto writer = std::make_shared<test::RecordingLogWriter>();
  // setWriter replaces a shared writer, so every breadcrumb until the reset lands in the recording
  // writer.
  ORVFirstRunDiagnostics::setWriter(writer);
  ORVFirstRunDiagnostics::breadcrumb("app-exit: applicationShouldTerminate (quit)");
  // A detail is appended to the message as " [phase=...]".
  ORVFirstRunDiagnostics::breadcrumb("setStartPhase",
                                     ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::failed("x")));
  // The journal writer is restored before the ASSERT below, so a failed size check cannot return
  // early and leave the recording writer installed.
  ORVFirstRunDiagnostics::setWriter(platform::makeJournalLogWriter());

  ASSERT_EQ(writer->entries.size(), 2u);
  EXPECT_EQ(writer->entries[0],
            (platform::SystemLogEntry{"com.orvane.mac", "firstrun",
                                      "firstrun-breadcrumb: app-exit: applicationShouldTerminate (quit)"}));
  // Each message gains the "firstrun-breadcrumb: " prefix. The subsystem and category stay fixed.
  EXPECT_EQ(writer->entries[1].message, "firstrun-breadcrumb: setStartPhase [phase=failed(\"x\")]");
  EXPECT_EQ(writer->entries[1].subsystem, "com.orvane.mac");
  EXPECT_EQ(writer->entries[1].category, "firstrun");
}

TEST(ORVFirstRunDiagnostics, PhasesAreWrittenByTheirCaseNames) {
  EXPECT_EQ(ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::idle), "idle");
  EXPECT_EQ(ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::waitingForBroker), "waitingForBroker");
  EXPECT_EQ(ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::checkingKeychain), "checkingKeychain");
  EXPECT_EQ(ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::needsApproval), "needsApproval");
  EXPECT_EQ(ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::timedOut), "timedOut");
  // failed is written with its reason in quotes, even when the reason is empty.
  EXPECT_EQ(ORVFirstRunDiagnostics::phaseName(LocalServiceStartPhase::failed("")), "failed(\"\")");
}

TEST(SystemClipboard, ReplacesTheTextOnTheDesktopClipboardAndMarksOnlySecrets) {
  const QString hint = QStringLiteral("x-kde-passwordManagerHint");
  const struct {
    bool sensitive;
    QByteArray mark;
  } cases[] = {{false, {}}, {true, QByteArrayLiteral("secret")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sensitive);
    // Seeding "old" first means the checks below can only pass if replaceText actually overwrote
    // the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    makeSystemClipboard()->replaceText(QStringLiteral("Orvane — service debug info"), c.sensitive);
    const QMimeData* content = QGuiApplication::clipboard()->mimeData();
    // mimeData may be null, and dereferencing it below would crash, so this must be a fatal
    // assert.
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->text(), QStringLiteral("Orvane — service debug info"));
    // A sensitive copy adds the password-manager hint with the data "secret". A plain copy has no
    // hint, and reading the hint's data gives an empty array.
    EXPECT_EQ(content->hasFormat(hint), c.sensitive);
    EXPECT_EQ(content->data(hint), c.mark);
  }
}

}  // namespace
}  // namespace orv
