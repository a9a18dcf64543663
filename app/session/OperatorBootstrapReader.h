#pragma once

#include "app/broker/ServiceRecords.h"
#include "app/session/KeychainVault.h"
#include "platform/KeyBackend.h"
#include "platform/UserPresence.h"
#include "support/SecretBytes.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orv {

// Reads the operator unlock secret where the broker's unlock method says it lies, doing the file,
// prompt and keychain work on worker threads and resuming the caller on its own (main) thread.
// One read of the sealed copy is in flight at a time: callers that arrive meanwhile wait for it
// and get the same secret or the same error, so concurrent callers see one prompt. The secret is
// never stored here beyond the read. The model owns one reader; the presence check and the key
// backend must outlive it, and a read in flight may outlive the reader itself.
class OperatorBootstrapReader {
 public:
  OperatorBootstrapReader(std::filesystem::path homeDirectory,
                          const platform::UserPresence& presence = platform::defaultUserPresence(),
                          const platform::KeyBackend& keyBackend = platform::defaultKeyBackend());

  // By `status.unlockMethod`, with `stateDir` as the service status reports it:
  // "secure-enclave": the sealed copy (none when it does not exist), its errors passing through;
  // "local-file": the sealed copy when it yields a secret, any failure of it ignored, else the plain
  //   file, whose errors pass through;
  // any other word: while `legacyKeychainEnabled` (LegacyKeychainPolicy, read at the call), `vault`'s
  //   operator item read with the broker's keychain service; otherwise BrokerClientError 401
  //   "Legacy macOS unlock is disabled. ..." without any keychain query.
  // None means no secret; the caller turns that into the method's refusal.
  QCoro::Task<std::optional<SecretBytes>> operatorBootstrapSecret(OperatorStatus status, std::string stateDir,
                                                                  KeychainVault vault,
                                                                  bool legacyKeychainEnabled) const;

  // The plain unlock file of OperatorBootstrap::readLocal, read on a worker thread.
  QCoro::Task<std::optional<SecretBytes>> readLocalOperatorBootstrap(std::string stateDir) const;

  // The shared read of the sealed copy. The existence test, the availability check and the read of
  // the small envelope happen on the caller's thread before the read is published, with no
  // suspension in between; the prompt and the opening run on a worker thread.
  QCoro::Task<std::optional<SecretBytes>> readSealedOperatorBootstrap(std::string stateDir) const;

  // Whether a sealed read is in flight (its callers share it).
  bool sealedReadInFlight() const;

 private:
  struct Shared;

  std::filesystem::path stateDirectory(const std::string& stateDir) const;

  std::filesystem::path homeDirectory_;
  const platform::UserPresence* presence_;
  const platform::KeyBackend* keyBackend_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace orv
