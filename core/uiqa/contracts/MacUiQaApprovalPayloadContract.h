#pragma once

#include "core/uiqa/validation/MacUiQaCandidateApproval.h"

#include <string>
#include <string_view>

namespace orv::uiqa {

// The bytes a candidate approval's signer signs, and their digest. The payload is every approval field
// but the recorded digest and the signature, with the payload's own schema, as compact JSON with sorted
// keys and "/" unescaped; the two instants are UTC texts with milliseconds. Texts keep the compact
// output's escaping: non-ASCII as its own UTF-8, control characters other than tab, line feed and
// carriage return as \u00xx. Pure: nothing is cached between calls.
namespace MacUiQaApprovalPayloadContract {

inline constexpr std::string_view schema = "orv-macos-ui-qa-candidate-approval-payload/v1";

// The payload bytes: UTF-8 without byte-order mark or trailing newline. Throws the JSON writer's
// JSONEncodingError for text that is not well-formed UTF-8.
std::string canonicalData(const MacUiQaCandidateApproval& approval);

// SHA-256 of `canonicalData` as 64 lowercase hexadecimal digits; passes its error on unchanged.
std::string sha256(const MacUiQaCandidateApproval& approval);

}  // namespace MacUiQaApprovalPayloadContract

}  // namespace orv::uiqa
