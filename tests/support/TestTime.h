#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace orv::test {

// How many times longer than on an idle machine a test may wait for a real child process (node, a
// software TPM, a service script): ORV_TEST_TIME_SCALE, a number from 1 up; 1 when unset or not such a
// number. Slow or crowded machines raise it; waits on a fake clock never use it.
inline double timeScale() {
  const char* text = std::getenv("ORV_TEST_TIME_SCALE");
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(scale) || scale < 1.0) return 1.0;
  return scale;
}

// `wait`, stretched by the time scale: the one way a test says how long a real process may take.
inline std::chrono::milliseconds realWait(std::chrono::milliseconds wait) {
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(static_cast<double>(wait.count()) * timeScale())));
}

}  // namespace orv::test
