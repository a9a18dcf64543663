// Sanitizer settings for the web engine tests, compiled into their executable alone.
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" {

// Two frames of each allocation are kept: the allocator's and the one that called it. The engine's
// own leaks (listed in the file beside this one by module) are then matched only by the code that
// allocated them, and a leak of ours stays reported even when the engine called our code.
const char* __asan_default_options() { return "malloc_context_size=2"; }

const char* __lsan_default_options() { return "suppressions=" ORV_SOURCE_DIR "/tests/app/shell/web-engine-leaks.supp"; }
}

namespace {

struct CodeRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool contains(const void* address) const {
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return value >= begin && value < end;
  }
};

// Where the web engine's machine code lies, found once.
const CodeRange& engineCode() {
  static const CodeRange range = [] {
    CodeRange found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
          if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libQt6WebEngineCore.so") == nullptr) return 0;
          auto* code = static_cast<CodeRange*>(data);
          for (int index = 0; index < info->dlpi_phnum; ++index) {
            const ElfW(Phdr)& header = info->dlpi_phdr[index];
            if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
            code->begin = info->dlpi_addr + header.p_vaddr;
            code->end = code->begin + header.p_memsz;
          }
          return 1;
        },
        &found);
    return found;
  }();
  return range;
}

using SizedDelete = void (*)(void*, std::size_t) noexcept;

// The sanitizer's own sized deletes, which check the size against the allocation's.
SizedDelete sanitizerDelete(const char* symbol) { return reinterpret_cast<SizedDelete>(dlsym(RTLD_NEXT, symbol)); }

const SizedDelete checkedDelete = sanitizerDelete("_ZdlPvm");
const SizedDelete checkedArrayDelete = sanitizerDelete("_ZdaPvm");
// Found before main, while one thread runs, so no delete on another thread waits for the search.
[[maybe_unused]] const CodeRange& engineCodeFound = engineCode();

}  // namespace

// The web engine deletes some of its objects through a pointer to a base of another size (in its
// page teardown), which the sanitizer's sized delete reports. Only deletes called from the engine's
// code skip the size check; every delete of ours keeps it.
void operator delete(void* pointer, std::size_t size) noexcept {
  if (engineCode().contains(__builtin_return_address(0)) || checkedDelete == nullptr) return ::operator delete(pointer);
  checkedDelete(pointer, size);
}

void operator delete[](void* pointer, std::size_t size) noexcept {
  if (engineCode().contains(__builtin_return_address(0)) || checkedArrayDelete == nullptr) {
    return ::operator delete[](pointer);
  }
  checkedArrayDelete(pointer, size);
}

#endif
