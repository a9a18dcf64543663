/*
 * Tests the pop-signer command line mostly in-process, calling runPopSigner with string streams, a
 * software key backend, a fake keychain and a temporary folder as key storage, and once as a black
 * box by running the built program. The fixture's run gathers the exit status, both outputs and
 * whatever input was left unread. store reads the same folder and keychain, so a test can
 * recompute the descriptor and check signatures against its public key. keyUses sums the fakes'
 * counters to prove a failing case touched no key. The cases show exit status 64 for argument and
 * input errors, 74 for failed operations and 0 for success or help.
 */
#include "tools/pop-signer/PopSignerCommandLine.h"

#include "support/Base64.h"
#include "tests/support/FakeKeychainKeyStore.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/pop-signer/SignatureVerification.h"
#include "tools/pop-signer/PopSignerKeyStore.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orv {
namespace {

namespace fs = std::filesystem;

// Expected on standard error alone for a usage error, after the "unsupported argument" line for an
// unknown argument, and for help, which exits 0.
const std::string usage = "usage: orv-pop-signer --profile <caller-id> [--describe]\n";

// The captured outcome of one in-process run; exitStatus stays -1 only if runPopSigner was never
// reached.
struct SignerRun {
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
  // What was left unread on standard input.
  std::string unread;
};

class PopSignerCommandLine : public ::testing::Test {
 protected:
  // With no keyBackend the fixture's software backend is used, which reports "secure-enclave"
  // custody; passing the platform's default backend sends keys to the fake keychain instead.
  SignerRun run(const std::vector<std::string>& arguments, const std::string& input = "",
                const platform::KeyBackend* keyBackend = nullptr) {
    PopSignerContext context;
    context.environment = environment;
    context.keyBackend = keyBackend ? keyBackend : &backend;
    context.keychain = &keychain;
    context.keyStorageBaseDir = base();
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    SignerRun result;
    result.exitStatus = runPopSigner(arguments, in, out, err, context);
    result.standardOutput = out.str();
    result.standardError = err.str();
    // Draining the rest of `in` shows how much the program consumed: "message" left whole means
    // input was never read.
    result.unread.assign(std::istreambuf_iterator<char>(in), {});
    return result;
  }

  // The store the program uses, to compare with what it printed.
  PopSignerKeyStore store(const platform::KeyBackend& keys) const {
    // Built over the same base folder and fake keychain that run passes, so descriptor(caller)
    // refers to the key the program used.
    return PopSignerKeyStore(true, std::nullopt, base(), keys, keychain);
  }

  // The fixture never creates this subfolder, so its existence after a run shows the program
  // created key storage.
  fs::path base() const { return folder.path() / "PoPSigner"; }
  // Zero means no key was created, restored, looked up or made in the keychain.
  int keyUses() const { return backend.keysCreated + backend.keysRestored + keychain.lookups + keychain.creations; }

