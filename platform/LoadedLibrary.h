#pragma once

#include <dlfcn.h>

#include <string>

namespace orv::platform {

// Binds `function` to the symbol `name` of the library `soname`, which then stays loaded for the life
// of the process: for libraries opened when a path first needs them rather than linked, so the start
// of a program that never takes that path does not load them. Once a bind has failed, `missing` says
// why and later binds do nothing, so a set of calls is there whole or not at all.
template <typename Function>
void bindLoadedSymbol(Function& function, const char* soname, const char* name, std::string& missing) {
  if (!missing.empty()) return;
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  void* symbol = library ? ::dlsym(library, name) : nullptr;
  if (!symbol) {
    const char* error = ::dlerror();
    missing = error ? std::string(error) : std::string(name);
    return;
  }
  function = reinterpret_cast<Function>(symbol);
}

}  // namespace orv::platform
