/*
 * Derives a bundle description from an executable path and caches the description for the running
 * process. mainBundle resolves the executable through /proc once, then describeBundle decides
 * between the bundled and the standalone layout.
 */
#include "platform/Bundle.h"

#include <system_error>

namespace orv::platform {

std::optional<std::string> BundleDescription::infoString(const std::string& key) const {
  const auto found = infoDictionary.find(key);
  if (found == infoDictionary.end() || !found->second.string()) return std::nullopt;
  return *found->second.string();
}

BundleDescription describeBundle(const std::filesystem::path& executablePath) {
  BundleDescription description;
  description.executablePath = executablePath;
  const std::filesystem::path macOSFolder = executablePath.parent_path();
  const std::filesystem::path contents = macOSFolder.parent_path();
  // Example: /A/Orvane.app/Contents/MacOS/Orvane yields the bundle /A/Orvane.app, while
  // /usr/bin/tool yields /usr/bin as both bundle and resources.
  if (macOSFolder.filename() == "MacOS" && contents.filename() == "Contents") {
    description.bundleURL = contents.parent_path();
    description.resourcesURL = contents / "Resources";
    if (auto info = readPropertyListDictionaryFile(contents / "Info.plist")) {
      description.infoDictionary = std::move(*info);
    }
  } else {
    description.bundleURL = macOSFolder;
    description.resourcesURL = macOSFolder;
  }
  return description;
}

std::optional<std::filesystem::path> currentExecutablePath() {
  std::error_code error;
  // The error_code overload reports failure instead of throwing, for instance where /proc is
  // absent.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

const BundleDescription& mainBundle() {
  static const BundleDescription bundle = [] {
    if (auto executable = currentExecutablePath()) return describeBundle(*executable);
    // Without a readable executable path every field stays empty.
    return BundleDescription{};
  }();
  return bundle;
}

}  // namespace orv::platform