  test::TemporaryFolder folder;
  test::SoftwareKeyBackend backend;
  test::FakeKeychainKeyStore keychain;
  EnvironmentMap environment;
};

// The descriptor as the platform's encoder writes it: compact, in field order, "/" and line breaks escaped.
std::string expectedJSON(const PopSignerDescriptor& descriptor) {
  // Only "/" and line feeds are escaped, e.g. "a/b\nc" becomes a\/b\nc with a literal backslash-n.
  std::string pem;
  for (const char c : descriptor.publicKeyPem) {
    if (c == '/') {
      pem += "\\/";
    } else if (c == '\n') {
      pem += "\\n";
    } else {
      pem += c;
    }
  }
  return "{\"callerId\":\"" + descriptor.callerId + "\",\"publicKeyPem\":\"" + pem + "\",\"custody\":\"" +
         descriptor.custody + "\"}";
}

// The first decisive argument wins: "-h" before "--bogus" exits 0, "--bogus" before "--help" exits
// 64, and a trailing "--profile" with no value is a usage error.
TEST_F(PopSignerCommandLine, ArgumentsAreReadStrictlyFromLeftToRight) {
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
  } cases[] = {
      {{}, 64, usage},
      {{"--describe"}, 64, usage},
      {{"--profile"}, 64, usage},
      {{"--profile", "agent-1", "--describe", "--profile"}, 64, usage},
      {{"--bogus"}, 64, "orv-pop-signer: unsupported argument\n" + usage},
      {{"--bogus", "--help"}, 64, "orv-pop-signer: unsupported argument\n" + usage},
      {{"--profile=agent-1"}, 64, "orv-pop-signer: unsupported argument\n" + usage},
      {{"--Describe", "--profile", "agent-1"}, 64, "orv-pop-signer: unsupported argument\n" + usage},
      {{"-h"}, 0, usage},
      {{"--help"}, 0, usage},
      {{"-h", "--bogus"}, 0, usage},
      {{"--profile", "agent-1", "--help"}, 0, usage},
      {{"--profile", "agent-1", "--describe", "-h"}, 0, usage},
  };
  // Every case must leave standard output empty and the whole input unread.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const SignerRun result = run(c.arguments, "message");
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.unread, "message");
  }
  // Argument errors happen before any key or storage is touched.
  EXPECT_EQ(keyUses(), 0);
  EXPECT_FALSE(fs::exists(base()));
}

TEST_F(PopSignerCommandLine, DescribePrintsTheDescriptorWithoutReadingInput) {
  // true uses the software backend, giving "secure-enclave" custody; false uses the platform
  // default, whose keys go to the fake keychain, giving "keychain".
  for (const bool hardware : {true, false}) {
    SCOPED_TRACE(hardware);
    const platform::KeyBackend& keys =
        hardware ? static_cast<const platform::KeyBackend&>(backend) : platform::defaultKeyBackend();
    // One caller per custody: a handle would take precedence over the keychain.
    const std::string caller = hardware ? "caller.2" : "caller:3";
    const SignerRun result = run({"--profile", caller, "--describe"}, "unread", &keys);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.unread, "unread");
    const PopSignerDescriptor described = store(keys).descriptor(caller);
    EXPECT_EQ(described.custody, hardware ? "secure-enclave" : "keychain");
    EXPECT_EQ(result.standardOutput, expectedJSON(described));
    // The descriptor is printed without a trailing line feed.
    EXPECT_FALSE(result.standardOutput.ends_with("\n"));

    // A later "--profile" replaces an earlier one.
    EXPECT_EQ(run({"--profile", "first", "--describe", "--profile", caller}, "", &keys).standardOutput,
              result.standardOutput);
  }
}

TEST_F(PopSignerCommandLine, SignsStandardInputInURLSafeBase64) {
  // The length is given because of the embedded NUL: 5 + 1 + 2 + 1 + 10 = 19 bytes, where a C
  // string would stop after "proof".
  const std::string message = std::string("proof\0of\npossession", 19);
  for (const bool hardware : {true, false}) {
    SCOPED_TRACE(hardware);
    const platform::KeyBackend& keys =
        hardware ? static_cast<const platform::KeyBackend&>(backend) : platform::defaultKeyBackend();
    const std::string caller = hardware ? "agent-1" : "agent-2";
    const SignerRun result = run({"--profile", caller}, message, &keys);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.unread, "");
    // The alphabet has no "=", "+", "/" or line feed, so npos means unpadded URL-safe Base64 with
    // nothing after it.
    EXPECT_EQ(
        result.standardOutput.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << result.standardOutput;

    // ECDSA signatures differ each time, so the signature is verified, never compared.
    const std::optional<std::vector<uint8_t>> signature = base64Decoded(result.standardOutput, base64URLUnpadded);
    ASSERT_TRUE(signature.has_value());
    const PopSignerDescriptor described = store(keys).descriptor(caller);
    EXPECT_EQ(described.custody, hardware ? "secure-enclave" : "keychain");
    const std::vector<uint8_t> messageBytes(message.begin(), message.end());
    EXPECT_TRUE(test::verifiesSignature(described.publicKeyPem, messageBytes, *signature));
  }
}

