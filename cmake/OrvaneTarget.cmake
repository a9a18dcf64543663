# One place for the warnings and hardening every target gets.
function(orv_configure_target target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    -Wmisleading-indentation -Wduplicated-cond -Wlogical-op -Wold-style-cast -Wconversion -Wsign-conversion
    -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  # g++ 12 misreads the copies inside its own inlined std::string sums as overflows and overlaps
  # (fixed in 13).
  target_compile_options(${target} PRIVATE
    "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-restrict>")
  if(ORV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT ORV_SANITIZE)
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
  endif()
  # Text from C strings and bytes must say its encoding, URLs are built on purpose, never cast from text,
  # and nothing Qt 6.4 deprecates is used.
  target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -pie -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
  endif()
  if(ORV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    # The sanitizers' checks hide from g++'s flow analysis what the plain build sees whole: its
    # "may be used uninitialized" guesses are left to the plain build.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A static library of one area: orv_add_library(NAME SOURCES ... [LINK ...])
function(orv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  orv_configure_target(${name})
endfunction()

# A GoogleTest executable of one area, registered with ctest.
function(orv_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LINK} orv_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest_main)
  endif()
  # OpenSSL started as the application starts it.
  target_link_libraries(${name} PRIVATE ORVCryptoLibraryStart)
  orv_configure_target(${name})
  # A test's own code is compiled for debugging, not speed: -Og compiles in less than half the time of
  # -O2, and line tables alone (-g1, enough for every backtrace and sanitizer report) save another
  # third. The code under test keeps the optimisation and debug information it ships with.
  target_compile_options(${name} PRIVATE -Og -g1)
  target_compile_definitions(${name} PRIVATE
    ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORV_BUILD_DIR="${PROJECT_BINARY_DIR}")
  # No limit of its own: ctest's (./dev passes it) stops a test that hangs, with room for the slowest
  # end-to-end tests under the sanitizers on a busy machine.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
