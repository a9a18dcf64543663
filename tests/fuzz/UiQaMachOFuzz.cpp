// The Mach-O load contract. The input's lines are the candidate root, the file, then the install
// names up to an empty line and the run paths after it; a path "exists" when its length is even.

#include "core/uiqa/contracts/MacUiQaMachOLoadContract.h"
#include "tests/fuzz/FuzzInput.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  using namespace orv::uiqa;
  std::vector<std::string> lines = fuzz::fields(fuzz::text(data, size), '\n');
  lines.resize(std::max<size_t>(lines.size(), 2));
  TextList dependencies;
  TextList rpaths;
  bool inRpaths = false;
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty() && !inRpaths) {
      inRpaths = true;
      continue;
    }
    (inRpaths ? rpaths : dependencies).push_back(lines[i]);
  }
  const ReasonList reasons = MacUiQaMachOLoadContract::reasons(
      lines[0], lines[1], dependencies, rpaths, [](const std::string& path) { return path.size() % 2 == 0; });
  const std::set<std::string> distinct(reasons.begin(), reasons.end());
  fuzz::require(distinct.size() == reasons.size(), "reason codes are de-duplicated");
  return 0;
}