TEST_F(PopSignerCommandLine, TheCallerIdAfterProfileIsTakenAsItIs) {
  // "--describe" right after "--profile" is the caller id, and a valid one: it signs.
  const SignerRun result = run({"--profile", "--describe"}, "message");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(test::verifiesSignature(store(backend).descriptor("--describe").publicKeyPem,
                                      std::vector<uint8_t>{'m', 'e', 's', 's', 'a', 'g', 'e'},
                                      *base64Decoded(result.standardOutput, base64URLUnpadded)));
}

// The third case shows that when signing, an empty message is reported before the caller id is
// checked.
TEST_F(PopSignerCommandLine, FailuresPrintOneLineAndNothingOnStandardOutput) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    bool withKeyStore;
    int exitStatus;
    std::string standardError;
  } cases[] = {
      {"invalid id", {"--profile", "a b"}, "message", true, 64, "orv-pop-signer: invalid caller profile\n"},
      {"empty id", {"--profile", "", "--describe"}, "", true, 64, "orv-pop-signer: invalid caller profile\n"},
      {"empty message, invalid id", {"--profile", "a/b"}, "", true, 64, "orv-pop-signer: empty PoP message\n"},
      {"no key store, signing",
       {"--profile", "agent-1"},
       "message",
       false,
       74,
       "orv-pop-signer: could not create a macOS-owned signing key\n"},
      {"no key store, describing",
       {"--profile", "agent-1", "--describe"},
       "",
       false,
       74,
       "orv-pop-signer: could not create a macOS-owned signing key\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PopSignerContext context;
    // Without the fakes the platform's own backend and keychain are used, which here hold no keys,
    // so key creation fails with 74.
    context.keyBackend =
        c.withKeyStore ? static_cast<const platform::KeyBackend*>(&backend) : &platform::defaultKeyBackend();
    context.keychain = c.withKeyStore ? &keychain : &platform::defaultKeychainKeyStore();
    context.keyStorageBaseDir = base();
    std::istringstream in(c.input);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runPopSigner(c.arguments, in, out, err, context), c.exitStatus);
    EXPECT_EQ(err.str(), c.standardError);
    EXPECT_EQ(out.str(), "");
  }
  // The fakes stay untouched: every case that uses them fails before reaching a key.
  EXPECT_EQ(keyUses(), 0);

  // Other PopSignerError cases exit 74 with their message.
  keychain.addKey("com.orvane.pop.keychain.v1.agent-1", /*exportable=*/true);
  SignerRun result = run({"--profile", "agent-1", "--describe"}, "", &platform::defaultKeyBackend());
  EXPECT_EQ(result.exitStatus, 74);
  EXPECT_EQ(result.standardError, "orv-pop-signer: macOS did not enforce non-extractable signing-key custody\n");
  EXPECT_EQ(result.standardOutput, "");

  // A failure of the hardware signing itself is reported without the platform's text.
  backend.signingFailure = "The operation couldn't be completed. (secret detail)";
  result = run({"--profile", "agent-2"}, "message");
  EXPECT_EQ(result.exitStatus, 74);
  EXPECT_EQ(result.standardError, "orv-pop-signer: operation failed\n");
  EXPECT_EQ(result.standardOutput, "");
}

TEST_F(PopSignerCommandLine, StandardInputIsReadOnlyUpToItsLimit) {
  // 1 MiB, that is 1,048,576 bytes.
  constexpr size_t limit = 1024 * 1024;
  // At the limit the message is signed.
  SignerRun result = run({"--profile", "agent-1"}, std::string(limit, 'm'));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");

  // One byte more fails at once, without reading on or touching a key.
  const int usesBefore = keyUses();
  // Of 2,097,152 bytes the program reads limit + 1 = 1,048,577 and stops, leaving 2,097,152 -
  // 1,048,577 = limit - 1 unread, as checked below.
  result = run({"--profile", "agent-1"}, std::string(2 * limit, 'm'));
  EXPECT_EQ(result.exitStatus, 74);
  EXPECT_EQ(result.standardError, "orv-pop-signer: operation failed\n");
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.unread.size(), limit - 1);
  EXPECT_EQ(keyUses(), usesBefore);
}

