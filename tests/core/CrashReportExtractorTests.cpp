/*
 * Exercises the crash report extractor on reports built as a compact JSON header line followed by
 * a JSON body. Complete, partial and malformed reports go through extract, belongsToApp and
 * scrubUsernamePaths, and each result is compared with a summary or verdict written out by hand.
 * The sample header and body are paired so that every summary field and every way of rendering a
 * frame appears in one expected summary.
 */
#include "core/CrashReportExtractor.h"
#include "support/JSON.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

namespace Extractor = CrashReportExtractor;

// The header is dumped on one line and the body is indented by two, so the header takes exactly
// the first line and the body spans every line after it.
std::string report(const JSON& header, const JSON& body) { return header.dump() + "\n" + body.dump(2); }

// These header members supply the summary's osVersion, appVersion, appBuild and incidentID, and
// its bundleID is the one checked for ownership.
JSON sampleHeader() {
  return {{"app_name", "Orvane"},
          {"bundleID", "com.orvane.mac"},
          {"name", "Orvane"},
          {"os_version", "macOS 14.5 (23F79)"},
          {"app_version", "1.4.0"},
          {"build_version", "142"},
          {"incident_id", "6D1C1F5E-3F0B-4B8E-9E55-1A2B3C4D5E6F"}};
}

// faultingThread 1 selects the second thread, whose seven frames each take a different rendering
// path; the first thread's "idle" frame must not appear.
JSON sampleBody() {
  return {
      {"procName", "Orvane"},
      {"bundleID", "com.orvane.mac"},
      {"exception", {{"type", "EXC_BAD_ACCESS"}, {"signal", "SIGSEGV"}}},
      {"faultingThread", 1},
      {"usedImages", {{{"name", "libsystem_kernel.dylib"}}, {{"name", "/Users/alice/Library/Frameworks/Kit"}}}},
      {"threads",
       {{{"frames", {{{"symbol", "idle"}}}}},
        {{"triggered", true},
         {"frames",
          {{{"symbol", "main"}, {"symbolLocation", 40}, {"imageIndex", 1}},
           {{"imageIndex", 0}, {"imageOffset", 4660}},
           {{"imageOffset", 4660}},
           {{"symbol", "/Users/alice/src/crash.swift"}},
           {{"imageIndex", 1}, {"imageOffset", 16}},
           {{"symbol", ""}, {"imageIndex", 7}},
           {{"symbol", 12}, {"symbolLocation", "8"}}}}}}},
  };
}

TEST(CrashReportExtractor, ReducesTheApplicationsReportToItsSummary) {
  const std::string raw = report(sampleHeader(), sampleBody());
  CrashReportSummary expected;
  expected.processName = "Orvane";
  expected.bundleID = "com.orvane.mac";
  expected.exceptionType = "EXC_BAD_ACCESS";
  expected.exceptionSignal = "SIGSEGV";
  expected.osVersion = "macOS 14.5 (23F79)";
  expected.appVersion = "1.4.0";
  expected.appBuild = "142";
  expected.crashedThreadIndex = 1;
  // Worked through the frames in order. A symbol with symbolLocation 40 gives "main + 40". Image 0
  // with offset 4660 gives "libsystem_kernel.dylib + 4660". An offset with no image gives hex
  // "0x1234". A path symbol is scrubbed. Image 1's path is scrubbed and gets "+ 16". An empty
  // symbol with out-of-range image 7 gives "0x0". A numeric symbol 12 gives "12", and its string
  // symbolLocation "8" is dropped.
  expected.frames = {"main + 40",
                     "libsystem_kernel.dylib + 4660",
                     "0x1234",
                     "/Users/<user>/src/crash.swift",
                     "/Users/<user>/Library/Frameworks/Kit + 16",
                     "0x0",
                     "12"};
  expected.incidentID = "6D1C1F5E-3F0B-4B8E-9E55-1A2B3C4D5E6F";
  EXPECT_EQ(Extractor::extract(raw), expected);
  // The production id equals the header's bundleID. The development id does not, and the header's
  // "Orvane" names do not make up for that, so nothing is summarised.
  EXPECT_EQ(Extractor::extract(raw, "com.orvane.mac"), expected);
  EXPECT_EQ(Extractor::extract(raw, "com.orvane.mac.dev"), std::nullopt);

  // The payload uses the summary's field names as keys and keeps the frames as an ordered array.
  EXPECT_EQ(expected.jsonPayload(), JSON::parse(R"json({
    "processName": "Orvane", "bundleID": "com.orvane.mac", "exceptionType": "EXC_BAD_ACCESS",
    "exceptionSignal": "SIGSEGV", "osVersion": "macOS 14.5 (23F79)", "appVersion": "1.4.0", "appBuild": "142",
    "crashedThreadIndex": 1,
    "frames": ["main + 40", "libsystem_kernel.dylib + 4660", "0x1234", "/Users/<user>/src/crash.swift",
               "/Users/<user>/Library/Frameworks/Kit + 16", "0x0", "12"],
    "incidentID": "6D1C1F5E-3F0B-4B8E-9E55-1A2B3C4D5E6F"})json"));
}

