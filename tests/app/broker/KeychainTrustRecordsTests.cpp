/*
 * Checks that KeychainTrustStatusResponse and LatestProofResponse decode from JSON and encode back
 * under fixed member rules. One full fixture from trustStatusFixture feeds the member-rule check,
 * a member-by-member decode and a round trip through encode. Further tests cover empty arrays, a
 * null optional versus an empty one, the encoded empty value, and what equality and recordHash
 * count as the same. The required, optional and element checks come from expectMemberRules, which
 * decodes the fixture once per member with that member removed, set to null or set to a mistyped
 * value.
 */
#include "app/broker/KeychainTrustRecords.h"
#include "app/broker/ProofRecords.h"
#include "tests/app/broker/MemberRules.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Every member is set here, each optional one included, so that each rule below has a member to
// remove or change; "unlisted" is outside the record and must be ignored by decoding.
JSON trustStatusFixture() {
  return JSON::parse(R"({
    "ok": true, "platform": "darwin", "keychainEnabled": true,
    "trustedAppPaths": ["/Applications/Orvane.app"],
    "trustedAppPathStatus": [{"path": "/Applications/Orvane.app", "exists": true, "trustedForRepair": false}],
    "items": [{"id": "operator-bootstrap", "label": "Operator unlock", "service": "com.orvane.operator",
               "account": "operator-bootstrap", "present": true, "repairable": true, "status": "unavailable",
               "createdAt": "2026-01-01T00:00:00Z", "modifiedAt": "2026-01-02T00:00:00Z", "reason": "denied"}],
    "repairResults": [{"id": "operator-bootstrap", "label": "Operator unlock", "service": "com.orvane.operator",
                       "account": "operator-bootstrap", "status": "repaired", "reason": "granted"}],
    "repairedAt": "2026-01-03T00:00:00Z",
    "unlisted": {"ignored": true}
  })");
}

TEST(KeychainTrustRecords, RequiredOptionalAndMistypedMembers) {
  // Each row names a JSON pointer into the fixture and a value of another JSON type. An element
  // row such as "/items/0" with an array checks that a bad array entry fails the whole answer
  // rather than being skipped. A required row checks that missing and null fail too; an optional
  // row checks that both still decode.
  expectMemberRules<KeychainTrustStatusResponse>(
      trustStatusFixture(), {
                                {"/ok", Presence::required, "true"},
                                {"/platform", Presence::required, 1},
                                {"/keychainEnabled", Presence::required, 0},
                                {"/trustedAppPaths", Presence::required, "/Applications"},
                                {"/trustedAppPaths/0", Presence::element, 1},
                                {"/trustedAppPathStatus", Presence::required, JSON::object()},
                                {"/trustedAppPathStatus/0", Presence::element, "/Applications"},
                                {"/trustedAppPathStatus/0/path", Presence::required, JSON::array()},
                                {"/trustedAppPathStatus/0/exists", Presence::required, 1},
                                {"/trustedAppPathStatus/0/trustedForRepair", Presence::required, "false"},
                                {"/items", Presence::required, "items"},
                                {"/items/0", Presence::element, JSON::array()},
                                {"/items/0/id", Presence::required, 7},
                                {"/items/0/label", Presence::required, false},
                                {"/items/0/service", Presence::required, 1},
                                {"/items/0/account", Presence::required, 1},
                                {"/items/0/present", Presence::required, "yes"},
                                {"/items/0/repairable", Presence::required, 1},
                                {"/items/0/status", Presence::required, 1},
                                {"/items/0/createdAt", Presence::optional, 1},
                                {"/items/0/modifiedAt", Presence::optional, 1},
                                {"/items/0/reason", Presence::optional, JSON::object()},
                                {"/repairResults", Presence::optional, JSON::object()},
                                {"/repairResults/0", Presence::element, 1},
                                {"/repairResults/0/id", Presence::required, 1},
                                {"/repairResults/0/label", Presence::required, 1},
                                {"/repairResults/0/service", Presence::required, 1},
                                {"/repairResults/0/account", Presence::required, 1},
                                {"/repairResults/0/status", Presence::required, true},
                                {"/repairResults/0/reason", Presence::optional, 1},
                                {"/repairedAt", Presence::optional, 20260103},
                            });
}

// Spot-checks values at each level, from top-level texts down to members of array entries and of
// the optional repair results, after decoding a fixture that also carries an unlisted member.
TEST(KeychainTrustRecords, DecodesEveryMemberAsSent) {
  const auto status = KeychainTrustStatusResponse::decode(trustStatusFixture());
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.platform, "darwin");
  EXPECT_EQ(status.trustedAppPaths, std::vector<std::string>{"/Applications/Orvane.app"});
  ASSERT_EQ(status.trustedAppPathStatus.size(), 1u);
  EXPECT_FALSE(status.trustedAppPathStatus[0].trustedForRepair);
  ASSERT_EQ(status.items.size(), 1u);
  EXPECT_EQ(status.items[0].status, "unavailable");
  EXPECT_EQ(status.items[0].modifiedAt, "2026-01-02T00:00:00Z");
  ASSERT_TRUE(status.repairResults.has_value());
  EXPECT_EQ(status.repairResults->at(0).reason, "granted");
  EXPECT_EQ(status.repairedAt, "2026-01-03T00:00:00Z");
}

