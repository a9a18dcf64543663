# cmake -DSERVICE_DIR=<packaged service> -P StandInBuildInfo.cmake
# The application replaces an installed service only when orv-build.json, package.json or the
# service script differ, so the packaged orv-build.json carries a digest of every file of the
# service: a change anywhere in its sources reaches the installed copy.
file(GLOB_RECURSE files RELATIVE "${SERVICE_DIR}" "${SERVICE_DIR}/*")
list(REMOVE_ITEM files "orv-build.json")
list(SORT files)
set(listing "")
foreach(file IN LISTS files)
  file(SHA256 "${SERVICE_DIR}/${file}" digest)
  string(APPEND listing "${digest}  ${file}\n")
endforeach()
string(SHA256 digest "${listing}")
string(SUBSTRING "${digest}" 0 12 digest)
file(READ "${SERVICE_DIR}/orv-build.json" build_info)
string(JSON build_id GET "${build_info}" buildId)
string(JSON build_info SET "${build_info}" buildId "\"${build_id}+${digest}\"")
file(WRITE "${SERVICE_DIR}/orv-build.json" "${build_info}\n")