// The header still passes ownership through its bundleID, so every difference below comes from the
// fallbacks. A numeric os_version is kept as its text, but a boolean app_version becomes empty.
TEST(CrashReportExtractor, FallsBackForMissingAndMistypedMembers) {
  const JSON header = {{"bundleID", "com.orvane.mac"}, {"os_version", 14}, {"app_version", true}};
  const JSON body = {{"procName", "/Users/bob/Orvane"},
                     {"exception", JSON::object()},
                     {"threads", {{{"frames", {{{"symbol", "a"}}}}}, "not a thread"}}};
  const auto summary = Extractor::extract(report(header, body));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->processName, "/Users/<user>/Orvane");
  // An exception object without a type reads as "Unknown", and a missing signal reads as empty.
  EXPECT_EQ(summary->exceptionType, "Unknown");
  EXPECT_EQ(summary->exceptionSignal, "");
  EXPECT_EQ(summary->osVersion, "14");
  EXPECT_EQ(summary->appVersion, "");
  EXPECT_EQ(summary->incidentID, "");
  EXPECT_EQ(summary->crashedThreadIndex, 0);
  EXPECT_TRUE(summary->frames.empty());  // one non-object element voids the thread list

  // An exception given as a string rather than an object leaves nothing to summarise.
  EXPECT_EQ(Extractor::extract(report(header, {{"exception", "EXC_CRASH"}})), std::nullopt);
}

// In these cases faultingThread is used only when it is an integer inside the thread list.
// Otherwise the first thread whose triggered flag is literally true is used, and if there is none,
// thread 0. "past the end" picks b at index 1, not the later triggered c, and 1.5 is not truncated
// to 1.
TEST(CrashReportExtractor, ChoosesTheCrashedThread) {
  const auto thread = [](const char* symbol, bool triggered) {
    return JSON{{"triggered", triggered}, {"frames", {{{"symbol", symbol}}}}};
  };
  const struct {
    const char* name;
    JSON faultingThread;
    JSON threads;
    int64_t index;
    std::vector<std::string> frames;
  } cases[] = {
      {"in range", 2, {thread("a", true), thread("b", false), thread("c", false)}, 2, {"c"}},
      {"past the end", 5, {thread("a", false), thread("b", true), thread("c", true)}, 1, {"b"}},
      {"negative", -1, {thread("a", false), thread("b", true)}, 1, {"b"}},
      {"fraction", 1.5, {thread("a", false), thread("b", false)}, 0, {"a"}},
      {"none triggered", nullptr, {thread("a", false), thread("b", false)}, 0, {"a"}},
      {"triggered as number", nullptr, {{{"triggered", 1}}, thread("b", true)}, 1, {"b"}},
      {"no threads", 0, JSON::array(), 0, {}},
      {"no frames array", 0, {{{"frames", "x"}}}, 0, {}},
  };
  for (const auto& c : cases) {
    JSON body = {{"exception", {{"type", "EXC_CRASH"}}}, {"threads", c.threads}};
    // A null in the table means the body has no faultingThread member at all.
    if (!c.faultingThread.is_null()) body["faultingThread"] = c.faultingThread;
    // The header carries only app_name "Orvane", which is enough for the default ownership check.
    const auto summary = Extractor::extract(report({{"app_name", "Orvane"}}, body));
    ASSERT_TRUE(summary) << c.name;
    EXPECT_EQ(summary->crashedThreadIndex, c.index) << c.name;
    EXPECT_EQ(summary->frames, c.frames) << c.name;
  }
}

TEST(CrashReportExtractor, KeepsTheFirstHundredFrames) {
  JSON frames = JSON::array();
  // Of 250 frames f0 to f249, only f0 to f99 should survive, in order.
  for (int i = 0; i < 250; ++i) frames.push_back({{"symbol", "f" + std::to_string(i)}});
  const JSON body = {{"exception", {{"type", "EXC_CRASH"}}}, {"threads", {{{"frames", frames}}}}};
  const auto summary = Extractor::extract(report(sampleHeader(), body));
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->frames.size(), 100u);
  EXPECT_EQ(summary->frames.front(), "f0");
  EXPECT_EQ(summary->frames.back(), "f99");
}

