#pragma once

#include "core/ORVRuntimeIdentity.h"
#include "platform/URLOpener.h"
#include "support/PropertyList.h"

#include <QUrl>

#include <optional>
#include <string>

namespace orv {

// What the application's Info.plist says about the build: version, channel, build id and source
// commit, as the About window, the settings panes and the service debug text show them.
class AppMetadata {
 public:
  // `lane` chooses the default channel name when the plist names none.
  AppMetadata(PlistDictionary infoDictionary, ORVRuntimeLane lane);

  // The running application's: its bundle's Info.plist and the lane of its runtime identity.
  static const AppMetadata& current();
  // The process's runtime identity, resolved once from the bundle's Info.plist and the user's home
  // folder; every later call returns the same value.
  static const ORVRuntimeIdentity& runtimeIdentity();

  // The Info.plist value of `key` when it is a string (unchanged, not trimmed).
  std::optional<std::string> bundleString(const std::string& key) const;

  std::string channel() const;
  // "v1.2 (Internal Alpha, build 7)".
  std::string versionDisplay() const;
  // ORVBuildId, else "<short version>+<build version>".
  std::string buildId() const;
  // The first 12 characters of ORVSourceSha, or "unknown".
  std::string sourceShaDisplay() const;

  // The About window's rights line, with the current year of the user's calendar (read at every call).
  static std::string copyrightDisplay();

  // The product's web pages, formed once from the web site base URL of the build.
  static const QUrl& websiteURL();
  static const QUrl& supportURL();
  static const QUrl& docsURL();
  static const QUrl& changelogURL();
  static const QUrl& trustURL();
  static const QUrl& privacyURL();
  static const QUrl& termsURL();
  // The online service's base URL (a build setting); crash-report summaries go below it.
  static const QUrl& onlineServiceURL();
  // The support e-mail address of the build.
  static std::string supportEmailAddress();
  // The ORVUpdateMode value that asks for the update framework (a build setting).
  static std::string updateFrameworkModeValue();

  // "mailto:<support address>?subject=Orvane%20Support"; nothing when the address does not form a URL.
  static std::optional<QUrl> supportEmailURL();
  // Opens a new message to support in the user's mail program; does nothing without a valid URL.
  static void openSupportEmail(URLOpener& opener);

 private:
  std::string shortVersion() const;
  std::string buildVersion() const;

  PlistDictionary infoDictionary_;
  ORVRuntimeLane lane_;
};

}  // namespace orv
