#include "support/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Base64, EncodesTheStandardVectorsInBothAlphabets) {
  const struct {
    const char* bytes;
    const char* standard;
    const char* url;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(base64Encoded(std::string_view(c.bytes)), c.standard);
    EXPECT_EQ(base64Encoded(std::string_view(c.bytes), base64URLUnpadded), c.url);
    EXPECT_EQ(text(base64Decoded(c.standard).value()), c.bytes);
    EXPECT_EQ(text(base64Decoded(c.url, base64URLUnpadded).value()), c.bytes);
  }
}

TEST(Base64, RefusesAnythingButTheExactForm) {
  const struct {
    const char* text;
    Base64Options options;
  } refused[] = {
      {"Zg", {}},                    // missing pad
      {"Zg=", {}},                   // short pad
      {"Zm9v\nYmFy", {}},            // line break
      {"Zm9v YmFy", {}},             // blank
      {"Zm9v*mFy", {}},              // foreign character
      {"Z===", {}},                  // pad too long
      {"Zm=v", {}},                  // pad inside
      {"Zh==", {}},                  // stray bits in the last character
      {"-_-_", {}},                  // URL characters in the standard alphabet
      {"+/+/", base64URLUnpadded},   // standard characters in the URL alphabet
      {"Zg==", base64URLUnpadded},   // padding where none is written
      {"Zm9vY", base64URLUnpadded},  // a lone final character
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(base64Decoded(c.text, c.options).has_value());
  }
}

}  // namespace
}  // namespace orv
