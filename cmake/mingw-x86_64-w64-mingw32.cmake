# Cross build for Windows (x86_64) with Debian's mingw-w64 compilers of the
# POSIX thread model (the code uses <mutex>). Libraries come from Debian's
# mingw packages; the project's CMakeLists adds the folder that
# tools/windows_deps.sh fills (ZR_WINDOWS_DEPS).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZR_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run their Windows programs under Wine's 64-bit loader, through
# tools/wine64 (Debian's `wine` would take the 32-bit loader once wine32 is
# installed, and that one does not start where the host runs no 32-bit
# programs).
find_program(ZR_WINE64_LOADER wine64 PATHS /usr/lib/wine)
if(ZR_WINE64_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine64)
endif()
