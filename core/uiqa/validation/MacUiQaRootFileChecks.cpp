/*
 * Turns already gathered filesystem facts about a root-owned file, and about the developer
 * toolchain tree, into reason codes for the authorization list. Both functions only compare these
 * facts with fixed paths and exact rules; neither touches the filesystem itself.
 * appendRootFileReasons serves any single file through a prefix the caller chooses, while
 * appendToolchainReasons covers the whole tree under fixed toolchain codes. Codes are appended in
 * the order listed, one for each failed rule.
 */
#include "core/uiqa/records/MacUiQaFixedPaths.h"
#include "core/uiqa/validation/MacUiQaAuthorizationChecks.h"
#include "support/Text.h"

namespace orv::uiqa::MacUiQaAuthorizationValidator {

// Each code here is a suffix that starts with an underscore and follows the caller's prefix, so
// the same rules can report on several files under different names. The digest is checked only for
// shape, 64 lowercase hex digits, and not against any expected value.
void appendRootFileReasons(std::string_view prefix, const MacUiQaAuthorizerFacts& facts, std::string_view path,
                           int64_t mode, ReasonList& reasons) {
  appendBroken(prefix,
               {
                   {!canonicallyEqual(facts.path, path), "_path_invalid"},
                   {!isLowercaseHex(facts.sha256, 64), "_hash_invalid"},
                   {!facts.isRootOwned, "_not_root_owned"},
                   // Exact: no masking, so a set-user-ID bit or one group bit more fails.
                   {facts.permissions != mode, "_permissions_invalid"},
                   {!facts.isRegularFile, "_not_regular_file"},
                   {facts.isSymbolicLink, "_symlink_forbidden"},
                   {facts.hasExtendedAcl, "_extended_acl"},
                   {facts.hasSpecialModeBits, "_special_mode_bits"},
                   {facts.hasMultipleHardLinks, "_multiply_linked_file"},
                   {facts.hasExtendedAttributes, "_extended_attributes"},
                   {facts.hasUnexpectedFileFlags, "_file_flags"},
                   {!facts.ancestorsSafe, "_ancestors_unsafe"},
               },
               reasons);
}

void appendToolchainReasons(const MacUiQaToolchainFacts& toolchain, ReasonList& reasons) {
  namespace paths = MacUiQaFixedPaths;
  // The three paths share one code, and so do the two digests.
  const bool pathsWrong = !canonicallyEqual(toolchain.developerRootPath, paths::developerRoot) ||
                          !canonicallyEqual(toolchain.developerDirPath, paths::developerDir) ||
                          !canonicallyEqual(toolchain.xcodebuildPath, paths::xcodebuild);
  // Only the shape of each digest is judged here: any 64 lowercase hex digits pass, whatever
  // content they claim to describe.
  const bool digestsWrong =
      !isLowercaseHex(toolchain.xcodebuildSha256, 64) || !isLowercaseHex(toolchain.toolchainTreeSha256, 64);
  // The root itself may not be a link, while links inside the tree pass as long as they stay
  // confined.
  appendBroken(
      {
          {pathsWrong, "toolchain_path_invalid"},
          {digestsWrong, "toolchain_hash_invalid"},
          {toolchain.uid != 0, "toolchain_not_root_owned"},
          {toolchain.rootIsSymbolicLink, "toolchain_root_symlink_forbidden"},
          {!toolchain.allEntriesRootOwned, "toolchain_entry_owner_invalid"},
          {!toolchain.allSymbolicLinksConfined, "toolchain_symlink_escape"},
          {toolchain.containsWritableEntry, "toolchain_writable_entry"},
          {toolchain.containsExtendedAcl, "toolchain_extended_acl"},
          {toolchain.containsSpecialModeBits, "toolchain_special_mode_bits"},
          {toolchain.containsMultiplyLinkedFile, "toolchain_multiply_linked_file"},
          {toolchain.containsSpecialFile, "toolchain_special_file"},
          {toolchain.containsForbiddenExtendedAttributes, "toolchain_extended_attributes"},
          {toolchain.containsUnexpectedFileFlags, "toolchain_file_flags"},
          {!toolchain.ancestorsSafe, "toolchain_ancestors_unsafe"},
          {!toolchain.codeSignatureValid, "toolchain_signature_invalid"},
      },
      reasons);
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
