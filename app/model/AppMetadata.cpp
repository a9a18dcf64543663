/*
 * Reads the version, channel, build and source identifiers from the main bundle's info dictionary,
 * falling back to fixed defaults, and builds the web, support and service URLs from build-time
 * constants. The instance, the runtime identity and each URL are function statics, resolved once
 * on first use. current() resolves the runtime identity first to learn the lane, which only the
 * channel fallback reads.
 */
#include "app/model/AppMetadata.h"

#include "platform/Bundle.h"
#include "platform/UserFolders.h"
#include "support/Text.h"

#include <QDate>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace orv {

namespace {

// The first `count` user-perceived characters.
std::string characterPrefix(const std::string& text, int32_t count) {
  // Counts grapheme clusters in the root locale, so a prefix never splits a combined character; if
  // the iterator can't be created, the whole text is returned.
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  characters->setText(unicode);
  int32_t end = characters->first();
  // Each step advances one character boundary; a text shorter than `count` stops at its end and
  // comes back whole.
  for (int32_t taken = 0; taken < count; ++taken) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  std::string result;
  unicode.tempSubString(0, end).toUTF8String(result);
  return result;
}

// A page below the web site base URL of the build.
QUrl webPage(const char* path) {
  QString base = QString::fromUtf8(ORV_WEBSITE_URL);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return QUrl(base + QString::fromUtf8(path), QUrl::StrictMode);
}

}  // namespace

AppMetadata::AppMetadata(PlistDictionary infoDictionary, ORVRuntimeLane lane)
    : infoDictionary_(std::move(infoDictionary)), lane_(lane) {}

const AppMetadata& AppMetadata::current() {
  static const AppMetadata metadata(platform::mainBundle().infoDictionary, runtimeIdentity().lane);
  return metadata;
}

const ORVRuntimeIdentity& AppMetadata::runtimeIdentity() {
  static const ORVRuntimeIdentity identity =
      ORVRuntimeIdentity::resolve(platform::mainBundle().infoDictionary, platform::homeDirectory(), std::nullopt);
  return identity;
}

std::optional<std::string> AppMetadata::bundleString(const std::string& key) const {
  const auto found = infoDictionary_.find(key);
  // A key that is present but holds no string counts as absent, so the callers fall back to their
  // defaults.
  if (found == infoDictionary_.end() || !found->second.string()) return std::nullopt;
  return *found->second.string();
}

std::string AppMetadata::shortVersion() const { return bundleString("CFBundleShortVersionString").value_or("0.0.1"); }

std::string AppMetadata::buildVersion() const { return bundleString("CFBundleVersion").value_or("1"); }

std::string AppMetadata::channel() const {
  const std::optional<std::string> value = bundleString("ORVBuildChannel");
  if (!value) return lane_ == ORVRuntimeLane::production ? "Internal Alpha" : "Internal Alpha Dev";
  if (*value == "internal-alpha") return "Internal Alpha";
  if (*value == "release") return "Release";
  std::string result;
  size_t start = 0;
  // Splits at "-" into pieces passed through capitalized and joined by single spaces, skipping
  // empty pieces. find's npos is clamped to size(), so the last piece ends at the string's end and
  // the next start passes size(). For example, "a--b" yields "a" and "b", and "-nightly-" yields
  // only "nightly".
  while (start <= value->size()) {
    const size_t dash = std::min(value->find('-', start), value->size());
    if (dash > start) {
      if (!result.empty()) result += ' ';
      result += capitalized(value->substr(start, dash - start));
    }
    start = dash + 1;
  }
  return result;
}

std::string AppMetadata::versionDisplay() const {
  return "v" + shortVersion() + " (" + channel() + ", build " + buildVersion() + ")";
}

std::string AppMetadata::buildId() const {
  // Without an explicit build id, one is composed from the two versions, e.g. "1.2" and "34" give
  // "1.2+34".
  return bundleString("ORVBuildId").value_or(shortVersion() + "+" + buildVersion());
}

std::string AppMetadata::sourceShaDisplay() const {
  const std::optional<std::string> sha = bundleString("ORVSourceSha");
  // An absent value and the literal "unknown" both show as unknown; any other value shows its
  // first 12 characters.
  if (!sha || *sha == "unknown") return "unknown";
  return characterPrefix(*sha, 12);
}

std::string AppMetadata::copyrightDisplay() {
  return "\u00A9 " + std::to_string(QDate::currentDate().year()) + " Orvane. All rights reserved.";
}

const QUrl& AppMetadata::websiteURL() {
  static const QUrl url = webPage("");
  return url;
}

const QUrl& AppMetadata::supportURL() {
  static const QUrl url = webPage("/support");
  return url;
}

const QUrl& AppMetadata::docsURL() {
  static const QUrl url = webPage("/docs");
  return url;
}

const QUrl& AppMetadata::changelogURL() {
  static const QUrl url = webPage("/changelog");
  return url;
}

const QUrl& AppMetadata::trustURL() {
  static const QUrl url = webPage("/trust");
  return url;
}

const QUrl& AppMetadata::privacyURL() {
  static const QUrl url = webPage("/privacy");
  return url;
}

const QUrl& AppMetadata::termsURL() {
  static const QUrl url = webPage("/terms");
  return url;
}

const QUrl& AppMetadata::onlineServiceURL() {
  static const QUrl url(QString::fromUtf8(ORV_ONLINE_SERVICE_URL), QUrl::StrictMode);
  return url;
}

std::string AppMetadata::supportEmailAddress() { return ORV_SUPPORT_EMAIL; }

std::string AppMetadata::updateFrameworkModeValue() { return ORV_UPDATE_FRAMEWORK_MODE; }

std::optional<QUrl> AppMetadata::supportEmailURL() {
  // If percent-encoding yields nothing, the already-encoded literal subject is used instead.
  QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Orvane Support"));
  if (subject.isEmpty()) subject = QByteArrayLiteral("Orvane%20Support");
  const QUrl url(QStringLiteral("mailto:") + QString::fromStdString(supportEmailAddress()) +
                     QStringLiteral("?subject=") + QString::fromLatin1(subject),
                 QUrl::StrictMode);
  // A URL that fails strict parsing, or has no address in its path, yields nothing, and
  // openSupportEmail then opens nothing.
  if (!url.isValid() || url.path().isEmpty()) return std::nullopt;
  return url;
}

void AppMetadata::openSupportEmail(URLOpener& opener) {
  if (const std::optional<QUrl> url = supportEmailURL()) opener.open(*url);
}

}  // namespace orv
