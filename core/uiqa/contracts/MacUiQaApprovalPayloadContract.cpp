#include "core/uiqa/contracts/MacUiQaApprovalPayloadContract.h"

#include "support/Digest.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace orv::uiqa::MacUiQaApprovalPayloadContract {

namespace {

// The signer formats with the platform's date formatter set up exactly like this, so ICU does the
// work too: its Gregorian calendar switches to the Julian one before 15 October 1582 just as the
// signer's does, which no arithmetic of our own would match.
std::string canonicalTimestamp(Instant instant) {
  // Truncated to whole milliseconds, towards the past also before 1970, before the formatter sees it.
  const int64_t micros = instant.time_since_epoch().count();
  int64_t millis = micros / 1000;
  if (micros % 1000 < 0) --millis;

  // A fresh formatter per call: nothing of the machine's zone, locale or calendar, and no shared state.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale("en_US_POSIX");
  icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"), locale, status);
  if (U_FAILURE(status)) throw JSONEncodingError("The approval's dates could not be formatted.");
  auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
  if (U_FAILURE(status)) throw JSONEncodingError("The approval's dates could not be formatted.");
  formatter.adoptCalendar(calendar.release());
  formatter.setTimeZone(*icu::TimeZone::getGMT());

  icu::UnicodeString text;
  formatter.format(static_cast<UDate>(millis), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string canonicalData(const MacUiQaCandidateApproval& approval) {
  // A sorted map: the writer puts the keys in byte order, which for these keys is also their
  // case-insensitive order.
  JSON payload = JSON::object();
  payload["payloadSchema"] = std::string(schema);
  payload["schema"] = approval.schema;
  payload["approvalId"] = approval.approvalId;
  payload["signingKeyId"] = approval.signingKeyId;
  payload["signatureAlgorithm"] = approval.signatureAlgorithm;
  payload["campaignId"] = approval.campaignId;
  payload["sourceSha"] = approval.sourceSha;
  payload["sourceTreeObject"] = approval.sourceTreeObject;
  payload["candidateId"] = approval.candidateId;
  payload["bundleIdentifier"] = approval.bundleIdentifier;
  payload["harnessMode"] = approval.harnessMode;
  payload["preparationReceiptSha256"] = approval.preparationReceiptSha256;
  payload["launchGraphManifestSha256"] = approval.launchGraphManifestSha256;
  payload["xctestrunSha256"] = approval.xctestrunSha256;
  payload["xctestrunSemanticSha256"] = approval.xctestrunSemanticSha256;
  payload["appBundleTreeSha256"] = approval.appBundleTreeSha256;
  payload["testProductsTreeSha256"] = approval.testProductsTreeSha256;
  payload["machOLaunchGraphSha256"] = approval.machOLaunchGraphSha256;
  payload["runnerBundleTreeSha256"] = approval.runnerBundleTreeSha256;
  payload["runnerExecutableSha256"] = approval.runnerExecutableSha256;
  payload["testBundleTreeSha256"] = approval.testBundleTreeSha256;
  payload["testExecutableSha256"] = approval.testExecutableSha256;
  payload["testExecutableCdHash"] = approval.testExecutableCdHash;
  payload["developerDirPath"] = approval.developerDirPath;
  payload["xcodebuildPath"] = approval.xcodebuildPath;
  payload["xcodebuildSha256"] = approval.xcodebuildSha256;
  payload["toolchainTreeSha256"] = approval.toolchainTreeSha256;
  payload["executionProfileId"] = approval.executionProfileId;
  payload["issuedAt"] = canonicalTimestamp(approval.issuedAt);
  payload["expiresAt"] = canonicalTimestamp(approval.expiresAt);
  return writeJSON(payload, compactSortedJSON);
}

std::string sha256(const MacUiQaCandidateApproval& approval) { return sha256Hex(canonicalData(approval)); }

}  // namespace orv::uiqa::MacUiQaApprovalPayloadContract
