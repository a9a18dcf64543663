/*
 * Maps connector ids to the symbols and names shown for them. The symbol table is a fixed list of
 * id and symbol pairs, searched in order for an exact match; several ids share one symbol. The
 * proof-backed check is a membership test on the constant array. displayName prefers the
 * catalogue's entry and otherwise builds a name from the id itself.
 */
#include "app/screens/common/ConnectorVisuals.h"

#include "support/Text.h"

#include <algorithm>
#include <utility>

namespace orv::ConnectorVisuals {

namespace {

// No id appears twice, so the first match is the only match.
constexpr std::pair<std::string_view, std::string_view> kIcons[] = {
    {"github", "chevron.left.forwardslash.chevron.right"},
    {"github-copilot", "sparkles.rectangle.stack.fill"},
    {"gmail", "envelope.fill"},
    {"google-drive", "externaldrive.fill"},
    {"google-calendar", "calendar"},
    {"google-sheets", "tablecells.fill"},
    {"google-slides", "rectangle.on.rectangle.fill"},
    {"twitter", "bubble.left.and.bubble.right.fill"},
    {"twitter-x", "bubble.left.and.bubble.right.fill"},
    {"x", "bubble.left.and.bubble.right.fill"},
    {"slack", "number"},
    {"discord", "person.2.wave.2.fill"},
    {"sentry", "exclamationmark.triangle.fill"},
    {"notion", "doc.text.fill"},
    {"firecrawl", "flame.fill"},
    {"simple-analytics", "chart.bar.xaxis"},
    {"obsidian", "folder.fill.badge.gearshape"},
    {"onepassword", "lock.square.stack.fill"},
    {"1password", "lock.square.stack.fill"},
    {"context7", "books.vertical.fill"},
    {"cloudflare", "cloud.fill"},
    {"calendly", "calendar.badge.clock"},
    {"claude", "sparkles"},
    {"openai", "brain.head.profile"},
    {"openrouter", "point.3.connected.trianglepath.dotted"},
    {"xai", "xmark.seal.fill"},
    {"gemini", "diamond.fill"},
    {"omi", "waveform.and.mic"},
    {"jira", "checklist"},
    {"linear", "line.3.horizontal.decrease.circle.fill"},
    {"hubspot", "person.2.wave.2.fill"},
    {"telegram", "paperplane.fill"},
    {"vercel", "triangle.fill"},
    {"render", "server.rack"},
    {"posthog", "chart.xyaxis.line"},
};

}  // namespace

std::string_view fallbackIcon(std::string_view connectorId) {
  // Compares the pair's first member, the id, against connectorId.
  const auto* found = std::ranges::find(kIcons, connectorId, &std::pair<std::string_view, std::string_view>::first);
  return found == std::end(kIcons) ? genericIcon : found->second;
}

bool isProofBacked(std::string_view connectorId) {
  return std::ranges::find(proofBackedConnectorIDs, connectorId) != proofBackedConnectorIDs.end();
}

std::string displayName(const std::vector<ConnectorSummary>& connectors, std::string_view connectorId) {
  // Takes the first catalogue entry whose id matches exactly.
  const auto known = std::find_if(connectors.begin(), connectors.end(),
                                  [&](const ConnectorSummary& connector) { return connector.id == connectorId; });
  if (known != connectors.end()) return known->displayName;
  std::string name;
  size_t start = 0;
  // The loop runs while start <= size, so the piece after the last dash is handled too. When no
  // dash is left, find's npos is clamped to the id's size. Empty pieces from leading, trailing or
  // doubled dashes fail end > start and are skipped. For example, "my--new-app" becomes "My New
  // App", and an empty id gives an empty name.
  while (start <= connectorId.size()) {
    const size_t end = std::min(connectorId.find('-', start), connectorId.size());
    if (end > start) {
      if (!name.empty()) name += ' ';
      name += firstUppercased(connectorId.substr(start, end - start));
    }
    // After the last piece, end equals the size, so start passes it and the loop ends.
    start = end + 1;
  }
  return name;
}

}  // namespace orv::ConnectorVisuals
