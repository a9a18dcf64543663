#include "app/model/AppMetadata.h"

#include "platform/Bundle.h"
#include "platform/UserFolders.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace orv {

namespace {

// First letter of each word upper case, the rest lower case, by Unicode rules.
std::string capitalized(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toTitle(nullptr, icu::Locale::getRoot());
  std::string result;
  unicode.toUTF8String(result);
  return result;
}

// The first `count` user-perceived characters.
std::string characterPrefix(const std::string& text, int32_t count) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  characters->setText(unicode);
  int32_t end = characters->first();
  for (int32_t taken = 0; taken < count; ++taken) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  std::string result;
  unicode.tempSubString(0, end).toUTF8String(result);
  return result;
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
  return bundleString("ORVBuildId").value_or(shortVersion() + "+" + buildVersion());
}

std::string AppMetadata::sourceShaDisplay() const {
  const std::optional<std::string> sha = bundleString("ORVSourceSha");
  if (!sha || *sha == "unknown") return "unknown";
  return characterPrefix(*sha, 12);
}

}  // namespace orv
