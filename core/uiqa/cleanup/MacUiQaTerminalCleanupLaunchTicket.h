#pragma once

#include "core/uiqa/records/MacUiQaRecordForm.h"
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace orv::uiqa {

// What the authorizer holds for one launch of the application under test: which launch it is, the
// permit, run and authorization it belongs to, the testing user and graphical session it runs in, and
// six assertions about how the process is spawned. A ticket comes from the cleanup contract's
// `makeLaunchTicket` (which sets the six flags) or from its JSON form (which takes any values; the record
// checks judge them); after that every field can be set.
class MacUiQaTerminalCleanupLaunchTicket {
 public:
  std::string schema;
  std::string launchTicketId;
  std::string authorizationBindingSha256;
  std::string expectedRecordId;
  std::string permitId;
  std::string testCase;
  std::string runSessionId;
  int64_t runGeneration{};
  int64_t launchOrdinal{};
  std::string launchReservationId;
  int64_t testingUid{};
  int64_t testingGid{};
  int64_t aquaSessionId{};
  Instant createdAt{};
  bool peerExitMonitorActive{};
  bool spawnedSuspended{};
  bool noPendingLaunchServicesRequest{};
  bool fixedDaemonOwnedSpawn{};
  bool daemonOwned{};
  bool noLaunchOrUiAuthority{};

  static constexpr auto fields() {
    using R = MacUiQaTerminalCleanupLaunchTicket;
    return std::tuple{field("schema", &R::schema),
                      field("launchTicketId", &R::launchTicketId),
                      field("authorizationBindingSha256", &R::authorizationBindingSha256),
                      field("expectedRecordId", &R::expectedRecordId),
                      field("permitId", &R::permitId),
                      field("testCase", &R::testCase),
                      field("runSessionId", &R::runSessionId),
                      field("runGeneration", &R::runGeneration),
                      field("launchOrdinal", &R::launchOrdinal),
                      field("launchReservationId", &R::launchReservationId),
                      field("testingUid", &R::testingUid),
                      field("testingGid", &R::testingGid),
                      field("aquaSessionId", &R::aquaSessionId),
                      field("createdAt", &R::createdAt),
                      field("peerExitMonitorActive", &R::peerExitMonitorActive),
                      field("spawnedSuspended", &R::spawnedSuspended),
                      field("noPendingLaunchServicesRequest", &R::noPendingLaunchServicesRequest),
                      field("fixedDaemonOwnedSpawn", &R::fixedDaemonOwnedSpawn),
                      field("daemonOwned", &R::daemonOwned),
                      field("noLaunchOrUiAuthority", &R::noLaunchOrUiAuthority)};
  }
  friend bool operator==(const MacUiQaTerminalCleanupLaunchTicket& a, const MacUiQaTerminalCleanupLaunchTicket& b) {
    return recordsEqual(a, b);
  }

 private:
  // Only the contract and the JSON reader make one, both from a blank.
  MacUiQaTerminalCleanupLaunchTicket() = default;
  friend struct MacUiQaRecordAccess;
};

// What `makeLaunchTicket` gives: the ticket, or why there is none. No JSON form.
struct MacUiQaTerminalCleanupTicketCreation {
  std::optional<MacUiQaTerminalCleanupLaunchTicket> ticket;
  ReasonList reasons;

  friend bool operator==(const MacUiQaTerminalCleanupTicketCreation& a, const MacUiQaTerminalCleanupTicketCreation& b) {
    return a.ticket == b.ticket && a.reasons == b.reasons;
  }
};

}  // namespace orv::uiqa
