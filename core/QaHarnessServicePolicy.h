#pragma once

#include "support/PropertyList.h"

#include <string_view>

namespace orv::QaHarnessServicePolicy {

inline constexpr std::string_view infoKey = "ORVQAHarnessMode";
inline constexpr std::string_view readOnlyMode = "read-only-first-run-smoke-v1";

// A QA-harness build (the Info.plist key present with any value) may run no service command at all.
bool allows(std::string_view command, const PlistDictionary& infoDictionary);
bool isReadOnlyHarness(const PlistDictionary& infoDictionary);

}  // namespace orv::QaHarnessServicePolicy
