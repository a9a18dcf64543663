#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <functional>
#include <string>
#include <string_view>

// Judges what one Mach-O file of a sealed candidate loads: only the system's libraries, a fixed set of
// developer-tool frameworks, and products inside the sealed tree. The caller reads the load commands
// and passes the install names and run paths; the contract knows each file's role by its place in the
// tree, and that role fixes the run paths the file must carry and where an "@rpath/" name may be found.
namespace orv::uiqa::MacUiQaMachOLoadContract {

// Whether a path exists in the sealed tree, as the caller measures it. Asked only about paths inside
// the candidate root: once per "@loader_path/" or "@executable_path/" name, and for an "@rpath/" name
// once per framework directory until the first hit.
using FileExists = std::function<bool(const std::string& path)>;

// The ordered, de-duplicated reason codes for one file; empty when it passes. A file whose place in
// the tree has no role gets "macho_binary_role_invalid" and nothing of it is examined further.
ReasonList reasons(std::string_view candidateRoot, std::string_view filePath, const TextList& dependencies,
                   const TextList& rpaths, const FileExists& fileExists);

}  // namespace orv::uiqa::MacUiQaMachOLoadContract
