/*
 * Decodes the keychain trust records from JSON and encodes them back into the diagnostics form.
 * Each decode reads members by name into designated initializers. Each encode first writes the
 * required members, then adds an optional member only when it holds a value, through putOptional.
 * Lists of nested records go through encodedArray, which calls each element's own encode.
 * KeychainTrustStatusResponse nests the other three record kinds, so its decode and encode drive
 * theirs.
 */
#include "app/broker/KeychainTrustRecords.h"
#include "support/JSON.h"

namespace orv {

namespace {

// Writes `key` only when `value` holds text, so an absent optional leaves the member out rather
// than writing null; a member already under that key is overwritten.
void putOptional(JSON& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

// Keeps the records' order, and gives an empty JSON array (not null) for an empty vector; T needs
// an encode() const returning JSON.
template <typename T>
JSON encodedArray(const std::vector<T>& records) {
  JSON array = JSON::array();
  for (const T& record : records) array.push_back(record.encode());
  return array;
}

}  // namespace

// All three members are read as required.
KeychainTrustedAppPathStatus KeychainTrustedAppPathStatus::decode(const JSON& value) {
  return KeychainTrustedAppPathStatus{
      .path = json::requireString(value, "path"),
      .exists = json::requireBool(value, "exists"),
      .trustedForRepair = json::requireBool(value, "trustedForRepair"),
  };
}

JSON KeychainTrustedAppPathStatus::encode() const {
  return JSON{{"path", path}, {"exists", exists}, {"trustedForRepair", trustedForRepair}};
}

KeychainTrustItemStatus KeychainTrustItemStatus::decode(const JSON& value) {
  return KeychainTrustItemStatus{
      .id = json::requireString(value, "id"),
      .label = json::requireString(value, "label"),
      .service = json::requireString(value, "service"),
      .account = json::requireString(value, "account"),
      .present = json::requireBool(value, "present"),
      .repairable = json::requireBool(value, "repairable"),
      .status = json::requireString(value, "status"),
      .createdAt = json::optionalString(value, "createdAt"),
      .modifiedAt = json::optionalString(value, "modifiedAt"),
      .reason = json::optionalString(value, "reason"),
  };
}

JSON KeychainTrustItemStatus::encode() const {
  // The seven required members are always written; the two timestamps and the reason follow only
  // when they hold a value.
  JSON object{{"id", id},           {"label", label},   {"service", service},      {"account", account},
              {"present", present}, {"status", status}, {"repairable", repairable}};
  putOptional(object, "createdAt", createdAt);
  putOptional(object, "modifiedAt", modifiedAt);
  putOptional(object, "reason", reason);
  return object;
}

KeychainTrustRepairItemResult KeychainTrustRepairItemResult::decode(const JSON& value) {
  return KeychainTrustRepairItemResult{
      .id = json::requireString(value, "id"),
      .label = json::requireString(value, "label"),
      .service = json::requireString(value, "service"),
      .account = json::requireString(value, "account"),
      .status = json::requireString(value, "status"),
      .reason = json::optionalString(value, "reason"),
  };
}

JSON KeychainTrustRepairItemResult::encode() const {
  JSON object{{"id", id}, {"label", label}, {"service", service}, {"account", account}, {"status", status}};
  putOptional(object, "reason", reason);
  return object;
}

// Not ok, platform "unknown", every list empty, and no repair results at all, which is not the
// same as an empty list of them.
const KeychainTrustStatusResponse KeychainTrustStatusResponse::empty{
    .ok = false,
    .platform = "unknown",
    .keychainEnabled = false,
    .trustedAppPaths = {},
    .trustedAppPathStatus = {},
    .items = {},
    .repairResults = std::nullopt,
    .repairedAt = std::nullopt,
};

// trustedAppPaths are plain texts, while trustedAppPathStatus and items are required arrays whose
// elements go through their own decode; repairResults and repairedAt may be absent.
KeychainTrustStatusResponse KeychainTrustStatusResponse::decode(const JSON& value) {
  return KeychainTrustStatusResponse{
      .ok = json::requireBool(value, "ok"),
      .platform = json::requireString(value, "platform"),
      .keychainEnabled = json::requireBool(value, "keychainEnabled"),
      .trustedAppPaths = json::requireStringArray(value, "trustedAppPaths"),
      .trustedAppPathStatus = json::requireRecordArray<KeychainTrustedAppPathStatus>(value, "trustedAppPathStatus"),
      .items = json::requireRecordArray<KeychainTrustItemStatus>(value, "items"),
      .repairResults = json::optionalRecordArray<KeychainTrustRepairItemResult>(value, "repairResults"),
      .repairedAt = json::optionalString(value, "repairedAt"),
  };
}

JSON KeychainTrustStatusResponse::encode() const {
  JSON object{{"ok", ok},
              {"platform", platform},
              {"keychainEnabled", keychainEnabled},
              {"trustedAppPaths", trustedAppPaths},
              {"trustedAppPathStatus", encodedArray(trustedAppPathStatus)},
              {"items", encodedArray(items)}};
  // Absent repair results leave the member out, while present but empty ones write an empty array,
  // so encoding keeps the two apart.
  if (repairResults) object["repairResults"] = encodedArray(*repairResults);
  putOptional(object, "repairedAt", repairedAt);
  return object;
}

}  // namespace orv
