#One place for the warnings and hardening every target gets.
function(orv_configure_target target) target_compile_options(
    ${target} PRIVATE - Wall - Wextra - Wpedantic - Wshadow - Wnon - virtual - dtor - Woverloaded - virtual -
        Wformat = 2 - Wimplicit - fallthrough - Wmisleading - indentation - Wduplicated - cond - Wlogical - op - Wold -
                  style - cast - Wconversion - Wsign - conversion - Winvalid - pch - fstack - protector - strong -
                  fstack - clash - protection - fcf - protection)
#g++ 12 misreads the copies inside its own inlined std::string sums as overflows and overlaps
#(fixed in 13), the more often as precompiled headers change what it inlines.
    target_compile_options(${target} PRIVATE
                           "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-"
                           "bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-restrict>") if (ORV_WERROR)
        target_compile_options(${target} PRIVATE - Werror) endif() if (
            NOT CMAKE_BUILD_TYPE STREQUAL
            "Debug" AND NOT ORV_SANITIZE) target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE = 2) endif()
#Text from C strings and bytes must say its encoding, URLs are built on purpose, never cast from text,
#and nothing Qt 6.4 deprecates is used.
            target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                                           QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
                                               QT_DISABLE_DEPRECATED_BEFORE = 0x060400) set_target_properties(${
                target} PROPERTIES POSITION_INDEPENDENT_CODE ON) get_target_property(type ${
                target} TYPE) if (type STREQUAL "EXECUTABLE") target_link_options(${target} PRIVATE - pie - Wl, -z,
                                                                                  relro, -z, now - Wl, -z,
                                                                                  noexecstack) endif() if (ORV_SANITIZE)
                target_compile_options(${target} PRIVATE - fsanitize = address,
                                       undefined - fno - omit - frame - pointer - fno - sanitize - recover = undefined)
#The sanitizers ' checks hide from g++' s flow analysis what the plain build sees whole : its
#"may be used uninitialized" guesses are left to the plain build.
                    target_compile_options(${target} PRIVATE - Wno - maybe -
                                           uninitialized) target_link_options(${target} PRIVATE - fsanitize = address,
                                                                              undefined) endif() endfunction()

#A static library of one area : orv_add_library(NAME SOURCES...[LINK...])
                        function(orv_add_library name) cmake_parse_arguments(ARG
                                                                             ""
                                                                             ""
                                                                             "SOURCES;PUBLIC_LINK;PRIVATE_LINK" ${
                                                                                 ARGN}) add_library(${name} STATIC ${
                            ARG_SOURCES}) target_include_directories(${name} PUBLIC
                                                                     "${PROJECT_SOURCE_DIR}") target_link_libraries(${
                            name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK}) orv_configure_target(${
                            name}) orv_precompile_headers(${
                            name}) endfunction()

#A GoogleTest executable of one area, registered with ctest.
                            function(orv_add_test
                                         name) cmake_parse_arguments(ARG
                                                                     "QT"
                                                                     ""
                                                                     "SOURCES;LINK" ${ARGN}) add_executable(${name} ${
                                ARG_SOURCES}) target_include_directories(${
                                name} PRIVATE "${PROJECT_SOURCE_DIR}") if (ARG_QT) target_link_libraries(${
                                name} PRIVATE ${
                                ARG_LINK} orv_qt_test_main) else() target_link_libraries(${name} PRIVATE ${
                                ARG_LINK} GTest::gmock GTest::gtest_main) endif() orv_configure_target(${
                                name}) orv_precompile_headers(${
                                name}) target_compile_definitions(${name} PRIVATE ORV_SOURCE_DIR =
                                                                      "${PROJECT_SOURCE_DIR}" ORV_BUILD_DIR =
                                                                          "${PROJECT_BINARY_DIR}") gtest_discover_tests(${
                                name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120) endfunction()

#Precompiled headers : the heavy headers that rarely change, compiled once per target instead of in
#every source.Every target gets the standard library; of Qt, QCoro and GoogleTest only the modules
#the target links(a header of a module it does not link would not even be found).
                                set(ORV_PCH_STANDARD<algorithm><array><chrono><cstdint>
                                    <exception><filesystem><functional><map>
                                    <memory>
                                    <optional><set><stdexcept><string><string_view><tuple><utility>
                                    <vector>) set(ORV_PCH_Qt6::Core<QByteArray><QObject><QPointer><QString><QTimer>
                                                  <QUrl>) set(ORV_PCH_QCoro6::Core<QCoro / QCoroTask>
                                                              <QCoro / QCoroFuture>)
                                    set(ORV_PCH_Qt6::Concurrent<QtConcurrent / QtConcurrentRun>) set(
                                        ORV_PCH_Qt6::Network<QNetworkAccessManager><QNetworkReply>
                                        <QNetworkRequest>) set(ORV_PCH_Qt6::Gui<QColor><QFont><QImage><QPainter>
                                                               <QPixmap>)
                                        set(ORV_PCH_Qt6::Widgets<QHBoxLayout><QLabel><QLineEdit><QPushButton>
                                            <QVBoxLayout>
                                            <QWidget>) set(ORV_PCH_Qt6::Test<QSignalSpy>
                                                           <QTest>) set(ORV_PCH_GTest::gtest<gtest / gtest.h>)
                                            set(ORV_PCH_GTest::gmock<gmock / gmock.h>)
                                                set(ORV_PCH_MODULES Qt6::Core QCoro6::Core Qt6::Concurrent Qt6::Network
                                                        Qt6::Gui Qt6::Widgets
                                                            Qt6::Test GTest::gtest GTest::gmock)

#The targets `target` links, directly or through what those pass on to their users.A private link
#of a static library($ <LINK_ONLY : ...>) passes on no headers, so it is left out.
                                                    function(orv_link_closure target out) set(seen "") set(queue ${
                                                        target}) while (queue)
                                                        list(POP_FRONT queue item) if (
                                                            item IN_LIST seen OR NOT TARGET
                                                                ${item}) continue() endif() list(APPEND seen ${
                                                            item}) if (item STREQUAL
                                                                           target) get_target_property(links ${
                                                            item} LINK_LIBRARIES) else() get_target_property(links ${
                                                            item} INTERFACE_LINK_LIBRARIES) endif()
                                                            foreach (link IN LISTS links) if (
                                                                link AND NOT link MATCHES "^\\$<") list(APPEND queue ${
                                                                link}) endif() endforeach() endwhile() set(${out} ${
                                                                seen} PARENT_SCOPE) endfunction()

#Gives `target` its precompiled headers once everything it links is known(at the end of the folder
#that defines it).
                                                                function(orv_precompile_headers target) cmake_language(
                                                                    EVAL CODE
                                                                    "cmake_language(DEFER CALL "
                                                                    "orv_precompile_headers_now ${target})")
                                                                    endfunction()

                                                                        function(orv_precompile_headers_now
                                                                                     target) orv_link_closure(${
                                                                            target} links)
                                                                            set(headers ${ORV_PCH_STANDARD}) foreach (
                                                                                module IN LISTS
                                                                                    ORV_PCH_MODULES) if (module IN_LIST
                                                                                                             links)
                                                                                list(APPEND headers ${ORV_PCH_${
                                                                                    module}}) endif() endforeach()
                                                                                    target_precompile_headers(${
                                                                                        target} PRIVATE ${headers})
                                                                                        endfunction()
