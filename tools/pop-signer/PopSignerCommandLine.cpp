#include "tools/pop-signer/PopSignerCommandLine.h"

#include "support/Base64.h"
#include "tools/pop-signer/PopSignerKeyStore.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>

namespace orv {

namespace {

constexpr int exitOK = 0;
constexpr int exitUsage = 64;         // EX_USAGE: also an invalid caller id or an empty message
constexpr int exitOtherFailure = 74;  // EX_IOERR

constexpr const char* usageLine = "usage: orv-pop-signer --profile <caller-id> [--describe]";
constexpr const char* toolPrefix = "orv-pop-signer: ";

void emitError(std::ostream& error, const std::string& message) {
  error << message << '\n';
  error.flush();
}

// A failure of the standard streams themselves, or a message past the limit; reported like any
// failure without a message of its own.
struct StreamFailure {};

// Far above any challenge the broker asks to sign; an endless input stops here.
constexpr size_t maximumMessageBytes = 1024 * 1024;

// Standard input to its end, or a StreamFailure as soon as it holds more than the limit.
std::vector<uint8_t> readMessage(std::istream& input) {
  std::vector<uint8_t> bytes;
  char buffer[64 * 1024];
  while (input) {
    // One byte past the limit is enough to know the message is too long.
    const size_t wanted = std::min(sizeof buffer, maximumMessageBytes + 1 - bytes.size());
    input.read(buffer, static_cast<std::streamsize>(wanted));
    const auto count = static_cast<size_t>(input.gcount());
    const auto* arrived = reinterpret_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), arrived, arrived + count);
    if (bytes.size() > maximumMessageBytes) throw StreamFailure{};
  }
  if (input.bad()) throw StreamFailure{};
  return bytes;
}

void writeResult(std::ostream& output, const std::string& result) {
  output.write(result.data(), static_cast<std::streamsize>(result.size()));
  output.flush();
  if (!output) throw StreamFailure{};
}

int exitStatus(PopSignerError::Kind kind) {
  switch (kind) {
    case PopSignerError::Kind::invalidProfile:
    case PopSignerError::Kind::emptyMessage: return exitUsage;
    default: return exitOtherFailure;
  }
}

}  // namespace

int runPopSigner(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                 std::ostream& error, const PopSignerContext& context) {
  std::optional<std::string> profile;
  bool describe = false;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "--profile") {
      if (index + 1 == arguments.size()) {
        emitError(error, usageLine);
        return exitUsage;
      }
      profile = arguments[++index];
    } else if (argument == "--describe") {
      describe = true;
    } else if (argument == "-h" || argument == "--help") {
      emitError(error, usageLine);
      return exitOK;
    } else {
      // The argument is not repeated: it could be anything, a secret pasted in the wrong place too.
      emitError(error, std::string(toolPrefix) + "unsupported argument");
      emitError(error, usageLine);
      return exitUsage;
    }
  }
  if (!profile) {
    emitError(error, usageLine);
    return exitUsage;
  }

  try {
    const PopSignerKeyStore store(true, PopSignerKeyStore::runtimeLane(context.environment), context.keyStorageBaseDir,
                                  *context.keyBackend, *context.keychain);
    if (describe) {
      writeResult(output, store.descriptor(*profile).json());
    } else {
      const std::vector<uint8_t> message = readMessage(input);
      if (message.empty()) throw PopSignerError(PopSignerError::Kind::emptyMessage);
      writeResult(output, base64Encoded(store.sign(message, *profile), base64URLUnpadded));
    }
    return exitOK;
  } catch (const PopSignerError& failure) {
    emitError(error, toolPrefix + std::string(failure.what()));
    return exitStatus(failure.kind());
  } catch (...) {
    // The platform's own text could say more than this program means to.
    emitError(error, std::string(toolPrefix) + "operation failed");
    return exitOtherFailure;
  }
}

}  // namespace orv
