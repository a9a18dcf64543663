// The handoff configuration: the validator takes any clipboard text, the sanitizers any field, and a
// sanitized value passes its sanitizer unchanged. Fields are cut at NUL bytes.

#include "core/AgentHandoffConfig.h"
#include "tests/fuzz/FuzzInput.h"

// Runs one input through the validator and the five sanitizers, then builds a configuration and
// checks that the text it writes passes the same validator.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  const std::string_view text = fuzz::text(data, size);
  (void)AgentHandoffConfig::isValidClipboardText(text);

  std::vector<std::string> parts = fuzz::fields(text, '\0');
  // Padding to five gives every sanitizer a field even when the input has few or no NUL bytes, and
  // drops any field past the fifth; "a\0b" becomes "a", "b" and three empty fields.
  parts.resize(5);
  const std::string profile = AgentHandoffConfig::sanitizeProfile(parts[0]);
  // Each sanitizer is run twice, so the second output must equal the first.
  fuzz::require(AgentHandoffConfig::sanitizeProfile(profile) == profile, "a sanitized profile stays");
  const std::string url = AgentHandoffConfig::sanitizeBrokerURL(parts[1]);
  fuzz::require(AgentHandoffConfig::sanitizeBrokerURL(url) == url, "a sanitized broker URL stays");
  const std::string command = AgentHandoffConfig::sanitizeWrapperCommand(parts[2]);
  fuzz::require(AgentHandoffConfig::sanitizeWrapperCommand(command) == command, "a sanitized command stays");
  const auto folder = AgentHandoffConfig::sanitizeStateDirectory(parts[3]);
  fuzz::require(AgentHandoffConfig::sanitizeStateDirectory(folder) == folder, "a sanitized folder stays");
  const auto lane = AgentHandoffConfig::sanitizeRuntimeLane(parts[4]);
  fuzz::require(AgentHandoffConfig::sanitizeRuntimeLane(lane) == lane, "a sanitized lane stays");

  // The constructor gets the raw fields, not the sanitized ones, so the check covers whatever it
  // makes of untreated input.
  const AgentHandoffConfig config(parts[0], parts[1], parts[2], parts[3], parts[4]);
  fuzz::require(AgentHandoffConfig::isValidClipboardText(config.clipboardText()),
                "the configuration the handoff writes passes its own validator");
  return 0;
}
