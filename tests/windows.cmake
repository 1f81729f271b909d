# The tests of the Windows build, run under Wine by `make windows-test`:
# one ctest entry per test program (each Wine start costs a second or so).
# Sources that stand on the POSIX host (its headers, the layer's drive map,
# or host programs such as python3, openssl and gzip, which Windows programs
# cannot start under Wine) are left out; the list below says which and why.

# C: is the real drive (the Wine prefix's own when run by `make
# windows-test`); the end-to-end tests work in C:\w.
zr_croot_source(test_root "/" 1)
zr_program_resources(testbuild_resources VERSION "${ZR_PROGRAM_VERSION}")
add_executable(zrcomp_testbuild ${CMAKE_SOURCE_DIR}/compiler/main.cpp ${test_root}
               ${testbuild_resources})
target_link_libraries(zrcomp_testbuild PRIVATE zrcompiler)

set(ZR_TEST_KEYS_DIR "${CMAKE_BINARY_DIR}/test-keys")
find_program(PYTHON3 python3)
find_program(OPENSSL openssl)
if(PYTHON3 AND OPENSSL)
  # Made on the host, read by the Windows tests through Z:.
  add_test(NAME rsa_test_keys
    COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/make_test_keys.py
            --out ${ZR_TEST_KEYS_DIR} --openssl ${OPENSSL})
  set_tests_properties(rsa_test_keys PROPERTIES FIXTURES_SETUP rsa_test_keys TIMEOUT 300)
endif()

add_library(zrhooks_recording OBJECT runtime/recording_hooks.cpp
            ${CMAKE_SOURCE_DIR}/compiler/hooks_shared.cpp)

# Wine without its 32-bit loader (Debian's wine32) starts no 32-bit program
# and yet exits 0: every test would pass unrun. The probe must print the
# build's word size before any test runs, and an output holding Wine's hint
# fails.
add_executable(zrwineprobe support/windows/wine_probe.cpp)
math(EXPR word_bits "${CMAKE_SIZEOF_VOID_P} * 8")
add_test(NAME wine_probe COMMAND zrwineprobe)
set_tests_properties(wine_probe PROPERTIES FIXTURES_SETUP wine_probe LABELS windows
                     PASS_REGULAR_EXPRESSION "ran as a ${word_bits}-bit program")

# Left out on Windows, by reason.
set(left_out_sources
  # the POSIX layer's own pieces: path translation, the drive map and its
  # setter, the fixture's POSIX part
  platform/paths_test.cpp platform/platform_fixture_host.cpp
  # the critical section's host mutex, which the real section does not have
  platform/sync_posix_test.cpp
  # the host clocks (clock_gettime, localtime_r, tm_gmtoff) as the reference
  platform/time_posix_test.cpp
  # (POSIX modes, links, times, the TZ variable, descriptors, fork and
  # seccomp in the test itself: the platform/*_posix_test.cpp sources, left
  # out by the header check below)
  # the file tests' version query of C:'s own folder
  files/version_test.cpp
  # the file queries name C:\data throughout, C: being their scratch folder,
  # and set the TZ variable, times through utimensat and modes through chmod
  # (the reopen cases run in files/reopen_test.cpp, the path, sniffing and
  # folder-making ones in files/fspath_test.cpp)
  files/fsquery_test.cpp
  # the file tests' drive map (C: as their scratch folder)
  files/drive_host.cpp
  # host programs (gzip, python3, openssl, objdump) and POSIX file modes
  e2e/run_compiler.cpp crypto/live_test.cpp
  # a run killed by a signal, folders past the host's path limit by chdir,
  # runs started together by fork, POSIX modes and owners, folder names
  # holding a backslash, address-space limits
  e2e/hostile_posix_test.cpp
  # the stand-in tools started by fork and execv with descriptors redirected
  # (the modular build's end-to-end tests run them on Windows)
  e2e_modular/standin_test.cpp)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Their reference arithmetic is unsigned __int128, which a 32-bit GCC does
  # not have; the 64-bit builds run them.
  list(APPEND left_out_sources runtime/clock_test.cpp crypto/rsa_chunks_test.cpp)
endif()

