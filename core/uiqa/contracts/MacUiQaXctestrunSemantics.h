#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"

#include <cstdint>
#include <string>

namespace orv::uiqa {

// The settings of a sealed build's test-run property list that the test-run contract pins, gathered
// into one record: test host and bundle, dependent and coverage products, attachments, time-outs,
// crash-report emphasis, arguments and the three environments. Its canonical JSON (compact, keys in
// ascending byte order, "/" as itself) is what the candidate's semantic test-run digest is taken over.
// Reading requires all 27 members; lists compare in order, the environments as sets of entries.
struct MacUiQaXctestrunSemantics {
  int64_t formatVersion;
  std::string configurationName;
  std::string testHostPath;
  std::string testBundlePath;
  TextList dependentProductPaths;
  TextList codeCoverageProductPaths;
  std::string testHostBundleIdentifier;
  std::string testBundleIdentifier;
  std::string productModuleName;
  bool useUiTargetAppProvidedByTests;
  std::string systemAttachmentLifetime;
  std::string userAttachmentLifetime;
  std::string preferredScreenCaptureFormat;
  bool testTimeoutsEnabled;
  std::string clangProfileDataDirectoryPath;
  bool memoryTaggingAddressSanitizerEnabled;
  int64_t defaultTestExecutionTimeAllowance;
  int64_t diagnosticCollectionPolicy;
  bool uiTargetAppPerformanceAntipatternCheckerEnabled;
  TextList commandLineArguments;
  TextList uiTargetAppCommandLineArguments;
  TextList toolchainsSettingValue;
  TextList crashProcessNames;
  TextList crashBundleIdentifiers;
  TextMap uiTargetEnvironment;
  TextMap testingEnvironment;
  TextMap hostEnvironment;

  static constexpr auto fields() {
    using R = MacUiQaXctestrunSemantics;
    return std::tuple{
        field("formatVersion", &R::formatVersion),
        field("configurationName", &R::configurationName),
        field("testHostPath", &R::testHostPath),
        field("testBundlePath", &R::testBundlePath),
        field("dependentProductPaths", &R::dependentProductPaths),
        field("codeCoverageProductPaths", &R::codeCoverageProductPaths),
        field("testHostBundleIdentifier", &R::testHostBundleIdentifier),
        field("testBundleIdentifier", &R::testBundleIdentifier),
        field("productModuleName", &R::productModuleName),
        field("useUiTargetAppProvidedByTests", &R::useUiTargetAppProvidedByTests),
        field("systemAttachmentLifetime", &R::systemAttachmentLifetime),
        field("userAttachmentLifetime", &R::userAttachmentLifetime),
        field("preferredScreenCaptureFormat", &R::preferredScreenCaptureFormat),
        field("testTimeoutsEnabled", &R::testTimeoutsEnabled),
        field("clangProfileDataDirectoryPath", &R::clangProfileDataDirectoryPath),
        field("memoryTaggingAddressSanitizerEnabled", &R::memoryTaggingAddressSanitizerEnabled),
        field("defaultTestExecutionTimeAllowance", &R::defaultTestExecutionTimeAllowance),
        field("diagnosticCollectionPolicy", &R::diagnosticCollectionPolicy),
        field("uiTargetAppPerformanceAntipatternCheckerEnabled", &R::uiTargetAppPerformanceAntipatternCheckerEnabled),
        field("commandLineArguments", &R::commandLineArguments),
        field("uiTargetAppCommandLineArguments", &R::uiTargetAppCommandLineArguments),
        field("toolchainsSettingValue", &R::toolchainsSettingValue),
        field("crashProcessNames", &R::crashProcessNames),
        field("crashBundleIdentifiers", &R::crashBundleIdentifiers),
        field("uiTargetEnvironment", &R::uiTargetEnvironment),
        field("testingEnvironment", &R::testingEnvironment),
        field("hostEnvironment", &R::hostEnvironment)};
  }
  friend bool operator==(const MacUiQaXctestrunSemantics& a, const MacUiQaXctestrunSemantics& b) {
    return recordsEqual(a, b);
  }
};

}  // namespace orv::uiqa
