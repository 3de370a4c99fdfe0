# Cross-compiles the patcher for 64-bit Windows with Debian's MinGW-w64 (the
# posix thread model, which std::jthread needs) and runs what it builds under
# Wine. The libraries come from the sysroot scripts/windows-deps builds; its
# path arrives as KELVORA_WINDOWS_SYSROOT (cache or environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVORA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVORA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVORA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVORA_MINGW}-windres)

if(NOT KELVORA_WINDOWS_SYSROOT AND DEFINED ENV{KELVORA_WINDOWS_SYSROOT})
  set(KELVORA_WINDOWS_SYSROOT "$ENV{KELVORA_WINDOWS_SYSROOT}")
endif()
# try_compile projects read this file again and need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVORA_WINDOWS_SYSROOT)

# Libraries, headers and CMake packages only from the sysroot and MinGW's own
# folder, never the Linux ones; programs (pkg-config, the code generators)
# from the build machine.
set(CMAKE_FIND_ROOT_PATH ${KELVORA_WINDOWS_SYSROOT} /usr/${KELVORA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(KELVORA_WINDOWS_SYSROOT)
  set(ENV{PKG_CONFIG_LIBDIR} "${KELVORA_WINDOWS_SYSROOT}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# One executable and nothing beside it: the C++ runtime, winpthread and every
# library are linked in.
# GCC 12's header defines std::type_info::operator== inline for C++23 while
# the static libstdc++ also carries it (GCC bug 110572); both are the same
# comparison, so the linker may keep either.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--allow-multiple-definition")

# Debian installs wine64 in Wine's own folder, not on PATH.
find_program(KELVORA_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CACHE)
if(KELVORA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORA_WINE64})
endif()