// A null repairResults decodes to no value at all; emplace gives an empty list instead, and the
// two must compare unequal, so equality tells absent from empty.
TEST(KeychainTrustRecords, EmptyArraysDecodeAndNullRepairResultsDiffersFromEmpty) {
  const auto bare = KeychainTrustStatusResponse::decode(JSON::parse(
      R"({"ok":false,"platform":"linux","keychainEnabled":false,"trustedAppPaths":[],"trustedAppPathStatus":[],"items":[],"repairResults":null})"));
  EXPECT_TRUE(bare.items.empty());
  EXPECT_FALSE(bare.repairResults.has_value());

  auto repaired = bare;
  repaired.repairResults.emplace();
  EXPECT_NE(bare, repaired);
}

TEST(KeychainTrustRecords, EncodingTheEmptyValueWritesSortedKeysAndOmitsAbsentOptionals) {
  // The dump shows keys in alphabetical order, the empty value's platform as "unknown", and no
  // repairResults or repairedAt member at all, because absent optionals are never written.
  EXPECT_EQ(KeychainTrustStatusResponse::empty.encode().dump(),
            R"({"items":[],"keychainEnabled":false,"ok":false,"platform":"unknown",)"
            R"("trustedAppPathStatus":[],"trustedAppPaths":[]})");
}

TEST(KeychainTrustRecords, EncodingWritesBackWhatWasDecoded) {
  JSON fixture = trustStatusFixture();
  // Decoding drops the unlisted member, so encode could never write it back; it is removed before
  // the comparison.
  fixture.erase("unlisted");
  EXPECT_EQ(KeychainTrustStatusResponse::decode(fixture).encode(), fixture);

  // Absent optionals are left out, never written as null.
  JSON sparse = fixture;
  // Removes every optional member of the item and of the repair result, and repairedAt, so the
  // round trip shows each stays out rather than coming back as null.
  for (const char* key : {"createdAt", "modifiedAt", "reason"}) sparse["items"][0].erase(key);
  sparse["repairResults"][0].erase("reason");
  sparse.erase("repairedAt");
  EXPECT_EQ(KeychainTrustStatusResponse::decode(sparse).encode(), sparse);
}

// Equality compares every field, and lists in their order: the same two items swapped are unequal.
TEST(KeychainTrustRecords, EqualityIsFieldWiseInOrderWithCanonicalTexts) {
  auto first = KeychainTrustStatusResponse::decode(trustStatusFixture());
  first.items.push_back(first.items[0]);
  first.items[1].id = "root-key";
  auto swapped = first;
  std::swap(swapped.items[0], swapped.items[1]);
  EXPECT_NE(first, swapped);

  auto composed = first;
  auto decomposed = first;
  // The same word in composed form and in decomposed form (a plain letter followed by a combining
  // accent) must compare equal and hash alike, so texts are compared in one canonical form.
  composed.platform = "caf\u00e9";
  decomposed.platform = "cafe\u0301";
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(recordHash(composed), recordHash(decomposed));

  auto withoutDate = first;
  // Clearing a single optional date deep inside one item is enough to make the records unequal.
  withoutDate.items[0].createdAt.reset();
  EXPECT_NE(first, withoutDate);
  EXPECT_EQ(KeychainTrustStatusResponse::empty, KeychainTrustStatusResponse::empty);
}

// Rules for LatestProofResponse: proof is an optional object whose ok is required and whose
// results is an optional array of entries with a required name and status.
TEST(ProofRecords, RequiredOptionalAndMistypedMembers) {
  expectMemberRules<LatestProofResponse>(JSON::parse(R"({"available": true, "artifact": "proof.json",
                      "proof": {"ok": true, "results": [{"name": "vault", "status": "passed"}]}})"),
                                         {
                                             {"/available", Presence::required, "true"},
                                             {"/artifact", Presence::required, 1},
                                             {"/proof", Presence::optional, true},
                                             {"/proof/ok", Presence::required, 1},
                                             {"/proof/results", Presence::optional, JSON::object()},
                                             {"/proof/results/0", Presence::element, "vault"},
                                             {"/proof/results/0/name", Presence::required, 1},
                                             {"/proof/results/0/status", Presence::required, false},
                                         });
}

// Neither optional is filled in by default: without proof the response has no proof, and a proof
// without results has no results list rather than an empty one.
TEST(ProofRecords, AbsentProofAndResultsStayAbsent) {
  const auto none = LatestProofResponse::decode(JSON::parse(R"({"available": false, "artifact": ""})"));
  EXPECT_FALSE(none.available);
  EXPECT_FALSE(none.proof.has_value());

  const auto bare =
      LatestProofResponse::decode(JSON::parse(R"({"available": true, "artifact": "a", "proof": {"ok": false}})"));
  ASSERT_TRUE(bare.proof.has_value());
  EXPECT_FALSE(bare.proof->ok);
  EXPECT_FALSE(bare.proof->results.has_value());
}

}  // namespace
}  // namespace orv
