// orv-pop-signer: signs proof-of-possession messages for one caller with a non-extractable key held
// by this computer, for the broker service, which runs it as a child process.
#include "platform/TpmKeyBackend.h"
#include "tools/pop-signer/PopSignerCommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
  // Before any other thread: the TPM provider reads its connection from the environment.
  orv::platform::prepareTpmEnvironment();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orv::PopSignerContext context;
  context.environment = orv::processEnvironment();
  return orv::runPopSigner(arguments, std::cin, std::cout, std::cerr, context);
}
