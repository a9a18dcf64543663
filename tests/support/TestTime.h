#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace orv::test {

// How many times longer than on an idle machine a test may wait for a real child process (node, a
// software TPM, a service script): ORV_TEST_TIME_SCALE, a number from 1 up (1 when unset or not such a
// number), or more while the machine runs more work than it has cores: a child then gets only its
// share of them. Waits on a fake clock never use it.
inline double timeScale() {
  double scale = 1.0;
  if (const char* text = std::getenv("ORV_TEST_TIME_SCALE"); text && *text) {
    char* end = nullptr;
    const double asked = std::strtod(text, &end);
    if (*end == '\0' && std::isfinite(asked) && asked > scale) scale = asked;
  }
  double load = 0;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores > 0 && getloadavg(&load, 1) == 1) scale = std::max(scale, load / cores);
  return scale;
}

// `wait`, stretched by the time scale: the one way a test says how long a real process may take.
inline std::chrono::milliseconds realWait(std::chrono::milliseconds wait) {
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(static_cast<double>(wait.count()) * timeScale())));
}

}  // namespace orv::test
