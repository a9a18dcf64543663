#pragma once

#include "core/uiqa/cleanup/MacUiQaTerminalCleanupFileMetadata.h"
#include "core/uiqa/cleanup/MacUiQaTerminalCleanupRecord.h"
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <string>
#include <tuple>

namespace orv::uiqa {

// What the caller hands to the record checks once it has read the cleanup record file: the path it
// read, what it measured on the file, and the record the file held. Built from all 3 fields in order.
struct MacUiQaTerminalCleanupRecordFile {
  std::string path;
  MacUiQaTerminalCleanupFileMetadata metadata{};
  MacUiQaTerminalCleanupRecord document = MacUiQaRecordAccess::blank<MacUiQaTerminalCleanupRecord>();

  static constexpr auto fields() {
    using R = MacUiQaTerminalCleanupRecordFile;
    return std::tuple{field("path", &R::path), field("metadata", &R::metadata), field("document", &R::document)};
  }
  friend bool operator==(const MacUiQaTerminalCleanupRecordFile& a, const MacUiQaTerminalCleanupRecordFile& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
