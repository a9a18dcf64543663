#pragma once

namespace orv {

// Starts OpenSSL for the whole process and leaves its process-wide state in place until the process has
// ended, instead of freeing it as the process exits. Threads that are not ours to end (a library's, a
// pool's that is finishing) may still be running then, using that state or freeing their own part of
// it, and nothing may free it under them. The first start decides: before any thread can use OpenSSL,
// and before any library's own start code, as a library may start OpenSSL as it loads. False when
// OpenSSL could not be started; what uses it later then says so.
bool startCryptoLibraryForProcess();

// `startCryptoLibraryForProcess` as an entry of a program's pre-initialization array, which runs before
// the start code of every library it loads:
//   [[gnu::used, gnu::section(".preinit_array")]] static void (*startCrypto)(int, char**, char**) =
//       orv::startCryptoLibraryAsProgramLoads;
void startCryptoLibraryAsProgramLoads(int argc, char** argv, char** environment);

}  // namespace orv