TEST_F(PopSignerCommandLine, AnUnwritableStandardOutputIsAFailure) {
  PopSignerContext context;
  context.keyBackend = &backend;
  context.keychain = &keychain;
  context.keyStorageBaseDir = base();
  std::istringstream in("message");
  std::ostringstream out;
  // With badbit set every write to `out` fails, so the signature cannot be delivered and the run
  // must report failure.
  out.setstate(std::ios::badbit);
  std::ostringstream err;
  EXPECT_EQ(runPopSigner({"--profile", "agent-1"}, in, out, err, context), 74);
  EXPECT_EQ(err.str(), "orv-pop-signer: operation failed\n");
}

TEST_F(PopSignerCommandLine, TheLaneComesFromTheEnvironment) {
  // The "development" lane adds ".dev" to the keychain label, and only that one key is made.
  environment["ORV_RUNTIME_LANE"] = "development";
  EXPECT_EQ(run({"--profile", "agent-1", "--describe"}, "", &platform::defaultKeyBackend()).exitStatus, 0);
  EXPECT_TRUE(keychain.holdsKey("com.orvane.pop.keychain.v1.dev.agent-1"));
  EXPECT_EQ(keychain.keyCount(), 1u);
}

// The real program, as the broker service runs it.
TEST(PopSignerProgram, UsageAndTheMissingKeyStoreAsABlackBox) {
  // HOME points at a fresh folder, checked empty afterwards to show the program wrote nothing
  // there.
  test::TemporaryFolder home;
  const std::map<std::string, std::optional<std::string>> environment = {
      {"HOME", home.path().string()}, {"XDG_DATA_HOME", std::nullopt}, {"ORV_RUNTIME_LANE", std::nullopt}};
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
  } cases[] = {
      {{}, 64, usage},
      {{"--describe"}, 64, usage},
      {{"--profile", "agent-1", "--profile"}, 64, usage},
      {{"--bogus"}, 64, "orv-pop-signer: unsupported argument\n" + usage},
      {{"-h"}, 0, usage},
      {{"--profile", "agent-1", "--help"}, 0, usage},
      // This platform has neither a hardware key store nor keychain keys.
      {{"--profile", "agent-1", "--describe"}, 74, "orv-pop-signer: could not create a macOS-owned signing key\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // ORV_POP_SIGNER_PATH is the built program, given to the tests when they are built.
    const test::ProgramResult result = test::runProgram(ORV_POP_SIGNER_PATH, c.arguments, environment);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, "");
  }
  EXPECT_TRUE(fs::is_empty(home.path()));

  // Signing reads standard input first: an endless input ends at the limit, an empty one is refused.
  const struct {
    const char* input;
    int exitStatus;
    std::string standardError;
  } inputs[] = {
      {"/dev/zero", 74, "orv-pop-signer: operation failed\n"},
      {"/dev/null", 64, "orv-pop-signer: empty PoP message\n"},
  };
  for (const auto& c : inputs) {
    SCOPED_TRACE(c.input);
    const test::ProgramResult result =
        test::runProgram(ORV_POP_SIGNER_PATH, {"--profile", "agent-1"}, environment, fs::path(c.input));
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, "");
  }
  // The program must sit in the app bundle's Resources/bin folder under the build folder.
  EXPECT_EQ(fs::path(ORV_POP_SIGNER_PATH).parent_path(),
            fs::path(ORV_BUILD_DIR) / "Orvane.app" / "Contents" / "Resources" / "bin");
}

}  // namespace
}  // namespace orv
