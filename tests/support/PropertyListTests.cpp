#include "support/PropertyList.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

PlistDictionary sampleDictionary() {
  return PlistDictionary{
      {"text", "héllo"},
      {"integer", int64_t{47381}},
      {"negative", -5},
      {"real", 47381.5},
      {"flag", true},
      {"date", PlistDate{86400.0}},
      {"data", PlistData{0, 1, 254, 255}},
      {"array", PlistArray{"a", 1, false}},
      {"nested", PlistDictionary{{"inner", "value"}}},
  };
}

TEST(PropertyList, RoundTripsEveryTypeInBothFormats) {
  for (const PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
    const std::string bytes = writePropertyList(PlistValue(sampleDictionary()), format);
    const auto read = readPropertyList(bytes);
    ASSERT_TRUE(read.has_value());
    ASSERT_NE(read->dictionary(), nullptr);
    EXPECT_EQ(*read->dictionary(), sampleDictionary());
  }
}

TEST(PropertyList, RejectsWhatIsNotAPropertyList) {
  EXPECT_FALSE(readPropertyList("").has_value());
  EXPECT_FALSE(readPropertyList("not a plist").has_value());
  EXPECT_FALSE(readPropertyList("<?xml version=\"1.0\"?><plist><dict><key>a</key>").has_value());
}

TEST(PropertyList, DictionaryFileNeedsADictionaryAtTheTop) {
  test::TemporaryFolder folder;
  test::writeFile(folder / "dict.plist", writePropertyList(PlistValue(sampleDictionary()), PlistFormat::binary));
  test::writeFile(folder / "array.plist", writePropertyList(PlistValue(PlistArray{"x"}), PlistFormat::xml));
  test::writeFile(folder / "garbage.plist", "garbage");
  EXPECT_EQ(readPropertyListDictionaryFile(folder / "dict.plist"), sampleDictionary());
  EXPECT_FALSE(readPropertyListDictionaryFile(folder / "array.plist").has_value());
  EXPECT_FALSE(readPropertyListDictionaryFile(folder / "garbage.plist").has_value());
  EXPECT_FALSE(readPropertyListDictionaryFile(folder / "missing.plist").has_value());
}

}  // namespace
}  // namespace orv
