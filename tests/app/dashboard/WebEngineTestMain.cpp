#include "app/dashboard/DashboardConnectionRelay.h"
#include "tests/support/QtTestMain.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

// As the application's own main: the relay that carries every page's connections is in place, and the
// engine's flags name it, before any other thread, so that every web engine test runs through it; and
// the engine gives assistive technology the page's tree, which it does only when told before it starts.
int main(int argc, char** argv) {
  ::setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
  if (const std::optional<std::string> failure = orv::DashboardConnectionRelay::installForProcess()) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return 1;
  }
  return orv::test::runQtTests(argc, argv);
}