// "fixed" is the verdict for the application's own id and "expectingDev" the verdict when the
// development id is expected. Header names count only with exact case. The body's bundleID counts
// only when the header has none. A header that is not a JSON object voids the report, while a
// broken or absent body leaves the header to decide.
TEST(CrashReportExtractor, DecidesOwnership) {
  const JSON exception = {{"exception", {{"type", "EXC_CRASH"}}}};
  const struct {
    const char* name;
    std::string raw;
    bool fixed;
    bool expectingDev;
  } cases[] = {
      {"production bundle", report({{"bundleID", "com.orvane.mac"}}, exception), true, false},
      {"development bundle", report({{"bundleID", "com.orvane.mac.dev"}}, exception), false, true},
      {"development bundle, own name", report({{"bundleID", "com.orvane.mac.dev"}, {"name", "Orvane"}}, exception),
       true, true},
      {"app name", report({{"app_name", "Orvane"}}, exception), true, false},
      {"app name in lower case", report({{"app_name", "orvane"}}, exception), false, false},
      {"process name in body", report(JSON::object(), {{"procName", "Orvane"}}), true, false},
      {"bundle in body only", report({{"app_name", "Other"}}, {{"bundleID", "com.orvane.mac.dev"}}), false, true},
      {"header wins over body", report({{"bundleID", "com.other"}}, {{"bundleID", "com.orvane.mac.dev"}}), false,
       false},
      {"numeric bundle", report({{"bundleID", 42}}, exception), false, false},
      {"header not JSON", "{not json\n" + JSON{{"bundleID", "com.orvane.mac.dev"}, {"procName", "Orvane"}}.dump(),
       false, false},
      {"header an array", "[]\n" + JSON{{"procName", "Orvane"}}.dump(), false, false},
      {"body not JSON", JSON{{"bundleID", "com.orvane.mac.dev"}}.dump() + "\n{broken", false, true},
      {"single line", JSON{{"bundleID", "com.orvane.mac.dev"}}.dump(), false, true},
      {"empty", "", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Extractor::belongsToApp(c.raw), c.fixed) << c.name;
    EXPECT_EQ(Extractor::belongsToApp(c.raw, "com.orvane.mac.dev"), c.expectingDev) << c.name;
  }
  // A numeric bundleID is compared as its text, so 42 matches an expected "42".
  EXPECT_TRUE(Extractor::belongsToApp(report({{"bundleID", 42}}, exception), "42"));
  // Without a body there is no exception object, so nothing to summarise.
  EXPECT_EQ(Extractor::extract(JSON{{"bundleID", "com.orvane.mac.dev"}}.dump(), "com.orvane.mac.dev"), std::nullopt);
}

// As the cases show, after "/Users/" or "/home/" a non-empty run of characters is replaced up to
// the next slash or ASCII blank. Accented letters stay part of the name, a no-break space ends it,
// and an empty name is left alone. A "$1" or backslash in the input passes through unchanged.
TEST(CrashReportExtractor, ScrubsUserNamesFromPaths) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"/Users/alice/Library/Logs", "/Users/<user>/Library/Logs"},
      {"/Users/alice", "/Users/<user>"},
      {"a /Users/al ice b", "a /Users/<user> ice b"},
      {"/Users/a/x and /Users/b/y", "/Users/<user>/x and /Users/<user>/y"},
      {"/Users//x", "/Users//x"},
      {"/Users/ x", "/Users/ x"},
      {"/Users/\u00e9l\u00e8ve/x", "/Users/<user>/x"},
      {"/Users/al\u00a0ice", "/Users/<user>\u00a0ice"},
      {"/home/alice/.local/share/Orvane", "/home/<user>/.local/share/Orvane"},
      {"/home/", "/home/"},
      {"/usr/lib/x", "/usr/lib/x"},
      {"$1 \\ /Users/x", "$1 \\ /Users/<user>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Extractor::scrubUsernamePaths(c.input), c.expected) << c.input;
  // Redaction cannot cap its input, so a long one must not exhaust the stack.
  const std::string longPath = "/Users/" + std::string(1'000'000, 'a') + "/x";
  EXPECT_EQ(Extractor::scrubUsernamePaths(longPath), "/Users/<user>/x");
}

}  // namespace
}  // namespace orv
