/*
 * Table-driven decoding checks for BrokerHealth, LocalPosture, OperatorStatus and
 * OperatorSessionResponse, each decoded from text by decodeJSON. Each table row gives a JSON text
 * and whether it must decode. expectDecoding then expects either no exception or a
 * JSONDecodingError, with the text as the trace. After the tables, values are read back from
 * decoded records and from default-constructed ones.
 */
#include "app/broker/ServiceRecords.h"
#include "support/JSON.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orv {
namespace {

// One table row: the text to decode and whether it must succeed.
struct DecodingCase {
  const char* json;
  bool decodes;
};

template <typename Record>
void expectDecoding(const DecodingCase& c) {
  SCOPED_TRACE(c.json);
  if (c.decodes) {
    EXPECT_NO_THROW(decodeJSON<Record>(c.json));
  } else {
    EXPECT_THROW(decodeJSON<Record>(c.json), JSONDecodingError);
  }
}

TEST(ServiceRecords, BrokerHealthRequiredOptionalAndMistypedMembers) {
  // ok is a required boolean, and null, 1 or "true" fail. service, error and vault are optional
  // texts that accept null but fail on other types. uptime is outside the record and is ignored,
  // and a top-level array fails.
  for (const DecodingCase& c : std::initializer_list<DecodingCase>{
           {R"({"ok":true})", true},
           {R"({"ok":false,"service":null,"error":null,"vault":null,"uptime":12})", true},
           {R"({"service":"tarnlink-broker"})", false},
           {R"({"ok":null})", false},
           {R"({"ok":1})", false},
           {R"({"ok":"true"})", false},
           {R"({"ok":true,"service":7})", false},
           {R"({"ok":true,"error":false})", false},
           {R"({"ok":true,"vault":["locked"]})", false},
           {R"([{"ok":true}])", false},
       }) {
    expectDecoding<BrokerHealth>(c);
  }
  const BrokerHealth onlyOk = decodeJSON<BrokerHealth>(R"({"ok":true})");
  EXPECT_TRUE(onlyOk.ok);
  // Optionals that were not sent hold no value, so each converts to false.
  EXPECT_FALSE(onlyOk.service || onlyOk.error || onlyOk.vault);
  EXPECT_FALSE(decodeJSON<BrokerHealth>(R"({"ok":true,"service":null})").service.has_value());
  const BrokerHealth full =
      decodeJSON<BrokerHealth>(R"({"ok":false,"service":"tarnlink-broker","error":" boom ","vault":" Locked"})");
  EXPECT_EQ(full.service, "tarnlink-broker");
  // Blanks are kept as they were sent and are not trimmed.
  EXPECT_EQ(full.error, " boom ");  // texts stay exactly as sent
  EXPECT_EQ(full.vault, " Locked");
}

// Only loopbackOnly is required. Each of the 18 optional texts is tried alone: with 1 decoding
// fails, with null it decodes.
TEST(ServiceRecords, LocalPostureNeedsOnlyLoopbackOnly) {
  const char* optionalTexts[] = {"bindMode",     "workerMode",
                                 "brokerUrl",    "runtimeLane",
                                 "serviceLabel", "appBundleId",
                                 "stateDir",     "profileStoreDir",
                                 "logDir",       "applicationSupportRoot",
                                 "keychainMode", "operatorBootstrapMode",
                                 "buildId",      "buildChannel",
                                 "serviceRoot",  "serviceRootDisplay",
                                 "entrypoint",   "wrapperCommand"};
  JSON full = {{"loopbackOnly", true}, {"brokerPort", 47382}, {"unlisted", {{"a", 1}}}};
  for (const char* key : optionalTexts) {
    SCOPED_TRACE(key);
    // Each key's value is its own name prefixed with "value of", so the reads below show each key
    // landing in its own field rather than a neighbour's.
    full[key] = std::string("value of ") + key;
    JSON mistyped = {{"loopbackOnly", true}, {key, 1}};
    EXPECT_THROW(LocalPosture::decode(mistyped), JSONDecodingError);
    JSON null = {{"loopbackOnly", true}, {key, nullptr}};
    EXPECT_NO_THROW(LocalPosture::decode(null));
  }
  const LocalPosture posture = LocalPosture::decode(full);
  EXPECT_TRUE(posture.loopbackOnly);
  EXPECT_EQ(posture.brokerPort, 47382);
  EXPECT_EQ(posture.bindMode, "value of bindMode");
  EXPECT_EQ(posture.applicationSupportRoot, "value of applicationSupportRoot");
  EXPECT_EQ(posture.wrapperCommand, "value of wrapperCommand");
  EXPECT_EQ(posture.serviceRootDisplay, "value of serviceRootDisplay");

  const LocalPosture minimal = decodeJSON<LocalPosture>(R"({"loopbackOnly":false})");
  EXPECT_FALSE(minimal.loopbackOnly);
  // With only loopbackOnly sent, the port and the texts checked here all stay empty.
  EXPECT_FALSE(minimal.brokerPort || minimal.buildId || minimal.serviceRoot || minimal.wrapperCommand);

  // brokerPort must be an integral number: 47381.0 decodes and 47381.5 fails, as do a string and a
  // boolean; null counts as absent.
  for (const DecodingCase& c : std::initializer_list<DecodingCase>{
           {R"({"brokerPort":47381})", false},
           {R"({"loopbackOnly":null})", false},
           {R"({"loopbackOnly":"true"})", false},
           {R"({"loopbackOnly":true,"brokerPort":"47381"})", false},
           {R"({"loopbackOnly":true,"brokerPort":47381.5})", false},
           {R"({"loopbackOnly":true,"brokerPort":true})", false},
           {R"({"loopbackOnly":true,"brokerPort":47381.0})", true},
           {R"({"loopbackOnly":true,"brokerPort":null})", true},
       }) {
    expectDecoding<LocalPosture>(c);
  }
}

TEST(ServiceRecords, OperatorStatusRequiredOptionalAndMistypedMembers) {
  // The three required non-text members; with() wraps them and any extra members into one object
  // text.
  constexpr const char* base = R"("enabled":true,"activeSessions":2,"sessionTtlSeconds":3600)";
  const auto with = [&](const std::string& rest) { return "{" + std::string(base) + rest + "}"; };
  // Rows are std::string because with() builds them at run time. Their c_str pointers stay valid
  // for the loop body because the list's elements live through the whole loop.
  for (const auto& [json, decodes] : std::initializer_list<std::pair<std::string, bool>>{
           {with(R"(,"unlockMethod":"local-file")"), true},
           {with(R"(,"unlockMethod":"mac-keychain","keychainService":null,"more":0)"), true},
           {with(""), false},
           {with(R"(,"unlockMethod":null)"), false},
           {with(R"(,"unlockMethod":"local-file","keychainService":false)"), false},
           {R"({"enabled":true,"activeSessions":2,"sessionTtlSeconds":null,"unlockMethod":"local-file"})", false},
           {R"({"enabled":true,"activeSessions":2,"unlockMethod":"local-file"})", false},
           {R"({"enabled":true,"activeSessions":2.5,"sessionTtlSeconds":1,"unlockMethod":"local-file"})", false},
           {R"({"enabled":true,"activeSessions":"2","sessionTtlSeconds":1,"unlockMethod":"local-file"})", false},
           {R"({"enabled":1,"activeSessions":2,"sessionTtlSeconds":1,"unlockMethod":"local-file"})", false},
           {R"({"activeSessions":2,"sessionTtlSeconds":1,"unlockMethod":"local-file"})", false},
       }) {
    // A missing unlockMethod (with("")) fails, as does null. A missing or null sessionTtlSeconds
    // fails, as does a fractional or text activeSessions. Only keychainService may be null, and an
    // unknown "more" is ignored.
    expectDecoding<OperatorStatus>({json.c_str(), decodes});
  }
  const OperatorStatus status =
      decodeJSON<OperatorStatus>(with(R"(,"unlockMethod":"secure-enclave","keychainService":"svc")"));
  EXPECT_TRUE(status.enabled);
  EXPECT_EQ(status.activeSessions, 2);
  EXPECT_EQ(status.sessionTtlSeconds, 3600);
  EXPECT_EQ(status.unlockMethod, "secure-enclave");
  EXPECT_EQ(status.keychainService, "svc");
  // keychainService stays empty when it is not sent.
  EXPECT_FALSE(decodeJSON<OperatorStatus>(with(R"(,"unlockMethod":"local-file")")).keychainService);
}

// sessionId and expiresAt are both required texts: leaving either out, null, or a number for
// expiresAt all fail, while an extra label is ignored.
TEST(ServiceRecords, OperatorSessionResponseNeedsBothMembers) {
  for (const DecodingCase& c : std::initializer_list<DecodingCase>{
           {R"({"sessionId":"abc","expiresAt":"2026-01-01T00:00:00Z","label":"mac-app"})", true},
           {R"({"sessionId":"abc"})", false},
           {R"({"sessionId":"abc","expiresAt":null})", false},
           {R"({"sessionId":"abc","expiresAt":1767225600})", false},
           {R"({"expiresAt":"later"})", false},
       }) {
    expectDecoding<OperatorSessionResponse>(c);
  }
  // expiresAt is not read as a date: any text, here "later", is accepted and kept as sent.
  const auto session = decodeJSON<OperatorSessionResponse>(R"({"sessionId":"abc","expiresAt":"later"})");
  EXPECT_EQ(session.sessionId, "abc");
  EXPECT_EQ(session.expiresAt, "later");
}

// What the records hold before any answer has been decoded: false and zero, the default unlock
// method, and empty optionals.
TEST(ServiceRecords, ValuesHeldBeforeTheFirstAnswer) {
  const BrokerHealth health;
  EXPECT_FALSE(health.ok);
  EXPECT_FALSE(health.service || health.error || health.vault);
  EXPECT_FALSE(LocalPosture{}.loopbackOnly);
  const OperatorStatus status;
  EXPECT_FALSE(status.enabled);
  EXPECT_EQ(status.activeSessions, 0);
  EXPECT_EQ(status.sessionTtlSeconds, 0);
  EXPECT_EQ(status.unlockMethod, "local-file");
  EXPECT_FALSE(status.keychainService);
}

}  // namespace
}  // namespace orv
