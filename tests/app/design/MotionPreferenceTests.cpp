/*
 * Checks the two readers that decide whether desktop animations are off. gnomeAnimationsDisabled
 * takes a setting's text, and kdeAnimationsDisabled takes the path of a kdeglobals file.
 */
#include "app/design/MotionPreference.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(MotionPreference, ReadsTheDesktopsAnimationSwitches) {
  // The sense is inverted: the text "false" means disabled, and empty text counts as not disabled.
  EXPECT_TRUE(gnomeAnimationsDisabled("false\n"));
  EXPECT_FALSE(gnomeAnimationsDisabled("true\n"));
  EXPECT_FALSE(gnomeAnimationsDisabled(""));

  test::TemporaryFolder folder;
  const struct {
    const char* contents;
    bool disabled;
  } cases[] = {
      {"[KDE]\nAnimationDurationFactor=0\n", true},
      {"[KDE]\nAnimationDurationFactor=0.5\n", false},
      {"[KDE]\nAnimationDurationFactor=fast\n", false},
      {"[General]\nAnimationDurationFactor=0\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    // The same file is rewritten for each case. Only a zero factor under the [KDE] group counts; a
    // fraction, a word or another group does not.
    test::writeFile(folder / "kdeglobals", c.contents);
    EXPECT_EQ(kdeAnimationsDisabled(QString::fromStdString((folder / "kdeglobals").string())), c.disabled);
  }
  // A file that does not exist reads as animations left on.
  EXPECT_FALSE(kdeAnimationsDisabled(QString::fromStdString((folder / "missing").string())));
}

}  // namespace
}  // namespace orv
