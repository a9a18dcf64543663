// Sanitizer settings for the web engine tests, compiled into their executable alone.
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

// Two frames of each allocation are kept: the allocator's and the one that called it. The engine's
// own leaks (listed in the file beside this one by module) are then matched only by the code that
// allocated them, and a leak of ours stays reported even when the engine called our code.
// The web engine deletes some of its own objects through a base pointer of another size (in its
// page teardown); the size check is off in this executable only, and stays on in every other one.
const char* __asan_default_options() { return "malloc_context_size=2:new_delete_type_mismatch=0"; }

const char* __lsan_default_options() {
  return "suppressions=" ORV_SOURCE_DIR "/tests/app/dashboard/web-engine-leaks.supp";
}
}

#endif
