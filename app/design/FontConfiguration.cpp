#include "app/design/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <future>

namespace orv {

void startLoadingFontConfiguration() {
  // Kept to the end of the process, whose exit then waits for a loading still under way.
  static const std::shared_future<void> loading = std::async(std::launch::async, [] { FcInit(); }).share();
}

}  // namespace orv
