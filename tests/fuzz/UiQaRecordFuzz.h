#pragma once

// The UI-QA record form over one parsed value: each record type either decodes or throws
// JSONDecodingError, and a decoded record written back decodes to an equal record.

#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "support/JSON.h"
#include "tests/fuzz/FuzzInput.h"

#include <optional>

namespace orv::fuzz {

template <typename Record>
void decodeAndRewrite(const JSON& value) {
  std::optional<Record> decoded;
  try {
    decoded.emplace(uiqa::decodeRecord<Record>(value));
  } catch (const JSONDecodingError&) {
    return;
  }
  nlohmann::ordered_json written;
  try {
    written = uiqa::encodeRecord(*decoded);
  } catch (const JSONDecodingError&) {
    broken("a decoded record can be written back");
  }
  const Record again = uiqa::decodeRecord<Record>(parseJSON(written.dump()));
  require(uiqa::recordsEqual(again, *decoded), "a record written back decodes to an equal record");
}

template <typename... Records>
int decodeRecords(const uint8_t* data, size_t size) {
  JSON value;
  try {
    value = parseJSON(text(data, size));
  } catch (const JSONDecodingError&) {
    return 0;
  }
  (decodeAndRewrite<Records>(value), ...);
  return 0;
}

}  // namespace orv::fuzz
