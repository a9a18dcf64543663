/*
 * Checks that the desktop URL opener passes a URL to its handler only for accepted inputs. A
 * temporary folder holds a real folder, a file, a symlink to the folder, and a folder that is
 * handed to another owner when the process may do so. Each case makes a fresh opener whose handler
 * records every URL it receives, runs one call, and compares the record with the single expected
 * URL or with nothing.
 */
#include "platform/URLOpener.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace orv {
namespace {

namespace fs = std::filesystem;

// The desktop opener hands on only a real folder of this user, and its web call never a local one.
TEST(DesktopURLOpener, HandsOnOnlyOwnFoldersAndWebAddresses) {
  test::TemporaryFolder root;
  const fs::path own = root / "logs";
  fs::create_directories(own);
  test::writeFile(root / "file.log", "x");
  // The symlink resolves to an accepted folder, yet the cases expect it to be refused with or
  // without a trailing slash.
  fs::create_directory_symlink(own, root / "link");
  const fs::path foreign = root / "foreign";
  // When chown fails, the "another user's folder" row uses the missing path instead, which is
  // refused for its own reason.
  fs::create_directories(foreign);
  // Only the superuser can give a folder away; elsewhere that row is not tried.
  const bool hasForeign = ::chown(foreign.c_str(), 65534, 65534) == 0;

  // An empty `handed` means the opener must pass nothing at all to its handler.
  struct Case {
    std::string name;
    std::function<void(URLOpener&)> call;
    std::optional<QUrl> handed;
  };
  const QUrl ownURL = QUrl::fromLocalFile(QString::fromStdString(own.string()));
  // A real folder with a trailing slash is still handed as the plain folder URL. Relative paths
  // and paths through ".." are refused even when they name the same folder.
  const std::vector<Case> cases = {
      {"an existing own folder", [&](URLOpener& o) { o.openFolder(own); }, ownURL},
      {"a missing path", [&](URLOpener& o) { o.openFolder(root / "missing"); }, std::nullopt},
      {"a file", [&](URLOpener& o) { o.openFolder(root / "file.log"); }, std::nullopt},
      {"a link to an own folder", [&](URLOpener& o) { o.openFolder(root / "link"); }, std::nullopt},
      {"that link with a trailing slash", [&](URLOpener& o) { o.openFolder(root / "link" / ""); }, std::nullopt},
      {"an own folder with a trailing slash", [&](URLOpener& o) { o.openFolder(own / ""); }, ownURL},
      {"a relative path", [](URLOpener& o) { o.openFolder("logs"); }, std::nullopt},
      {"a path through ..", [&](URLOpener& o) { o.openFolder(own / ".." / "logs"); }, std::nullopt},
      {"another user's folder", [&](URLOpener& o) { o.openFolder(hasForeign ? foreign : root / "missing"); },
       std::nullopt},
      {"a web address", [](URLOpener& o) { o.open(QUrl(QStringLiteral("https://example.com/a"))); },
       QUrl(QStringLiteral("https://example.com/a"))},
      {"a folder through the web call", [&](URLOpener& o) { o.open(ownURL); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QUrl> handed;
    // A new opener and an empty record for each case, so one case's URLs never count toward
    // another.
    const auto opener = makeDesktopURLOpener([&](const QUrl& url) { handed.push_back(url); });
    c.call(*opener);
    EXPECT_EQ(handed, c.handed ? std::vector<QUrl>{*c.handed} : std::vector<QUrl>{});
  }
}

}  // namespace
}  // namespace orv
