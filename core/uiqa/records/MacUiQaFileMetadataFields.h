#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <tuple>

namespace orv::uiqa {

// The file-system facts the authorizer measures on a path it keeps state in (the consumed-permit ledger
// directory, the cleanup record file) share one layout. Only the third field, the kind of entry the path
// must be, is named after that kind ("isDirectory", "isRegularFile"), so the records that hold them read,
// write and compare through this one table with that key and member filled in.
template <typename Metadata>
constexpr auto fileMetadataFields(const char* kindKey, bool Metadata::*kind) {
  return std::tuple{field("uid", &Metadata::uid),
                    field("permissions", &Metadata::permissions),
                    field(kindKey, kind),
                    field("isSymbolicLink", &Metadata::isSymbolicLink),
                    field("hasExtendedAcl", &Metadata::hasExtendedAcl),
                    field("hasSpecialModeBits", &Metadata::hasSpecialModeBits),
                    field("hasMultipleHardLinks", &Metadata::hasMultipleHardLinks),
                    field("hasExtendedAttributes", &Metadata::hasExtendedAttributes),
                    field("hasUnexpectedFileFlags", &Metadata::hasUnexpectedFileFlags),
                    field("ancestorsSafe", &Metadata::ancestorsSafe)};
}

}  // namespace orv::uiqa
