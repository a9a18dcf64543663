/*
 * Reads the QA harness marker from the Info.plist. Any value under infoKey refuses every command,
 * whatever the command text, and a string equal to readOnlyMode marks a read-only harness.
 */
#include "core/QaHarnessServicePolicy.h"

namespace orv::QaHarnessServicePolicy {

bool allows(std::string_view /*command*/, const PlistDictionary& infoDictionary) {
  return !infoDictionary.contains(std::string(infoKey));
}

bool isReadOnlyHarness(const PlistDictionary& infoDictionary) {
  const auto found = infoDictionary.find(std::string(infoKey));
  return found != infoDictionary.end() && found->second.string() && *found->second.string() == readOnlyMode;
}

}  // namespace orv::QaHarnessServicePolicy
