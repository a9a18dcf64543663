// The broker's words read out of an error text, in each of the readings in use side by side.
#include "app/broker/BrokerErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

TEST(BrokerErrorText, EachReadingTakesItsMembersTrimmingLengthAndFallback) {
  const std::string longText(1500, 'x');
  const std::string blankedObject = "\u2003{\"error\":\"x\"}\u2003";  // Unicode blanks around the object
  const struct {
    std::string text;
    std::string statusLine;
    std::string vaultPassword;
    std::string failedAnswer;
  } cases[] = {
      // "message" is read only for the status line, and only without a string "error".
      {"  {\"message\": \"Vault locked\"}\n", "Vault locked", "{\"message\": \"Vault locked\"}",
       "{\"message\": \"Vault locked\"}"},
      {"{\"error\": 5, \"message\": \"m\"}", "m", "{\"error\": 5, \"message\": \"m\"}",
       "{\"error\": 5, \"message\": \"m\"}"},
      {"{\"error\": \"e\", \"message\": \"m\"}", "e", "e", "e"},
      // The status line keeps the member as sent; the others trim it, and a failed answer shows the
      // whole body for a blank one.
      {"{\"error\": \" spaced \", \"message\": \"m\"}", " spaced ", "spaced", "spaced"},
      {"  {\"error\":\"  INCORRECT VAULT PASSPHRASE \"} ", "  INCORRECT VAULT PASSPHRASE ",
       "INCORRECT VAULT PASSPHRASE", "INCORRECT VAULT PASSPHRASE"},
      {"{\"error\":\"   \"}", "   ", "", "{\"error\":\"   \"}"},
      {"{\"error\":\"\"}", "", "", "{\"error\":\"\"}"},
      // No string member to read: the text itself, trimmed.
      {" {\"error\": 5} ", "{\"error\": 5}", "{\"error\": 5}", "{\"error\": 5}"},
      {"{\"error\":null}", "{\"error\":null}", "{\"error\":null}", "{\"error\":null}"},
      {"{\"message\": 5}", "{\"message\": 5}", "{\"message\": 5}", "{\"message\": 5}"},
      {"{\"other\": \"x\"}", "{\"other\": \"x\"}", "{\"other\": \"x\"}", "{\"other\": \"x\"}"},
      {" [\"a\"] ", "[\"a\"]", "[\"a\"]", "[\"a\"]"},
      {"{not json", "{not json", "{not json", "{not json"},
      {" plain text ", "plain text", "plain text", "plain text"},
      // A member that holds JSON is not read again.
      {"{\"error\":\"{\\\"nested\\\":true}\"}", "{\"nested\":true}", "{\"nested\":true}", "{\"nested\":true}"},
      // A failed answer's body is read as it came; the broker's messages are trimmed first.
      {blankedObject, "x", "x", "{\"error\":\"x\"}"},
      // Only a failed answer has a text for nothing to show, and a length.
      {"", "", "", "Broker request failed"},
      {" \t\n", "", "", "Broker request failed"},
      {"\xff\xfe not UTF-8", "\xff\xfe not UTF-8", "\xff\xfe not UTF-8", "Broker request failed"},
      {longText, longText, longText, longText.substr(0, 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(brokerErrorText(c.text, BrokerErrorReading::statusLine), c.statusLine);
    EXPECT_EQ(brokerErrorText(c.text, BrokerErrorReading::vaultPassword), c.vaultPassword);
    EXPECT_EQ(brokerErrorText(c.text, BrokerErrorReading::failedAnswer), c.failedAnswer);
  }
}

}  // namespace
}  // namespace orv
