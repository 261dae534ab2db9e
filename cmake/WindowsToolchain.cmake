# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, which std::thread needs).
# Libraries are looked for only under mingw-w64's own root and QUORRIN_WINDOWS_PREFIX, where
# scripts/build-windows.sh installs exiv2 and zlib built for Windows; programs (the build's own tools) on the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORRIN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORRIN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORRIN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORRIN_MINGW}-windres)
set(CMAKE_AR ${QUORRIN_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUORRIN_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Passed on to try_compile projects, which see nothing of the cache otherwise.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORRIN_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORRIN_MINGW} ${QUORRIN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the C++ runtime, libgcc and the thread library are linked in, so an .exe runs from any
# folder (and under Wine) without mingw-w64's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
