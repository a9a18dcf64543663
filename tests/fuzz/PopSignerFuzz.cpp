// The signer's argument parsing and descriptor: the input's NUL-separated fields are the arguments,
// up to an empty field; what follows is standard input. Any arguments give an exit status, and
// standard output holds either the result or nothing.

#include "tests/fuzz/FuzzInput.h"
#include "tests/support/FakeKeychainKeyStore.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/pop-signer/PopSignerCommandLine.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orv;
  static test::TemporaryFolder folder;
  static test::SoftwareKeyBackend backend;
  static test::FakeKeychainKeyStore keychain;
  const std::string_view input = fuzz::text(data, size);
  const size_t end = input.find(std::string_view("\0\0", 2));
  std::vector<std::string> arguments = fuzz::fields(input.substr(0, end), '\0');
  if (arguments.size() > 16) arguments.resize(16);
  const std::string standardInput = end == std::string_view::npos ? "" : std::string(input.substr(end + 2));

  PopSignerContext context;
  context.keyBackend = &backend;
  context.keychain = &keychain;
  context.keyStorageBaseDir = folder.path() / "PoPSigner";
  std::istringstream in(standardInput);
  std::ostringstream out;
  std::ostringstream err;
  const int status = runPopSigner(arguments, in, out, err, context);
  if (status != 0) fuzz::require(out.str().empty(), "a failed run prints nothing on standard output");
  return 0;
}
