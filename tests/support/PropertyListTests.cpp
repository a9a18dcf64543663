/*
 * Checks the property list reader and writer in both XML and binary form: round trips of every
 * kind of value, refusal of broken or hostile documents, the nesting limit, and how binary object
 * references are handled. Hand-built binary documents give shapes that no writer makes, such as
 * objects shared by several references, reference loops, and references that point past the object
 * table.
 */
#include "support/PropertyList.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {
namespace {

PlistDictionary sampleDictionary() {
  // One entry of each value kind, so a single round trip exercises them all.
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

// A NUL inside a string or a key once aborted the whole process in the library's reader.
TEST(PropertyList, StringWithANulCharacterRefusesTheDocument) {
  const std::string xml = std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>co") + '\0' +
                          "mac</string></array></plist>";
  EXPECT_FALSE(readPropertyList(xml).has_value());

  // {"a?b": "x"} in binary, with the key's middle byte given.
  const auto binaryWithKey = [](char middle) {
    std::string bytes = "bplist00";
    bytes += std::string("\xD1\x01\x02", 3);
    bytes += std::string("\x53") + 'a' + middle + 'b';
    bytes += "\x51x";
    bytes += std::string("\x08\x0B\x0F", 3);
    bytes += std::string(6, '\0') + "\x01\x01";
    bytes += std::string(7, '\0') + "\x03" + std::string(8, '\0') + std::string(7, '\0') + "\x11";
    return bytes;
  };
  const auto sound = readPropertyList(binaryWithKey('c'));
  ASSERT_TRUE(sound.has_value() && sound->dictionary());
  EXPECT_EQ(*sound->dictionary()->at("acb").string(), "x");
  EXPECT_FALSE(readPropertyList(binaryWithKey('\0')).has_value());
}

TEST(PropertyList, DictionaryFileNeedsADictionaryAtTheTop) {
  test::TemporaryFolder folder;
  test::writeFile(folder / "dict.plist", writePropertyList(PlistValue(sampleDictionary()), PlistFormat::binary));
  test::writeFile(folder / "array.plist", writePropertyList(PlistValue(PlistArray{"x"}), PlistFormat::xml));
  test::writeFile(folder / "garbage.plist", "garbage");
  // A document reads only when its top value is a dictionary; an array, unreadable bytes or a
  // missing file all give nothing.
  EXPECT_EQ(readPropertyListDictionaryFile(folder / "dict.plist"), sampleDictionary());
  EXPECT_FALSE(readPropertyListDictionaryFile(folder / "array.plist").has_value());
  EXPECT_FALSE(readPropertyListDictionaryFile(folder / "garbage.plist").has_value());
  EXPECT_FALSE(readPropertyListDictionaryFile(folder / "missing.plist").has_value());
}

TEST(PropertyList, UidIsAKindOfItsOwn) {
  const PlistDictionary archive{{"root", PlistUid{2}}, {"count", 2}};
  const auto read = readPropertyList(writePropertyList(PlistValue(archive), PlistFormat::binary));
  ASSERT_TRUE(read.has_value());
  const PlistValue& root = read->dictionary()->at("root");
  ASSERT_NE(root.uid(), nullptr);
  EXPECT_EQ(root.uid()->value, 2u);
  EXPECT_EQ(root.integer(), nullptr);
  // A UID of 2 is a value of its own kind and does not compare equal to the integer 2.
  EXPECT_NE(root, read->dictionary()->at("count"));
  EXPECT_EQ(*read->dictionary(), archive);
}

PlistValue nestedArrays(int levels) {
  // `levels` counts the innermost empty array, so nestedArrays(1) is [] and nestedArrays(3) is
  // [[[]]].
  PlistValue value = PlistArray{};
  for (int i = 1; i < levels; ++i) value = PlistArray{value};
  return value;
}

TEST(PropertyList, NestingIsKeptUpToTheLimitAndRefusedBeyond) {
  for (const PlistFormat format : {PlistFormat::xml, PlistFormat::binary}) {
    const auto deepest = readPropertyList(writePropertyList(nestedArrays(maximumPropertyListNesting), format));
    ASSERT_TRUE(deepest.has_value());
    EXPECT_EQ(*deepest, nestedArrays(maximumPropertyListNesting));
    EXPECT_FALSE(readPropertyList(writePropertyList(nestedArrays(maximumPropertyListNesting + 1), format)).has_value());
  }
}

// A binary property list written by hand, for shapes no writer makes: each object is an array of
// references to other objects (none: an empty array); references and offsets take two bytes.
std::string handWrittenBinary(const std::vector<std::vector<uint16_t>>& objects) {
  const auto bigEndian = [](std::string& out, uint64_t value, int width) {
    // Writes the low `width` bytes of `value`, most significant first: 0x0102 with width 2 gives
    // 01 02.
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string out = "bplist00";
  std::vector<size_t> offsets;
  for (const auto& references : objects) {
    offsets.push_back(out.size());
    // The marker byte carries the reference count in its low four bits, so each object may have at
    // most 15 references.
    out += static_cast<char>(0xA0 | references.size());
    for (const uint16_t reference : references) bigEndian(out, reference, 2);
  }
  const size_t table = out.size();
  for (const size_t offset : offsets) bigEndian(out, offset, 2);
  // The trailer: six zero bytes, the two-byte widths for offsets and references, then the object
  // count, the top object (0) and where the offset table starts, each as eight bytes.
  out += std::string(6, '\0');
  out += '\2';
  out += '\2';
  bigEndian(out, objects.size(), 8);
  bigEndian(out, 0, 8);
  bigEndian(out, table, 8);
  return out;
}

TEST(PropertyList, SharedBinaryObjectsAreReadOnlyWhileTheyUnfoldToLessThanTheirBytes) {
  // Three levels of one array held twice: 15 arrays from 4 objects, fewer than the document's bytes.
  const auto small = readPropertyList(handWrittenBinary({{1, 1}, {2, 2}, {3, 3}, {}}));
  ASSERT_TRUE(small.has_value());
  const PlistValue leaf = PlistArray{};
  const PlistValue level2 = PlistArray{leaf, leaf};
  const PlistValue level1 = PlistArray{level2, level2};
  EXPECT_EQ(*small, PlistValue(PlistArray{level1, level1}));

  // Forty levels would unfold to a trillion arrays; the reader refuses at once instead of trying.
  std::vector<std::vector<uint16_t>> doubling;
  // Each of the 40 doubling levels points twice at the next object, so the values would unfold to
  // 2^41-1 arrays.
  for (uint16_t i = 0; i < 40; ++i) doubling.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1)});
  doubling.push_back({});
  EXPECT_FALSE(readPropertyList(handWrittenBinary(doubling)).has_value());
}

TEST(PropertyList, BinaryReferencesThatLoopOrPointNowhereAreRefused) {
  // An array that refers to itself, two arrays that refer to each other, and a reference to object
  // 7 of only two are each refused; the last case shows that a plain reference chain still reads.
  EXPECT_FALSE(readPropertyList(handWrittenBinary({{0}})).has_value());
  EXPECT_FALSE(readPropertyList(handWrittenBinary({{1}, {0}})).has_value());
  EXPECT_FALSE(readPropertyList(handWrittenBinary({{1}, {7}})).has_value());
  EXPECT_TRUE(readPropertyList(handWrittenBinary({{1}, {}})).has_value());
}

}  // namespace
}  // namespace orv
