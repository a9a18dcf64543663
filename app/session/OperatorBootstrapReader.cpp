/*
 * Reads the operator unlock secret from the sealed copy, the plain local file or the legacy
 * keychain, each on a Qt worker thread. Worker reads go through capture, which turns a result or
 * an exception into a copyable SecretOutcome. unpack then rethrows the error or hands the awaiting
 * coroutine a fresh copy of the secret. The sealed read is published in a shared holder, so later
 * callers await the same future instead of starting a second prompt; the holder is cleared when
 * the first caller resumes.
 */
#include "app/session/OperatorBootstrapReader.h"

#include "app/session/OperatorSessionCalls.h"
#include "core/OperatorSessionRules.h"
#include "vault/OperatorBootstrap.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace orv {

namespace {

// What a worker's read produced, copyable so that every waiter of a shared read can take it.
struct SecretOutcome {
  // Shared and const so that several waiters can read one secret. secret and error are never both
  // set, and both null means no secret.
  std::shared_ptr<const SecretBytes> secret;
  std::exception_ptr error;
};

template <typename Read>
SecretOutcome capture(const Read& read) {
  try {
    std::optional<SecretBytes> secret = read();
    if (!secret) return {};
    return {std::make_shared<const SecretBytes>(std::move(*secret)), nullptr};
  } catch (...) {
    return {nullptr, std::current_exception()};
  }
}

// Each waiter gets its own copy, wiped when it goes.
std::optional<SecretBytes> unpack(const SecretOutcome& outcome) {
  if (outcome.error) std::rethrow_exception(outcome.error);
  if (!outcome.secret) return std::nullopt;
  // Copies the bytes into a new SecretBytes, so the shared secret itself is never handed out.
  return SecretBytes(outcome.secret->bytes());
}

SecretOutcome readLocalFile(const std::filesystem::path& stateDirectory) {
  return capture([&] { return OperatorBootstrap::readLocal(stateDirectory); });
}

SecretOutcome openSealedCopy(const std::filesystem::path& stateDirectory, const std::vector<uint8_t>& envelope,
                             const platform::UserPresence* presence, const platform::KeyBackend* keyBackend) {
  return capture(
      [&] { return OperatorBootstrap::openSealedEnvelope(stateDirectory, envelope, *presence, *keyBackend); });
}

SecretOutcome readKeychainItem(const KeychainVault& vault, const std::optional<std::string>& service) {
  return capture([&] { return vault.loadOperatorBootstrapSecret(service); });
}

}  // namespace

// Held through a shared_ptr, so a coroutine that keeps a copy can still publish and clear the
// in-flight read after the reader is destroyed.
struct OperatorBootstrapReader::Shared {
  std::optional<QFuture<SecretOutcome>> sealedRead;
};

OperatorBootstrapReader::OperatorBootstrapReader(std::filesystem::path homeDirectory,
                                                 const platform::UserPresence& presence,
                                                 const platform::KeyBackend& keyBackend)
    : homeDirectory_(std::move(homeDirectory)),
      presence_(&presence),
      keyBackend_(&keyBackend),
      shared_(std::make_shared<Shared>()) {}

std::filesystem::path OperatorBootstrapReader::stateDirectory(const std::string& stateDir) const {
  return OperatorBootstrap::stateDirectory(stateDir, homeDirectory_);
}

// True only between publishing a sealed read and the first caller's resumption.
bool OperatorBootstrapReader::sealedReadInFlight() const { return shared_->sealedRead.has_value(); }

QCoro::Task<std::optional<SecretBytes>> OperatorBootstrapReader::operatorBootstrapSecret(
    OperatorStatus status, std::string stateDir, KeychainVault vault, bool legacyKeychainEnabled) const {
  // operatorSecretSource maps the unlock method to one of three sources; only the legacy case
  // reaches the code after the switch.
  switch (operatorSecretSource(status.unlockMethod)) {
    case OperatorSecretSource::sealedCopy: {
      std::optional<SecretBytes> sealed = co_await readSealedOperatorBootstrap(stateDir);
      co_return sealed;
    }
    case OperatorSecretSource::sealedCopyThenLocalFile: {
      try {
        std::optional<SecretBytes> sealed = co_await readSealedOperatorBootstrap(stateDir);
        // A sealed copy that yields no secret falls through to the plain file too, not only one
        // that fails.
        if (sealed) co_return sealed;
      } catch (...) {
        // The plain file decides: a cancelled prompt or a broken sealed copy must not lock the user out.
      }
      std::optional<SecretBytes> plain = co_await readLocalOperatorBootstrap(stateDir);
      co_return plain;
    }
    case OperatorSecretSource::legacyKeychain: break;
  }
  // The legacy gate is checked before any worker runs, so a disabled legacy mode makes no keychain
  // query.
  if (!legacyKeychainEnabled) throw OperatorSessionCalls::operatorRefusal(OperatorSessionText::legacyDisabled);
  // The vault is moved into the worker call, which holds it while the read runs.
  const QFuture<SecretOutcome> read = QtConcurrent::run(readKeychainItem, std::move(vault), status.keychainService);
  const SecretOutcome outcome = co_await read;
  co_return unpack(outcome);
}

QCoro::Task<std::optional<SecretBytes>> OperatorBootstrapReader::readLocalOperatorBootstrap(
    std::string stateDir) const {
  const QFuture<SecretOutcome> read = QtConcurrent::run(readLocalFile, stateDirectory(stateDir));
  const SecretOutcome outcome = co_await read;
  co_return unpack(outcome);
}

QCoro::Task<std::optional<SecretBytes>> OperatorBootstrapReader::readSealedOperatorBootstrap(
    std::string stateDir) const {
  // Kept alive by this coroutine, so a read may finish after the reader has gone.
  const std::shared_ptr<Shared> shared = shared_;
  // A later caller awaits the published future and unpacks its own copy, without reading the
  // envelope or prompting again.
  if (shared->sealedRead) {
    const QFuture<SecretOutcome> running = *shared->sealedRead;
    const SecretOutcome outcome = co_await running;
    co_return unpack(outcome);
  }

  // Runs on the caller's thread, and nothing suspends between the in-flight test above and the
  // publishing below, so two callers on one thread cannot both start a read.
  const std::filesystem::path directory = stateDirectory(stateDir);
  std::optional<std::vector<uint8_t>> envelope = OperatorBootstrap::readSealedEnvelope(directory, *presence_);
  // No envelope means no sealed copy; nothing is published, so the next call tests again.
  if (!envelope) co_return std::nullopt;

  const QFuture<SecretOutcome> read =
      QtConcurrent::run(openSealedCopy, directory, std::move(*envelope), presence_, keyBackend_);
  // Published before the first suspension, so any caller that arrives while the worker runs finds
  // it.
  shared->sealedRead = read;
  const SecretOutcome outcome = co_await read;
  // Cleared once the read ends; waiters already holding the future still get its outcome, but a
  // later call starts a fresh read and prompt.
  shared->sealedRead.reset();
  co_return unpack(outcome);
}

}  // namespace orv
