// Linked into every program of ours that may run threads (as an object, so that nothing references it):
// OpenSSL is started for the whole process before any library's start code runs, and leaves its
// process-wide state in place until the process has ended instead of freeing it as the process exits.
// Threads that are not ours to end (a library's, a pool's that is finishing) may still be running then,
// using that state or freeing their own part of it, and nothing may free it under them. The first start
// decides, and a library may start OpenSSL as it loads (the test servers' library does), so the start
// is an entry of the program's pre-initialization array, which runs before every library's start code.

#include <openssl/crypto.h>

namespace {

// A failure shows later, where OpenSSL is used.
void startCryptoLibrary(int, char**, char**) { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

[[gnu::used, gnu::section(".preinit_array")]] void (*const startCryptoLibraryEntry)(int, char**,
                                                                                    char**) = startCryptoLibrary;

}  // namespace
