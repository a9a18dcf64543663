#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <string>

namespace orv::uiqa {

// What the caller's signature verification of a candidate approval found: whether the signature held,
// and with which key over which payload digest.
struct MacUiQaApprovalVerification {
  bool signatureVerified;
  std::string publicKeySha256;
  std::string signedPayloadSha256;
  std::string signingKeyId;

  static constexpr auto fields() {
    using R = MacUiQaApprovalVerification;
    return std::tuple{field("signatureVerified", &R::signatureVerified), field("publicKeySha256", &R::publicKeySha256),
                      field("signedPayloadSha256", &R::signedPayloadSha256), field("signingKeyId", &R::signingKeyId)};
  }
  friend bool operator==(const MacUiQaApprovalVerification& a, const MacUiQaApprovalVerification& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
