/*
 * Reads, decodes and encodes the broker's run lock record. read turns every failure to open, read
 * or decode the file into no value, so a caller can tell a usable lock only from no usable lock.
 */
#include "app/service/ServiceRunLock.h"
#include "support/JSON.h"

#include <fstream>
#include <iterator>

namespace orv {

ServiceRunLock ServiceRunLock::decode(const JSON& value) {
  json::requireObject(value, "the run lock");
  return ServiceRunLock{json::requireString(value, "buildId"), json::requireInt(value, "pid"),
                        json::requireString(value, "startedAt")};
}

JSON ServiceRunLock::encode() const { return JSON{{"buildId", buildId}, {"pid", pid}, {"startedAt", startedAt}}; }

std::optional<ServiceRunLock> ServiceRunLock::read(const std::filesystem::path& stateRoot) {
  std::ifstream file(stateRoot / fileName, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An I/O error part-way through gives nothing, rather than decoding a truncated record.
  if (file.bad()) return std::nullopt;
  try {
    return decodeJSON<ServiceRunLock>(bytes);
  } catch (const JSONDecodingError&) {
    return std::nullopt;
  }
}

}  // namespace orv
