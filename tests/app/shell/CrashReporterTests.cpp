/*
 * Exercises the crash reporter from start to finish: the delayed launch scan, the list of seen
 * reports, the consent prompt and the POST of an extracted crash summary. The fixture supplies a
 * manual clock, in-memory preferences shared with the reporter, a consent object that records
 * questions and takes scripted answers, and a loopback HTTP server that records requests. Each
 * test writes report files with controlled modification times, runs a scan, answers the recorded
 * question and then checks the preferences, the server's requests or captured standard error.
 * Tests that loop clear the preferences first, so each case starts with an empty seen list and the
 * offer switched on. The last test builds the real dialog and clicks its buttons.
 */
#include "app/model/AppMetadata.h"
#include "app/model/AppUpdater.h"
#include "app/screens/settings/UpdatesSettingsPane.h"
#include "app/shell/CrashReporter.h"

#include "core/CrashReportExtractor.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"
#include "tests/app/shell/RecordingConsent.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/support/AppModelFakes.h"
#include "tests/support/InMemoryPreferences.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ManualClock.h"
#include "tests/support/NetworkReplies.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Answer = CrashReportConsentAnswer;

// The bundle identifier every report carries unless a test passes another. The send test gives the
// same value to the extractor, and a report with a different identifier is neither offered nor
// marked.
constexpr char kBundleID[] = "com.orvane.mac.dev";

using test::RecordingConsent;

// Everything written to standard error while it lives, readable at any time.
class StandardErrorCapture {
 public:
  // Flushing first keeps earlier buffered output on the real standard error. dup keeps the
  // original descriptor so the destructor can restore it. dup2 points descriptor 2 at the file,
  // and the file's own descriptor is then closed because descriptor 2 now holds it open.
  StandardErrorCapture() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
  }
  // Flushing before restoring sends anything still buffered to the file rather than to the
  // terminal.
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // Rereads the file on every call, so a polling waitUntil sees output written after the capture
  // began.
  std::string text() const { return test::readFile(path_); }

 private:
  // Declared before path_ because path_'s initializer uses the folder; reordering these members
  // would build the path from an unconstructed folder.
  test::TemporaryFolder folder_;
  fs::path path_ = folder_ / "stderr.txt";
  int saved_ = -1;
};

// The first line of a report file; writeReport writes it compactly on one line, with the body
// after it.
JSON reportHeader(const std::string& bundleID, const std::string& incident) {
  return {{"app_name", "Orvane"}, {"app_version", "1.4.0"},  {"build_version", "142"},
          {"bundleID", bundleID}, {"incident_id", incident}, {"os_version", "Debian GNU/Linux 12 (bookworm) (6.1.0)"}};
}

// One triggered thread with two frames: the first points at usedImages[0] with offset 4660, the
// second has only an offset of 16. The send test expects them as an image-plus-offset string and
// as the hexadecimal "0x10".
JSON reportBody() {
  return {{"exception", {{"signal", "SIGSEGV"}, {"type", "SIGSEGV"}}},
          {"faultingThread", 0},
          {"threads",
           {{{"triggered", true}, {"frames", {{{"imageIndex", 0}, {"imageOffset", 4660}}, {{"imageOffset", 16}}}}}}},
          {"usedImages", {{{"name", "Orvane"}}}}};
}

// The shell's fixture, for its manual clock, in-memory defaults and event-loop waits.
class CrashReporterTest : public test::ShellFixture {
 protected:
  // A null endpoint, the default, selects the loopback server's crash-report path. Any other value
  // is passed through unchanged, which lets tests supply malformed or unreachable URLs.
  CrashReporterCollaborators collaborators(QString endpoint = {}) {
    return CrashReporterCollaborators{
        .preferences = preferences,
        .clock = clock,
        .identity = test::testIdentity("/home/al"),
        .endpoint = endpoint.isNull() ? QString::fromStdString(server.baseURL() + "/v1/crash-report") : endpoint,
        .consent = consent,
    };
  }

