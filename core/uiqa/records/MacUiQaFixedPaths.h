#pragma once

#include <string_view>

// The fixed absolute paths of the authorizer's installation and state, the developer toolchain and the
// sealed candidate. Each constant holds its whole path; the nesting (`sealedTestBundle` lies inside
// `sealedRunnerBundle`, ...) is plain concatenation with no separator added and no normalisation.
// `stateRoot`, `enrollment`, `lease`, `observer`, `stop`, `permit` and `socket` serve the authorizer
// alone; the validation compares recorded and measured paths with the others.
namespace orv::uiqa::MacUiQaFixedPaths {

inline constexpr std::string_view stateRoot = "/var/db/com.orvane.qa-authorizer/v1";
inline constexpr std::string_view enrollment = "/var/db/com.orvane.qa-authorizer/v1/enrollment.json";
inline constexpr std::string_view lease = "/var/db/com.orvane.qa-authorizer/v1/lease.json";
inline constexpr std::string_view observer = "/var/db/com.orvane.qa-authorizer/v1/observer.json";
inline constexpr std::string_view stop = "/var/db/com.orvane.qa-authorizer/v1/stop-latch.json";
inline constexpr std::string_view permit = "/var/db/com.orvane.qa-authorizer/v1/permits/active.json";
// Root-owned regular file, mode 0600.
inline constexpr std::string_view approval = "/var/db/com.orvane.qa-authorizer/v1/candidate-approval.json";
// Root-owned regular file, mode 0444.
inline constexpr std::string_view approvalPublicKey = "/Library/Application Support/OrvaneQA/approval-ed25519.pub";
// The folder of consumed permits that the permit-ledger record describes.
inline constexpr std::string_view ledger = "/var/db/com.orvane.qa-authorizer/v1/permits/consumed";
inline constexpr std::string_view terminalCleanup = "/var/db/com.orvane.qa-authorizer/v1/runtime/terminal-cleanup.json";
// Root-owned regular file, mode 0755.
inline constexpr std::string_view authorizer = "/usr/local/libexec/orv-macos-ui-qa-authorizer";
inline constexpr std::string_view socket = "/var/run/com.orvane.qa-authorizer.sock";
// Root-owned regular file, mode 0644.
inline constexpr std::string_view launchDaemon = "/Library/LaunchDaemons/com.orvane.qa.authorizer.plist";
inline constexpr std::string_view developerRoot = "/Applications/Xcode-beta.app";
inline constexpr std::string_view developerDir = "/Applications/Xcode-beta.app/Contents/Developer";
inline constexpr std::string_view xcodebuild = "/Applications/Xcode-beta.app/Contents/Developer/usr/bin/xcodebuild";
inline constexpr std::string_view sealedCandidateRoot = "/Library/Application Support/OrvaneQA/v1/active";
inline constexpr std::string_view sealedBundle = "/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app";
inline constexpr std::string_view sealedAppExecutable =
    "/Library/Application Support/OrvaneQA/v1/active/Orvane Dev.app/Contents/MacOS/Orvane";
inline constexpr std::string_view sealedPreparationReceipt =
    "/Library/Application Support/OrvaneQA/v1/active/preparation-receipt.json";
inline constexpr std::string_view sealedLaunchGraphManifest =
    "/Library/Application Support/OrvaneQA/v1/active/launch-graph-manifest.json";
inline constexpr std::string_view sealedTestProducts = "/Library/Application Support/OrvaneQA/v1/active/TestProducts";
inline constexpr std::string_view sealedXctestrun =
    "/Library/Application Support/OrvaneQA/v1/active/TestProducts/OrvaneUITests.xctestrun";
inline constexpr std::string_view sealedRunnerBundle =
    "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app";
inline constexpr std::string_view sealedRunnerExecutable =
    "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/MacOS/"
    "OrvaneUITests-Runner";
inline constexpr std::string_view sealedTestBundle =
    "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/"
    "OrvaneUITests.xctest";
inline constexpr std::string_view sealedTestExecutable =
    "/Library/Application Support/OrvaneQA/v1/active/TestProducts/Debug/OrvaneUITests-Runner.app/Contents/PlugIns/"
    "OrvaneUITests.xctest/Contents/MacOS/OrvaneUITests";

}  // namespace orv::uiqa::MacUiQaFixedPaths
