# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads variant, which std::thread needs):
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTOLVEXA_WITH_GUI=OFF
# (scripts/build-windows does it all, the monitor and Qt included).
# Executables are linked statically, so the tool and the simulator run
# without any MinGW DLL beside them (under Wine as well as on Windows); the
# monitor loads Qt's DLLs, which load the MinGW runtime DLLs deployed with
# them.
#
# Libraries built for the target (GoogleTest, nlohmann-json's headers) are
# looked up under /usr/x86_64-w64-mingw32 and under the prefixes given in
# TOLVEXA_TARGET_PREFIX (a list); the host's own /usr is never searched.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tolvexa_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tolvexa_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tolvexa_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_tolvexa_triple}-windres)
set(CMAKE_STRIP ${_tolvexa_triple}-strip)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Pass the target prefixes on to try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVEXA_TARGET_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${_tolvexa_triple} ${TOLVEXA_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests registered with ctest run through Wine when built on a non-Windows
# host.
if(NOT CMAKE_HOST_WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TOLVEXA_WINE NAMES wine64 wine)
  if(TOLVEXA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVEXA_WINE})
  endif()
endif()
