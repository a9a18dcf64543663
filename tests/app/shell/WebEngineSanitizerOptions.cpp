// Sanitizer settings for the web engine tests, compiled into their executable alone.
#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Where the web engine's code lies in memory: the executable segment of its library.
struct CodeRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  bool contains(uintptr_t address) const { return address >= begin && address < end; }
};

int findEngineCode(dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "/libQt6WebEngineCore.so") == nullptr) return 0;
  auto* range = static_cast<CodeRange*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
      range->begin = info->dlpi_addr + segment.p_vaddr;
      range->end = range->begin + segment.p_memsz;
      return 1;
    }
  }
  return 0;
}

const CodeRange& engineCode() {
  static const CodeRange range = [] {
    CodeRange found;
    dl_iterate_phdr(findEngineCode, &found);
    return found;
  }();
  return range;
}

using SizedDelete = void (*)(void*, std::size_t) noexcept;
using Delete = void (*)(void*) noexcept;

// The sanitizer's own operators, which these replace for the executable and every library it loads.
template <class Function>
Function next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

// The plain forms stay the sanitizer's own; they are defined here only because the sized ones are.
void operator delete(void* pointer) noexcept {
  static const Delete unsized = next<Delete>("_ZdlPv");
  unsized(pointer);
}

void operator delete[](void* pointer) noexcept {
  static const Delete unsized = next<Delete>("_ZdaPv");
  unsized(pointer);
}

// The web engine deletes some of its own objects through a base pointer of another size (in its page
// teardown). A sized delete called from the engine's code goes to the unsized one, which does not
// compare sizes; every other sized delete (ours, Qt's, the tests') keeps the sanitizer's size check.
void operator delete(void* pointer, std::size_t size) noexcept {
  static const SizedDelete sized = next<SizedDelete>("_ZdlPvm");
  static const Delete unsized = next<Delete>("_ZdlPv");
  if (engineCode().contains(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))) {
    unsized(pointer);
  } else {
    sized(pointer, size);
  }
}

void operator delete[](void* pointer, std::size_t size) noexcept {
  static const SizedDelete sized = next<SizedDelete>("_ZdaPvm");
  static const Delete unsized = next<Delete>("_ZdaPv");
  if (engineCode().contains(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))) {
    unsized(pointer);
  } else {
    sized(pointer, size);
  }
}

extern "C" {

// Two frames of each allocation are kept: the allocator's and the one that called it. The engine's
// own leaks (listed in the file beside this one by module) are then matched only by the code that
// allocated them, and a leak of ours stays reported even when the engine called our code.
const char* __asan_default_options() { return "malloc_context_size=2"; }

const char* __lsan_default_options() { return "suppressions=" ORV_SOURCE_DIR "/tests/app/shell/web-engine-leaks.supp"; }
}

#endif
