# Cross-building the Windows program with Debian's MinGW-w64 (x86_64).
# The -posix variant is the one whose libstdc++ has std::thread and
# std::this_thread, which the communication thread uses.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTRION_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRION_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRION_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRION_MINGW_PREFIX}-windres)

# Libraries built for this toolchain by tools/install-deps (NLopt) live in
# the user's cache, beside the MinGW root.
if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(KESTRION_MINGW_DEPS $ENV{XDG_CACHE_HOME}/kestrion/mingw-w64)
else()
  set(KESTRION_MINGW_DEPS $ENV{HOME}/.cache/kestrion/mingw-w64)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${KESTRION_MINGW_PREFIX} ${KESTRION_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the C++ runtime and winpthreads are linked in,
# so only the system's DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine.
find_program(KESTRION_WINE NAMES wine wine64)
if(KESTRION_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRION_WINE})
endif()
