#pragma once

namespace orv {

// Starts loading the system's font configuration (its rules and font caches, some ten milliseconds)
// on a thread of its own, so the first window's first text does not wait for it: the toolkit's font
// database then finds it loaded. Safe beside the toolkit's own loading, which simply waits less.
void startLoadingFontConfiguration();

}  // namespace orv