  // A report named `name` in `folder`, last modified `modified` seconds after the epoch.
  fs::path writeReport(const fs::path& where, const std::string& name, const std::string& incident,
                       std::time_t modified = 1'800'000'000, const std::string& bundleID = kBundleID) {
    // The header goes on one line and the body is indented, so scanned files are multi-line while
    // the send test extracts from a compact body.
    const fs::path path = where / name;
    test::writeFile(path, reportHeader(bundleID, incident).dump() + "\n" + reportBody().dump(2) + "\n");
    // The first timespec is the access time and the second the modification time. Both are set to
    // `modified`, so tests fix which report counts as newest regardless of when the file was
    // written.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }
  // Writes into the fixture's reports folder with the default bundle identifier.
  fs::path writeReport(const std::string& name, const std::string& incident, std::time_t modified = 1'800'000'000) {
    return writeReport(reports.path(), name, incident, modified);
  }

  // Scans the fixture's folder directly rather than going through the launch schedule, so no clock
  // advance is needed.
  void scan(bool suppressPrompt = false, QString endpoint = {}) {
    CrashReporter::scanAndOfferIfNeeded(collaborators(endpoint), reports.path(), std::nullopt, suppressPrompt);
  }

  // An absent key reads as an empty list, because toStringList of an invalid QVariant is empty.
  std::vector<std::string> seen() const {
    std::vector<std::string> names;
    for (const QString& name : preferences->value(CrashReporter::seenReportsKey).toStringList()) {
      names.push_back(name.toStdString());
    }
    return names;
  }

  test::TemporaryFolder reports;
  test::LoopbackHttpServer server;
  // The same store the fixture's fakes hold, so the reporter and the pane under test read and
  // write one set of values.
  std::shared_ptr<test::InMemoryPreferences> preferences = fakes.preferences;
  std::shared_ptr<RecordingConsent> consent = std::make_shared<RecordingConsent>();
};

TEST_F(CrashReporterTest, TheFirstLaunchOnlyMarksTheReportsThereAndLaterLaunchesOfferTwoSecondsAfterScheduling) {
  test::TemporaryFolder state;
  // The launch scan finds its folder through XDG_STATE_HOME, so pointing it at a temporary folder
  // keeps the test away from real reports.
  const test::ScopedEnvironment stateHome("XDG_STATE_HOME", state.path().c_str());
  const fs::path folder = state / "Orvane" / "DiagnosticReports";
  writeReport(folder, "Orvane-2026-01-01-000000-10.ips", "old");

  // The first-launch marker is written at once, while the scan itself waits on the clock.
  CrashReporter::scheduleLaunchScan(collaborators());
  EXPECT_EQ(preferences->value(CrashReporter::completedFirstLaunchKey), QVariant(true));
  // Advancing 1999 ms and then 1 ms pins the delay to exactly 2000 ms.
  clock->advance(1999ms);
  EXPECT_TRUE(seen().empty());
  clock->advance(1ms);
  EXPECT_EQ(seen(), std::vector<std::string>{"Orvane-2026-01-01-000000-10.ips"});
  EXPECT_TRUE(consent->questions.empty());

  // The next launch offers what is new since.
  writeReport(folder, "Orvane-2026-01-02-000000-11.ips", "new");
  CrashReporter::scheduleLaunchScan(collaborators());
  clock->advance(1999ms);
  EXPECT_TRUE(consent->questions.empty());
  clock->advance(1ms);
  EXPECT_EQ(consent->questions.size(), 1u);
  // Both the old report and the new one are now in the seen list.
  EXPECT_EQ(seen().size(), 2u);
}

TEST_F(CrashReporterTest, SendReportPostsTheNewestReportsSummaryAndBothAreMarkedSeen) {
  server.answer(200, "{}");
  // The newer report has the smaller name: the date, not the name, picks it.
  writeReport("Orvane-a.ips", "newer", 1'800'000'100);
  writeReport("Orvane-b.ips", "older", 1'800'000'000);

  // Both reports are marked seen when the question is asked, before any answer.
  scan();
  EXPECT_EQ(seen(), (std::vector<std::string>{"Orvane-a.ips", "Orvane-b.ips"}));
  ASSERT_EQ(consent->questions.size(), 1u);
  consent->answerLast(Answer::sendReport);
  // The POST is asynchronous, so the test polls the event loop until the server has recorded it.
  ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));

  const test::LoopbackHttpServer::RecordedRequest request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/crash-report");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // The expected payload comes from the same header with a compact body, so the sent summary must
  // not depend on how the file's body is indented.
  const std::optional<CrashReportSummary> expected =
      CrashReportExtractor::extract(reportHeader(kBundleID, "newer").dump() + "\n" + reportBody().dump(), kBundleID);
  ASSERT_TRUE(expected.has_value());
  // Compared byte for byte with the compact, key-sorted serialization, so key order and whitespace
  // are part of the contract.
  EXPECT_EQ(request.body, writeJSON(expected->jsonPayload(), compactSortedJSON));
  const JSON body = parseJSON(request.body);
  EXPECT_EQ(body.size(), 10u);
  EXPECT_EQ(body["incidentID"], "newer");
  EXPECT_EQ(body["frames"], JSON({"Orvane + 4660", "0x10"}));
  // The answer is read after the request arrives: the send is over once its reply is gone, and must be
  // before the fixture goes.
  EXPECT_TRUE(waitUntil([] { return test::noNetworkReplyOpen(); }));
}

TEST_F(CrashReporterTest, TheSeenListKeepsTheFiveHundredGreatestNamesInOrder) {
  QStringList stored;
  // Padding the number to three digits makes string order match numeric order: 000 to 498.
  for (int i = 0; i < 499; ++i) stored.append(QStringLiteral("Orvane-m-%1.ips").arg(i, 3, 10, QLatin1Char('0')));
  preferences->setValue(CrashReporter::seenReportsKey, stored);
  // 499 stored names plus 3 new ones make 502. "Orvane-0.ips" sorts below every "Orvane-m-…" name
  // because '0' comes before 'm', and "Orvane-m-000.ips" is next, so those two are the ones
  // dropped.
  for (const char* name : {"Orvane-0.ips", "Orvane-n.ips", "Orvane-z.ips"}) writeReport(name, name);

  scan(true);

  const std::vector<std::string> names = seen();
  ASSERT_EQ(names.size(), 500u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // The two smallest of the 502 are gone.
  EXPECT_EQ(names.front(), "Orvane-m-001.ips");
  EXPECT_EQ(names[names.size() - 2], "Orvane-n.ips");
  EXPECT_EQ(names.back(), "Orvane-z.ips");
}

TEST_F(CrashReporterTest, OnlyThisApplicationsReadableReportsAreOfferedOrMarked) {
  // Each file below breaks one rule: another bundle identifier, an uppercase extension, a leading
  // dot, a name without the prefix, a symlink, a trailing byte that is not valid UTF-8, a
  // directory, a FIFO, and a report already seen.
  writeReport(reports.path(), "Orvane-other-app.ips", "other", 1'800'000'900, "com.example.other");
  writeReport("Orvane-capitals.IPS", "capitals", 1'800'000'900);
  writeReport(".Orvane-hidden.ips", "hidden", 1'800'000'900);
  writeReport("Other-name.ips", "other-name", 1'800'000'900);
  test::TemporaryFolder elsewhere;
  fs::create_symlink(writeReport(elsewhere.path(), "Orvane-target.ips", "linked"), reports / "Orvane-link.ips");
  test::writeFile(reports / "Orvane-latin1.ips",
                  reportHeader(kBundleID, "latin1").dump() + "\n" + reportBody().dump() + "\n\xe9\n");
  fs::create_directory(reports / "Orvane-folder.ips");
  // A pipe nobody writes to: opening it to read would wait forever.
  ASSERT_EQ(::mkfifo((reports / "Orvane-fifo.ips").c_str(), 0600), 0);
  preferences->setValue(CrashReporter::seenReportsKey, QStringList{QStringLiteral("Orvane-seen.ips")});
  writeReport("Orvane-seen.ips", "seen", 1'800'000'900);
  writeReport("Orvane-good.ips", "good");

  scan();

  // Rejected files are not added to the seen list. The name stored in advance stays, and only the
  // good report joins it.
  EXPECT_EQ(seen(), (std::vector<std::string>{"Orvane-good.ips", "Orvane-seen.ips"}));
  EXPECT_EQ(consent->questions.size(), 1u);
}

TEST_F(CrashReporterTest, AnEndpointThatIsNoURLShowsNoDialog) {
  // An empty string, plain text, a bare path and an unclosed IPv6 bracket. In every case the
  // report is still marked seen.
  for (const char* endpoint : {"", "not a url", "/v1/crash-report", "http://[::1"}) {
    SCOPED_TRACE(endpoint);
    // Clearing the values empties the seen list so the rewritten report counts as new on each
    // pass.
    preferences->values.clear();
    writeReport("Orvane-a.ips", "a");
    scan(false, QString::fromUtf8(endpoint));
    EXPECT_TRUE(consent->questions.empty());
    EXPECT_EQ(seen(), std::vector<std::string>{"Orvane-a.ips"});
  }
}

TEST_F(CrashReporterTest, DecliningSendsNothingAndNeverAskAgainEndsLaterScans) {
  struct Case {
    Answer answer;
    QVariant offerEnabled;
  };
  // notNow leaves the offer key unset, while neverAskAgain stores false; the second case is what
  // leaves the offer off after the loop.
  for (const Case& c : {Case{Answer::notNow, QVariant()}, Case{Answer::neverAskAgain, QVariant(false)}}) {
    preferences->values.clear();
    writeReport("Orvane-a.ips", "a");
    scan();
    ASSERT_EQ(consent->questions.size(), 1u);
    consent->answerLast(c.answer);
    // Emptied so the rescan's check counts only questions asked by that scan.
    consent->questions.clear();
    EXPECT_EQ(preferences->value(CrashReporter::offerEnabledKey), c.offerEnabled);
    // The report stays seen either way.
    scan();
    EXPECT_TRUE(consent->questions.empty());
  }
  EXPECT_FALSE(CrashReporter::offerEnabled(*preferences));

  // Switched off: the next launch schedules nothing and leaves the first-launch marker alone.
  writeReport("Orvane-b.ips", "b");
  // With the offer off, nothing is scheduled on the clock. The first-launch key, cleared by the
  // loop, stays absent, and report b is never marked.
  CrashReporter::scheduleLaunchScan(collaborators());
  clock->advance(5s);
  EXPECT_FALSE(preferences->contains(CrashReporter::completedFirstLaunchKey));
  EXPECT_EQ(clock->pendingSleeps(), 0u);
  EXPECT_EQ(seen(), std::vector<std::string>{"Orvane-a.ips"});
  EXPECT_TRUE(consent->questions.empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrashReporterTest, AfterNeverAskAgainTheUpdatesSwitchShowsOffWhenTheTabIsShownAgain) {
  // The pane shares the fixture's preferences, so a change made by the reporter is visible to it
  // the next time it is shown.
  UpdatesSettingsPane pane(AppUpdater(ORVRuntimeLane::development, std::nullopt),
                           AppMetadata(fakes.infoDictionary, ORVRuntimeLane::development), preferences,
                           std::make_shared<test::RecordingURLOpener>());
  pane.show();
  auto* offer = pane.findChild<QCheckBox*>(QStringLiteral("orv-settings-offer-crash-reports"));
  ASSERT_NE(offer, nullptr);
  // Checked before any answer, because the offer key is still unset.
  EXPECT_TRUE(offer->isChecked());
  pane.hide();

  writeReport("Orvane-a.ips", "a");
  scan();
  ASSERT_EQ(consent->questions.size(), 1u);
  consent->answerLast(Answer::neverAskAgain);
  pane.show();
  EXPECT_FALSE(offer->isChecked());
}

TEST_F(CrashReporterTest, SendingWritesOneConsoleLineWhenItFails) {
  struct Case {
    const char* what;
    // A status of 0 means the endpoint is a loopback port with nothing listening, rather than the
    // recording server.
    int status;  // 0: nothing listens
    bool withSummary;
    bool goneBeforeTheAnswer;
    std::string line;
  };
  const Case cases[] = {
      {"an error status", 500, true, false, "[ORV CrashReporter] crash report POST returned HTTP 500\n"},
      {"nothing listening", 0, true, false, "[ORV CrashReporter] crash report POST failed: "},
      {"a report without a summary", 200, false, false,
       "[ORV CrashReporter] could not extract a crash summary; not sending\n"},
      {"a report gone before the answer", 200, true, true,
       "[ORV CrashReporter] could not extract a crash summary; not sending\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    preferences->values.clear();
    consent->questions.clear();
    server.answer(c.status, "{}");
    const fs::path report = writeReport("Orvane-a.ips", "a");
    // Replacing the body with an empty object leaves a header the extractor cannot summarise.
    if (!c.withSummary) test::writeFile(report, reportHeader(kBundleID, "a").dump() + "\n{}\n");
    const QString endpoint = c.status == 0
                                 ? QStringLiteral("http://127.0.0.1:%1/v1/crash-report").arg(test::closedLoopbackPort())
                                 : QString::fromStdString(server.baseURL() + "/v1/crash-report");
    // Counted before the scan so the 200 cases can check that no new request arrived.
    const size_t posted = server.requests().size();
    scan(false, endpoint);
    ASSERT_EQ(consent->questions.size(), 1u);
    // The file is removed after the question is asked, so the report is read again only when the
    // answer comes.
    if (c.goneBeforeTheAnswer) fs::remove(report);

    // Starts just before the answer so only this case's output is searched, and restores standard
    // error when the iteration ends.
    const StandardErrorCapture standardError;
    consent->answerLast(Answer::sendReport);
    // The "nothing listening" line ends at the colon because an error text follows it; the other
    // expected lines include their newline.
    EXPECT_TRUE(waitUntil([&] { return standardError.text().find(c.line) != std::string::npos; }))
        << standardError.text();
    if (c.status == 200) {
      EXPECT_EQ(server.requests().size(), posted) << "nothing is sent";
    }
  }
}

TEST_F(CrashReporterTest, TheConsentDialogAsksApplicationModallyWithTheThreeButtonsInOrder) {
  struct Case {
    const char* button;
    Answer answer;
  };
  const Case cases[] = {
      {"orv-crash-report-send", Answer::sendReport},
      {"orv-crash-report-not-now", Answer::notNow},
      {"orv-crash-report-never", Answer::neverAskAgain},
  };
  const std::shared_ptr<CrashReportConsent> dialog = makeCrashReportConsentDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<Answer> answers;
    dialog->ask([&answers](Answer answer) { answers.push_back(answer); });
    // A QPointer becomes null when the box is deleted, which is how the last check sees the box
    // go.
    QPointer<QMessageBox> box;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("orv-crash-report-consent")) box = qobject_cast<QMessageBox*>(widget);
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->text(), QStringLiteral("Orvane quit unexpectedly last time."));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Send an anonymous crash report to help fix it?")));
    EXPECT_TRUE(box->informativeText().endsWith(QStringLiteral("Nothing is sent unless you choose Send report.")));

    QList<QAbstractButton*> buttons = box->findChild<QDialogButtonBox*>()->buttons();
    // Sorted by x so the check covers the left-to-right order on screen rather than the button
    // box's internal list order.
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (const QAbstractButton* button : buttons) texts.append(button->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Send report"), QStringLiteral("Not now"),
                                  QStringLiteral("Never ask again")}));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Send report"));
    if (c.answer == Answer::sendReport) test::saveScreenshot(*box, QStringLiteral("crash-report-consent"));

    // Clicked by object name, so the test does not depend on the button's text.
    QTest::mouseClick(box->findChild<QAbstractButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
    EXPECT_EQ(answers, std::vector<Answer>{c.answer});
    EXPECT_TRUE(waitUntil([&] { return box.isNull(); })) << "the box goes when answered";
  }
}

}  // namespace
}  // namespace orv