function(zr_windows_test folder)
  string(REPLACE "/" "_" name "${folder}")
  file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/*.cpp)
  list(REMOVE_ITEM sources runtime/recording_hooks.cpp ${left_out_sources})
  # The tests that stand on the POSIX host itself (fnmatch, setenv with
  # printenv, mmap, alarm, the drive map) are kept apart in *_posix_test.cpp.
  list(FILTER sources EXCLUDE REGEX "_posix_test\\.cpp$")
  foreach(source IN LISTS sources)
    # A source that includes a POSIX header, or uses the drive map's test
    # setter (C: mapped to a scratch folder, which has no counterpart over
    # the real drives), is no silent hole: it is named above with its reason
    # or kept in a *_posix_test.cpp.
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${source} posix
         REGEX "^#include <(unistd|fcntl|dirent|spawn|ftw|pwd|dlfcn|signal|sys/[a-z]+)\\.h>|PlatformSetDriveRoot")
    if(posix)
      message(FATAL_ERROR "tests/${source} stands on the POSIX host (${posix}): split that part "
                          "into a *_posix_test.cpp or name the source in tests/windows.cmake with "
                          "its reason")
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_executable(test_${name} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/windows/scratch.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/support/windows/run_program.cpp ${unit_root})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  zr_test_program(test_${name})
  target_compile_definitions(test_${name} PRIVATE
    ZR_TEST_FIXTURES="${host}${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    ZR_TEST_SCRATCH="${host}${CMAKE_CURRENT_BINARY_DIR}/scratch_${name}"
    ZR_TEST_C_ROOT="C:"
    ZR_TEST_KEYS="${host}${ZR_TEST_KEYS_DIR}"
    ZR_TEST_BINARY="${host}$<TARGET_FILE:zrcomp_testbuild>"
    ZR_ZRCDUMP="${host}$<TARGET_FILE:zrcdump>"
    ZR_SOURCE_DIR="${host}${CMAKE_SOURCE_DIR}"
    ZR_TEST_GZIP=""
    ZR_TEST_SHA256="")
  add_dependencies(test_${name} zrcdump)
  add_test(NAME windows_${name} COMMAND test_${name})
  set_tests_properties(windows_${name} PROPERTIES LABELS windows TIMEOUT 1200
                       FIXTURES_REQUIRED wine_probe FAIL_REGULAR_EXPRESSION "wine32 is missing")
endfunction()

# The platform tests over the real calls, working in the scratch folder's
# "w" (the fixture's Windows part). C: is the machine's own there: a test
# that needs C: to be its scratch folder skips, saying why.
zr_windows_test(platform zrplatform)
target_sources(test_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/platform_fixture_host.cpp)
# The counter's frequency is the system's (0: as QueryPerformanceFrequency says).
target_compile_definitions(test_platform PRIVATE ZR_TEST_REAL_DRIVES=1 ZR_TEST_COUNTER_FREQUENCY=0)
# So it is for the runtime and compiler tests: one that needs C: mapped to a
# folder of its own skips (the modular build's folder) or stands in a
# *_posix_test.cpp source.
zr_windows_test(runtime zrruntime zrfiles zrhooks_recording)
target_compile_definitions(test_runtime PRIVATE ZR_TEST_REAL_DRIVES=1)
zr_windows_test(files zrfiles zrhooks_recording)
# The file tests over the real drives: their files in the scratch folder,
# named by its own path (files/windows/drive_host.cpp); no python3.
target_sources(test_files PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/files/windows/drive_host.cpp)
target_compile_definitions(test_files PRIVATE ZR_TEST_REAL_DRIVES=1 ZR_TEST_PYTHON3="")
zr_windows_test(compiler zrcompiler)
target_compile_definitions(test_compiler PRIVATE ZR_TEST_REAL_DRIVES=1)
zr_windows_test(crypto zrcrypto zrfiles zrhooks_recording)
target_sources(test_crypto PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/files/windows/drive_host.cpp)
target_compile_definitions(test_crypto PRIVATE ZR_TEST_REAL_DRIVES=1)
zr_windows_test(crypto/rsa zrrsa)
zr_windows_test(e2e zrcompiler)
if(TARGET test_e2e)
  # The device names, which are files on other hosts.
  target_sources(test_e2e PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/run_compiler.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/device_names_test.cpp)
  add_dependencies(test_e2e zrcomp_testbuild)
  target_compile_definitions(test_e2e PRIVATE ZR_TEST_REAL_DRIVES=1)
  set_tests_properties(windows_e2e PROPERTIES RESOURCE_LOCK test_build_c_root)
endif()
# The modular build writes into the one build folder C:\Morvenlith\Release,
# so its end-to-end tests share the lock of the C: drive's work folder.
zr_windows_test(e2e_modular zrcompiler)
if(TARGET test_e2e_modular)
  target_sources(test_e2e_modular PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/harness.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows/run_compiler.cpp)
  target_include_directories(test_e2e_modular PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
  zr_player_folder_user(test_e2e_modular)
  add_dependencies(test_e2e_modular zrcomp_testbuild)
  set_tests_properties(windows_e2e_modular PROPERTIES RESOURCE_LOCK test_build_c_root)
endif()
foreach(t crypto crypto_rsa files)
  if(TEST windows_${t} AND TEST rsa_test_keys)
    set_property(TEST windows_${t} APPEND PROPERTY FIXTURES_REQUIRED rsa_test_keys)
  endif()
endforeach()
if(TARGET test_crypto)
  target_compile_definitions(test_crypto PRIVATE ZR_BUILTIN_KEY_TEXT="${host}${ZR_BUILTIN_PUBLIC_KEY}"
                             ZR_CMAKE_COMMAND="" ZR_KEY_CHECK_TOOL="")
endif()

