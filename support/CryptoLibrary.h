#pragma once

namespace orv {

// Starts OpenSSL for the whole process and leaves its process-wide state in place until the process has
// ended, instead of freeing it as the process exits. Threads that are not ours to end (a library's, a
// pool's that is finishing) may still be running then, using that state or freeing their own part of
// it, and nothing may free it under them. At the start of main, before any thread can use OpenSSL: the
// first start decides. False when OpenSSL could not be started; what uses it later then says so.
bool startCryptoLibraryForProcess();

}  // namespace orv
