#pragma once

#include "core/uiqa/contracts/MacUiQaPreparationReceipt.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::uiqa {

// Why a receipt could not be read or its commit object could not be proven. The kinds keep their
// order: their codes are 0 to 3.
class MacUiQaPreparationReceiptError : public std::runtime_error {
 public:
  enum class Kind {
    // The JSON top level is not an object, or its keys are not exactly the receipt's fields.
    fieldsInvalid = 0,
    // The keys are right but a value is not of its field's type.
    jsonInvalid = 1,
    // The commit id, the Base64 text or the commit object is malformed.
    commitObjectInvalid = 2,
    // The commit object is well formed but its git object id is another commit's.
    commitObjectShaMismatch = 3,
  };

  explicit MacUiQaPreparationReceiptError(Kind kind);

  Kind kind() const { return kind_; }
  int code() const { return static_cast<int>(kind_); }

  static std::string_view description(Kind kind);

 private:
  Kind kind_;
};

// Turns a preparation receipt into a decision: read it strictly, test it on its own, compare it with
// the receipt the authorizer expects, and prove its commit object. Every reason code begins with
// "preparation_receipt_" and occurs at most once in a list; an empty list means the receipt passes.
namespace MacUiQaPreparationReceiptContract {

// The receipt's 43 field names, no more and no fewer.
const std::set<std::string, std::less<>>& exactFields();

// Reads one receipt file. Text that is not a JSON object or array (a bare number or string included)
// throws the JSON parser's own JSONDecodingError; any other top level, or keys other than
// `exactFields`, throws `fieldsInvalid`; a value of the wrong type throws `jsonInvalid`.
MacUiQaPreparationReceipt decodeExact(std::string_view bytes);

// The fixed values, the commit proof, the nine sealed paths and the origin layout, in that order.
ReasonList staticReasons(const MacUiQaPreparationReceipt& receipt);

// Empty when the two receipts are equal, else the one code "preparation_receipt_reconciliation_mismatch";
// it does not say which field differs.
ReasonList mismatchReasons(const MacUiQaPreparationReceipt& receipt, const MacUiQaPreparationReceipt& expected);

// Proves that `commitObjectBase64` is the canonical Base64 text of the git commit that `sourceSha`
// names and returns the tree id on the commit's first line. Throws `commitObjectInvalid` for a
// malformed id, text or object and `commitObjectShaMismatch` for a well-formed object of another id;
// the id is compared before the tree line is read. Bounded: a text longer than the Base64 form of
// 65,536 bytes is refused before anything is decoded.
std::string sourceTreeFromCommitObject(std::string_view sourceSha, std::string_view commitObjectBase64);

}  // namespace MacUiQaPreparationReceiptContract

}  // namespace orv::uiqa
