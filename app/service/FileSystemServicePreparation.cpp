/*
 * Locates the local service's folder and the node program that runs it, and keeps an installed
 * copy of the packaged service current. It also removes the runtime's own folders. A bundle
 * without a packaged service, sitting inside a checkout, uses that checkout. Otherwise the
 * installed runtime root, the packaged Service folder and the guessed checkouts are tried in that
 * order. prepareServiceRoot replaces a stale installed copy through a work folder beside it.
 * Removal throws LocalServiceControlError for any target that is not the runtime's own folder,
 * lies outside home, or passes through a symbolic link.
 */
#include "app/service/FileSystemServicePreparation.h"

#include "app/service/LocalServiceControlError.h"
#include "app/service/LocalServiceEnvironment.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

namespace orv {

namespace fs = std::filesystem;

namespace {

// A folder counts as a service root when this script under it is readable.
constexpr std::string_view kServiceScript = "scripts/local-service.mjs";

// The files whose bytes decide whether the installed copy still matches the packaged service.
constexpr std::array<std::string_view, 3> kComparedFiles{"orv-build.json", "package.json", "scripts/local-service.mjs"};

// Folders under home, tried in this order after ORV_SERVICE_ROOT and before the folder above the
// bundle.
constexpr std::array<std::string_view, 5> kHomeCheckoutCandidates{"Code/orvane", "Code/tarnlink", "Orvane/tarnlink",
                                                                  "Documents/tarnlink", "Documents/Orvane/tarnlink"};

// "." and ".." removed and no trailing separator, so that two spellings of one folder compare equal.
fs::path standardized(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename: "/a/./b/" becomes "/a/b/",
  // which this turns into "/a/b"; the root "/" has no relative part and stays as it is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// Asks access for the process's real read permission, not just existence.
bool isReadable(const fs::path& path) { return access(path.c_str(), R_OK) == 0; }

bool isExecutableFile(const fs::path& path) {
  std::error_code error;
  // Only a regular file (links followed) that the process may execute; a folder with an execute
  // bit does not count.
  return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

bool isServiceRoot(const fs::path& root) { return isReadable(root / kServiceScript); }

// `path` lies strictly below `folder`.
bool isBelow(const fs::path& path, const fs::path& folder) {
  // A plain string test with a separator appended, so "/h/ab" is not below "/h/a" and no folder is
  // below itself; both paths are expected in standardized form.
  const std::string prefix = folder.string() + "/";
  return path.string().starts_with(prefix);
}

std::optional<std::string> readWholeFile(const fs::path& path) {
  // Reads raw bytes in 64 KiB chunks. An empty file gives an empty string, while a failed open or
  // read gives nullopt.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string contents;
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t count = read(descriptor, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      // A read interrupted by a signal is retried, not reported as a failure.
      if (errno == EINTR) continue;
      close(descriptor);
      return std::nullopt;
    }
    contents.append(buffer.data(), static_cast<size_t>(count));
  }
  close(descriptor);
  return contents;
}

// A compared file that differs, or that either side cannot read, means the installed copy is stale.
bool installedCopyMatches(const fs::path& packaged, const fs::path& installed) {
  for (const auto file : kComparedFiles) {
    const auto packagedBytes = readWholeFile(packaged / file);
    // An unreadable packaged file also counts as a mismatch, so the copy is made again.
    if (!packagedBytes) return false;
    const auto installedBytes = readWholeFile(installed / file);
    if (!installedBytes || *installedBytes != *packagedBytes) return false;
  }
  return true;
}

// Every refusal throws the same commandFailed error, without saying which check failed.
[[noreturn]] void refuse() { throw LocalServiceControlError(LocalServiceControlError::Kind::commandFailed); }

}  // namespace

FileSystemServicePreparation::FileSystemServicePreparation(ORVRuntimeIdentity runtimeIdentity,
                                                           platform::BundleDescription bundle, fs::path homeDirectory,
                                                           EnvironmentSource environment, NodeLocations nodeLocations)
    : runtimeIdentity_(std::move(runtimeIdentity)),
      bundle_(std::move(bundle)),
      homeDirectory_(std::move(homeDirectory)),
      environment_(std::move(environment)),
      nodeLocations_(std::move(nodeLocations)) {}

std::optional<fs::path> FileSystemServicePreparation::bundledServiceRoot() const {
  // An empty resources location means there is no packaged service.
  if (bundle_.resourcesURL.empty()) return std::nullopt;
  fs::path root = bundle_.resourcesURL / "Service";
  if (!isServiceRoot(root)) return std::nullopt;
  return root;
}

std::optional<fs::path> FileSystemServicePreparation::sourceRepoRootForDevelopmentBundle() const {
  // Only a bundle without a packaged service counts as a development build.
  if (bundledServiceRoot() || bundle_.bundleURL.empty()) return std::nullopt;
  fs::path folder = standardized(bundle_.bundleURL);
  // Walks up to eight folders above the bundle: for /w/repo/build/App.app it tries /w/repo/build,
  // then /w/repo, and so on, stopping at the first folder holding both the script and
  // package.json.
  for (int step = 0; step < 8; ++step) {
    folder = standardized(folder.parent_path());
    if (isServiceRoot(folder) && isReadable(folder / "package.json")) return folder;
  }
  return std::nullopt;
}

std::vector<fs::path> FileSystemServicePreparation::repoCandidateRoots() const {
  std::vector<fs::path> candidates;
  // Taken as written, relative to the working folder like any path; an empty value names no folder.
  if (const auto configured = environmentValue(environment_(), "ORV_SERVICE_ROOT");
      configured && !configured->empty()) {
    std::error_code error;
    // A relative value is made absolute against the current working folder; if that fails the
    // setting is dropped.
    if (fs::path absolute = fs::absolute(*configured, error); !error) candidates.push_back(std::move(absolute));
  }
  for (const auto candidate : kHomeCheckoutCandidates) candidates.push_back(homeDirectory_ / candidate);
  if (!bundle_.bundleURL.empty()) {
    fs::path above = standardized(bundle_.bundleURL);
    // Four levels up: for /a/b/c/d/App.app this gives /a.
    for (int step = 0; step < 4; ++step) above = above.parent_path();
    candidates.push_back(std::move(above));
  }
  return candidates;
}

std::optional<fs::path> FileSystemServicePreparation::resolvedServiceRoot() const {
  // Order matters: a development checkout beats the installed root, which beats the packaged
  // folder, which beats the guessed checkouts.
  if (auto checkout = sourceRepoRootForDevelopmentBundle()) return checkout;
  if (isServiceRoot(runtimeIdentity_.serviceRootURL)) return runtimeIdentity_.serviceRootURL;
  if (auto packaged = bundledServiceRoot()) return packaged;
  for (auto& candidate : repoCandidateRoots()) {
    if (isServiceRoot(candidate)) return std::move(candidate);
  }
  return std::nullopt;
}

fs::path FileSystemServicePreparation::prepareServiceRoot(LocalServiceCommand command) {
  // A development checkout is used in place and never copied.
  if (auto checkout = sourceRepoRootForDevelopmentBundle()) return std::move(*checkout);
  const auto packaged = bundledServiceRoot();
  if (!packaged) {
    // Without a packaged service, any root that resolves is used as it stands; if none resolves,
    // the error is missingServiceBundle.
    if (auto root = resolvedServiceRoot()) return std::move(*root);
    throw LocalServiceControlError(LocalServiceControlError::Kind::missingServiceBundle);
  }
  const fs::path& installed = runtimeIdentity_.serviceRootURL;
  // Stopping or removing the service must not install a newer copy first.
  if (command == LocalServiceCommand::stop || command == LocalServiceCommand::uninstall) {
    // Falls back to the packaged folder when nothing is installed, so the command still finds a
    // script.
    return isServiceRoot(installed) ? installed : *packaged;
  }
  // For any other command, a missing or stale installed copy is replaced by the packaged one
  // first.
  if (!isServiceRoot(installed) || !installedCopyMatches(*packaged, installed))
    copyBundledService(*packaged, installed);
  return installed;
}

bool FileSystemServicePreparation::isPackagedServiceRoot(const fs::path& serviceRoot) {
  const fs::path root = standardized(serviceRoot);
  // Compared in standardized form, so "/x/Service/" and "/x/./Service" match.
  if (root == standardized(runtimeIdentity_.serviceRootURL)) return true;
  const auto packaged = bundledServiceRoot();
  return packaged && root == standardized(*packaged);
}

NodeInvocation FileSystemServicePreparation::resolveNode(const fs::path& serviceRoot) {
  if (!bundle_.resourcesURL.empty()) {
    fs::path bundledNode = bundle_.resourcesURL / "bin" / "node";
    // The bundle's own node is used for any root whenever it is executable.
    if (isExecutableFile(bundledNode)) return {std::move(bundledNode), {}};
  }
  // The packaged service is built for the bundle's own node and is never run with another.
  if (isPackagedServiceRoot(serviceRoot)) throw LocalServiceControlError(LocalServiceControlError::Kind::missingNode);
  // Fixed locations are tried in their given order.
  for (const auto& node : nodeLocations_.fixedNodes) {
    if (isExecutableFile(node)) return {node, {}};
  }
  // The last resort runs envProgram with the single argument "node".
  if (isExecutableFile(nodeLocations_.envProgram)) return {nodeLocations_.envProgram, {"node"}};
  throw LocalServiceControlError(LocalServiceControlError::Kind::missingNode);
}

std::string FileSystemServicePreparation::trustedAppPaths() {
  std::vector<std::string> paths;
  // The executable and /usr/bin/security are listed only in legacy keychain mode.
  if (usesLegacyKeychainMode()) {
    if (!bundle_.executablePath.empty()) paths.push_back(bundle_.executablePath.string());
    paths.emplace_back("/usr/bin/security");
  }
  if (const auto root = resolvedServiceRoot()) {
    const fs::path launcher = *root / "script" / "orv-mcp-launch.sh";
    // The launcher is listed only when it is readable under the resolved root.
    if (isReadable(launcher)) paths.push_back(launcher.string());
  }
  std::string joined;
  std::vector<std::string_view> seen;
  for (const auto& path : paths) {
    // Duplicates are dropped and first positions kept; the views in seen point into paths, which
    // the loop does not change. With no paths the result is an empty string.
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
    seen.push_back(path);
    if (!joined.empty()) joined += ",";
    joined += path;
  }
  return joined;
}

bool FileSystemServicePreparation::usesLegacyKeychainMode() {
  // Only the production lane can qualify. Then one of three switches must be on and one of two
  // mode variables must equal "keychain" exactly.
  if (runtimeIdentity_.lane != ORVRuntimeLane::production) return false;
  const EnvironmentMap environment = environment_();
  const auto switchOn = [&](std::string_view name) { return truthy(environmentValue(environment, name)); };
  const auto isKeychain = [&](std::string_view name) { return environmentValue(environment, name) == "keychain"; };
  const bool switchedOn = switchOn("ORV_ENABLE_LEGACY_KEYCHAIN") || switchOn("TARNLINK_ALLOW_LEGACY_KEYCHAIN_UI") ||
                          switchOn("ORV_PRESERVE_LEGACY_KEYCHAIN");
  return switchedOn && (isKeychain("TARNLINK_KEYCHAIN_MODE") || isKeychain("TARNLINK_OPERATOR_BOOTSTRAP_MODE"));
}

void FileSystemServicePreparation::removeORVOwnedTarget(const fs::path& target) {
  const fs::path home = standardized(homeDirectory_);
  std::error_code error;
  // Home is resolved through links once; if that fails, nothing is removed.
  const fs::path resolvedHome = standardized(fs::weakly_canonical(home, error));
  if (error) refuse();

  const fs::path standardizedTarget = standardized(target);
  const bool ownedFolder = standardizedTarget == standardized(runtimeIdentity_.stateRootURL) ||
                           standardizedTarget == standardized(runtimeIdentity_.logDirectoryURL) ||
                           standardizedTarget == standardized(runtimeIdentity_.serviceRootURL);
  // Only the runtime's state, log and service folders may be removed, compared in standardized
  // form.
  if (!ownedFolder) refuse();

  // Refuses when the target is not lexically below home or any existing folder between them is a
  // symbolic link.
  rejectSymlinkedPathComponents(home, standardizedTarget);

  const fs::path resolvedTarget = standardized(fs::weakly_canonical(standardizedTarget, error));
  // The resolved target must lie strictly below the resolved home, so a target that is home itself
  // or resolves outside it is refused.
  if (error || resolvedTarget == resolvedHome || !isBelow(resolvedTarget, resolvedHome)) refuse();

  // A target that does not exist is not an error.
  if (fs::exists(standardizedTarget)) fs::remove_all(standardizedTarget);
}

void rejectSymlinkedPathComponents(const fs::path& root, const fs::path& target) {
  const fs::path standardizedRoot = standardized(root);
  std::vector<fs::path> between;
  // Collects the target and each folder above it, stopping before the root; a target equal to the
  // root gives an empty list.
  for (fs::path current = standardized(target); current != standardizedRoot;
       current = standardized(current.parent_path())) {
    // A path that leaves the root before reaching it is refused, which also ends the walk at the
    // filesystem root.
    if (!isBelow(current, standardizedRoot)) refuse();
    between.push_back(current);
  }
  // From the root outwards, so the outermost link is the one reported.
  for (auto it = between.rbegin(); it != between.rend(); ++it) {
    std::error_code error;
    if (fs::status(*it, error).type() == fs::file_type::not_found) continue;
    // A component that cannot even be looked at is not trusted either.
    if (error) refuse();
    const fs::file_status own = fs::symlink_status(*it, error);
    if (error || fs::is_symlink(own)) refuse();
  }
}

void copyBundledService(const fs::path& source, const fs::path& destination) {
  const fs::path target = standardized(destination);
  const fs::path parent = target.parent_path();
  // The work folder is made in the target's parent, keeping both renames inside one file system.
  fs::create_directories(parent);

  // Work folders of an earlier copy that was cut short (the process ended mid-copy) hold nothing
  // anyone needs; clear them so they do not pile up.
  const std::string workPrefix = "." + target.filename().string() + ".replacing-";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(parent, ignored)) {
    if (entry.path().filename().string().starts_with(workPrefix)) fs::remove_all(entry.path(), ignored);
  }

