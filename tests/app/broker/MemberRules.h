#pragma once

#include "support/JSON.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace orv {

// How decoding treats one member of a valid fixture.
enum class Presence {
  required,  // missing, null or mistyped fails the whole answer
  optional,  // missing or null decodes; mistyped fails
  element,   // an array element: null or mistyped fails the whole answer
};

struct MemberRule {
  const char* pointer;  // where the member sits in the fixture, e.g. "/connectors/0/runtime/missingTools"
  Presence presence;
  JSON mistyped;  // a value of another JSON type
};

// Decodes the fixture once as it is, then once per rule with the member removed, null and mistyped.
template <typename T>
void expectMemberRules(const JSON& fixture, std::initializer_list<MemberRule> rules) {
  ASSERT_NO_THROW(T::decode(fixture)) << fixture.dump();
  for (const MemberRule& rule : rules) {
    const JSON::json_pointer pointer(rule.pointer);
    ASSERT_TRUE(fixture.contains(pointer)) << rule.pointer;
    JSON null = fixture;
    null[pointer] = nullptr;
    JSON mistyped = fixture;
    mistyped[pointer] = rule.mistyped;
    EXPECT_THROW(T::decode(mistyped), JSONDecodingError) << rule.pointer << " = " << rule.mistyped.dump();
    if (rule.presence == Presence::element) {
      EXPECT_THROW(T::decode(null), JSONDecodingError) << rule.pointer << " null";
      continue;
    }
    JSON missing = fixture;
    missing[pointer.parent_pointer()].erase(pointer.back());
    if (rule.presence == Presence::required) {
      EXPECT_THROW(T::decode(missing), JSONDecodingError) << rule.pointer << " missing";
      EXPECT_THROW(T::decode(null), JSONDecodingError) << rule.pointer << " null";
    } else {
      EXPECT_NO_THROW(T::decode(missing)) << rule.pointer << " missing";
      EXPECT_NO_THROW(T::decode(null)) << rule.pointer << " null";
    }
  }
}

}  // namespace orv
