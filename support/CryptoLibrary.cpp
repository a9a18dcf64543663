/*
 * Starts OpenSSL with OPENSSL_INIT_NO_ATEXIT; the loader-array form discards the result.
 */
#include "support/CryptoLibrary.h"

#include <openssl/crypto.h>

namespace orv {

bool startCryptoLibraryForProcess() { return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1; }

void startCryptoLibraryAsProgramLoads(int, char**, char**) { startCryptoLibraryForProcess(); }

}  // namespace orv
