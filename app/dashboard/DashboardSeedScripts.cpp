/*
 * Builds the JavaScript text that stores and announces the page's operator session id and
 * first-run flag. seedScript joins the session statement and the first-run statements, and
 * dashboardUpdateScript puts that seed before two window events, so an open page both stores the
 * new values and hears of them. The session id is escaped for a single-quoted literal by chained
 * replacements.
 */
#include "app/dashboard/DashboardSeedScripts.h"

#include "support/JSONFwd.h"
#include "support/Text.h"

#include <string_view>

namespace orv::DashboardSeedScripts {

namespace {

std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  size_t position = 0;
  while ((position = text.find(from, position)) != std::string::npos) {
    text.replace(position, from.size(), to);
    position += to.size();
  }
  return text;
}

}  // namespace

std::string sessionSeedScript(const std::string& sessionId) {
  if (sessionId.empty()) return "sessionStorage.removeItem('orvane.operator-session');";
  // Backslashes first: escaping quotes and then doubling backslashes would turn it's into it\\'s,
  // which ends the literal at the quote.
  const std::string escaped = replacedAll(replacedAll(sessionId, "\\", "\\\\"), "'", "\\'");
  return "sessionStorage.setItem('orvane.operator-session','" + escaped + "');";
}

std::string firstRunCompletionSeedScript(bool completed) {
  if (completed) {
    return "try { sessionStorage.setItem('orvane.first-run-complete', 'true'); } catch (_) {}\n"
           "try { localStorage.setItem('orvane.first-run-complete', 'true'); } catch (_) {}";
  }
  return "try { sessionStorage.removeItem('orvane.first-run-complete'); } catch (_) {}\n"
         "try { localStorage.removeItem('orvane.first-run-complete'); } catch (_) {}";
}

std::string seedScript(const std::string& sessionId, bool firstRunCompleted) {
  return sessionSeedScript(sessionId) + "\n" + firstRunCompletionSeedScript(firstRunCompleted);
}

std::string dashboardUpdateScript(const std::string& sessionId, bool firstRunCompleted) {
  // Text that is not UTF-8 cannot become a JSON literal; the page then gets an empty string.
  const std::string literal = isValidUTF8(sessionId) ? jsonQuoted(sessionId, true) : "''";
  return seedScript(sessionId, firstRunCompleted) +
         "\nwindow.dispatchEvent(new CustomEvent('orv-operator-session-updated', {\n  detail: { sessionId: " + literal +
         " }\n}));\nwindow.dispatchEvent(new CustomEvent('orv-native-first-run-updated', {\n  detail: { completed: " +
         (firstRunCompleted ? "true" : "false") + " }\n}));";
}

}  // namespace orv::DashboardSeedScripts
