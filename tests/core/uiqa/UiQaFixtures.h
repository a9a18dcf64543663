#pragma once

// Shared fixtures of the UI-QA contract tests: instants by the microsecond, JSON objects with one
// member changed, and the checks every record's JSON form must pass.

#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::uiqa::test {

// A fixed, ordinary moment (2026-03-01T12:00:00Z) and offsets from it.
inline Instant referenceInstant() {
  return Instant(std::chrono::sys_days(std::chrono::year{2026} / 3 / 1)) + std::chrono::hours(12);
}
inline Instant secondsAfterReference(int64_t seconds) { return referenceInstant() + std::chrono::seconds(seconds); }
inline Instant microsecondsAfterReference(int64_t micros) {
  return referenceInstant() + std::chrono::microseconds(micros);
}

inline JSON without(JSON object, const std::string& key) {
  object.erase(key);
  return object;
}

inline JSON replacing(JSON object, const std::string& key, JSON value) {
  object[key] = std::move(value);
  return object;
}

// The JSON text a record writes, through the default date codec.
template <MacUiQaRecord Record>
JSON encodedJSON(const Record& record) {
  return parseJSON(writeJSON(encodeRecord(record)));
}

// Every member is required: the object without it, or with null in its place, fails to decode.
template <MacUiQaRecord Record>
void expectEveryMemberRequired(const JSON& complete) {
  ASSERT_NO_THROW(decodeRecord<Record>(complete));
  for (const auto& member : complete.items()) {
    SCOPED_TRACE(member.key());
    EXPECT_THROW(decodeRecord<Record>(without(complete, member.key())), JSONDecodingError);
    EXPECT_THROW(decodeRecord<Record>(replacing(complete, member.key(), nullptr)), JSONDecodingError);
  }
}

// Writing and reading back through the default codec gives an equal record.
template <MacUiQaRecord Record>
void expectRoundTrip(const Record& record) {
  const Record decoded = decodeRecord<Record>(parseJSON(writeJSON(encodeRecord(record))));
  EXPECT_TRUE(decoded == record);
}

}  // namespace orv::uiqa::test
