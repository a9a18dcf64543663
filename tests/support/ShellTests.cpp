/*
 * Checks shellWord against a table of inputs and expected words, and checks shellQuoted on one
 * plain word.
 */
#include "support/Shell.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(ShellWord, PlainIdentifiersStayAndEverythingElseIsOneQuotedWord) {
  const struct {
    const char* text;
    const char* word;
  } cases[] = {
      {"pp_hermes-tolve-orv_1765800000", "pp_hermes-tolve-orv_1765800000"},
      {"svc.a:b-C_9", "svc.a:b-C_9"},
      {"x; rm -rf ~", "'x; rm -rf ~'"},
      {"it's", "'it'\\''s'"},
      {"$(id)", "'$(id)'"},
      {"a\nb", "'a\nb'"},
      {"caf\u00e9", "'caf\u00e9'"},
      {"", "''"},
  };
  // A quote inside the text, as in it's, closes the quoted word, adds an escaped quote and opens a
  // new quoted word, giving 'it' then \' then 's'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shellWord(c.text), c.word);
  }
  // Quoting alone quotes every text.
  EXPECT_EQ(shellQuoted("plain"), "'plain'");
}

}  // namespace
}  // namespace orv
