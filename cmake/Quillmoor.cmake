# Build settings and helpers shared by every folder.

add_compile_options(-Wall -Wextra)
# GCC 12 at -O2 reports false overlaps and bounds in inlined std::string and std::vector code
# (its known -Wrestrict / -Warray-bounds false positives); those two stay off for it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict -Wno-array-bounds)
endif()
# Objects do not depend on where the checkout lies, so a fresh clone hits the compiler cache.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# GCC's "undefined" leaves out float-cast-overflow (a float beyond an integer's range cast to
# it), which clang's fuzz build reports; the test build checks it too. (GCC folds some rounding
# casts, such as int64_t(std::ceil(x)), into instructions that it does not check.)
if(QUILLMOOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# fuzz/run.sh builds everything with clang and libFuzzer's coverage instrumentation.
option(QUILLMOOR_LIBFUZZER "Link fuzz targets with libFuzzer (clang) instead of the replay main" OFF)
# A UBSan report stops the run like a crash, so that libFuzzer saves the input that caused it.
if(QUILLMOOR_LIBFUZZER)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
endif()

# Folder of the shared test corpus (public workbooks and DBF files), beside the checkout.
set(QUILLMOOR_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus" CACHE PATH "Shared test corpus")

# quillmoor_library(NAME SOURCES files... DEPS libs...)
# One static library per folder; NAME is the folder with "/" replaced by "_" (workbook_model).
function(quillmoor_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quillmoor_test(NAME SOURCES files... DEPS libs...)
# One GoogleTest executable per library, its cases discovered by CTest. Tests run with the
# test folder as working directory and find the corpus through QUILLMOOR_CORPUS_DIR; locales
# they make with localedef go to QUILLMOOR_TEST_LOCALE_DIR.
function(quillmoor_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QUILLMOOR_CORPUS_DIR="${QUILLMOOR_CORPUS_DIR}"
        QUILLMOOR_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        QUILLMOOR_TEST_LOCALE_DIR="${CMAKE_BINARY_DIR}/test-locales")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "QUILLMOOR_ANSI_CODEPAGE=1252;LC_ALL=C.UTF-8")
endfunction()
