// Sanitizer settings for the web engine tests, compiled into their executable alone.
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

// The web engine deletes some of its own objects through a base pointer of another size (in its
// page teardown); the check is off in this executable only, and stays on in every other one.
const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// The engine's own leaks, listed in the file beside this one.
const char* __lsan_default_options() { return "suppressions=" ORV_SOURCE_DIR "/tests/app/shell/web-engine-leaks.supp"; }
}

#endif
