# Options every target of the project links PRIVATE.
add_library(velmaro_build_options INTERFACE)
target_include_directories(velmaro_build_options INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(velmaro_build_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
if(MSVC)
    target_compile_options(velmaro_build_options INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
    if(VELMARO_WERROR)
        target_compile_options(velmaro_build_options INTERFACE /WX)
    endif()
else()
    target_compile_options(velmaro_build_options INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
    if(VELMARO_WERROR)
        target_compile_options(velmaro_build_options INTERFACE -Werror)
    endif()
endif()
if(VELMARO_SANITIZE)
    target_compile_options(velmaro_build_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(velmaro_build_options INTERFACE -fsanitize=address,undefined)
endif()

# velmaro_add_gtest(<name> SOURCES ... LIBS ...): a GoogleTest program registered with ctest.
function(velmaro_add_gtest name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${name} PRIVATE velmaro_build_options ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(NOT ARG_QT)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        VELMARO_TEST_DATA_DIR="${VELMARO_DATA_DIR}"
        VELMARO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELMARO_PROGRAM_DIR="${VELMARO_PROGRAM_DIR}")
    # The tools' session caches go to the build folder, not the user's.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "VELMARO_CACHE_DIR=set:${CMAKE_BINARY_DIR}/test-cache")
endfunction()

# velmaro_add_qt_test(<name> SOURCES ... LIBS ...): a QtTest program (widgets, offscreen).
function(velmaro_add_qt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${name} PRIVATE velmaro_build_options ${ARG_LIBS} Qt6::Test)
    target_compile_definitions(${name} PRIVATE
        VELMARO_TEST_DATA_DIR="${VELMARO_DATA_DIR}"
        VELMARO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELMARO_PROGRAM_DIR="${VELMARO_PROGRAM_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "VELMARO_CACHE_DIR=set:${CMAKE_BINARY_DIR}/test-cache")
endfunction()