  // Owner-only and unique, so nobody else sees or steers the copy while it is built.
  std::string pattern = (parent / (workPrefix + "XXXXXX")).string();
  // mkdtemp replaces the XXXXXX with a unique suffix in place and creates the folder for its owner
  // only; on failure errno is reported.
  if (!mkdtemp(pattern.data())) {
    throw fs::filesystem_error("cannot create a work folder", parent, std::error_code(errno, std::generic_category()));
  }
  const fs::path work = pattern;
  const fs::path incoming = work / "new";
  const fs::path outgoing = work / "old";
  try {
    // The source is resolved first so a linked source folder is copied as its contents; links
    // inside it are copied as links.
    fs::copy(fs::canonical(source), incoming, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // symlink_status also sees a dangling link at the target, which is then moved aside like a
    // folder.
    const bool replacing = fs::exists(fs::symlink_status(target));
    // The old copy is moved aside, not deleted, so it can be put back if the new one cannot be
    // moved in.
    if (replacing) fs::rename(target, outgoing);
    try {
      fs::rename(incoming, target);
    } catch (...) {
      // Restores the old copy; a failure here is ignored so the first error is the one thrown.
      if (replacing) fs::rename(outgoing, target, ignored);
      throw;
    }
  } catch (...) {
    // Any failure removes the work folder, with any half-made copy in it, before rethrowing.
    fs::remove_all(work, ignored);
    throw;
  }
  // The new copy is in place; an old copy that cannot be deleted now is cleared by the next copy.
  fs::remove_all(work, ignored);
}

}  // namespace orv
