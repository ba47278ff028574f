# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix). The posix flavour of
# the compiler is the one whose standard library has threads, which GoogleTest wants.
#   cmake -S . -B build/mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DKALVISTO_BUILD_UI=OFF -DKALVISTO_GTEST_SOURCE=/usr/src/googletest/googletest
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KALVISTO_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${KALVISTO_MINGW_TRIPLET}-gcc-posix ${KALVISTO_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KALVISTO_MINGW_TRIPLET}-g++-posix ${KALVISTO_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KALVISTO_MINGW_TRIPLET}-windres)

# Libraries built for Windows elsewhere (the Qt and the libraries of scripts/windows-package.sh) are searched
# as further roots: -DKALVISTO_WINDOWS_PREFIXES="<qt>;<libraries>".
set(CMAKE_FIND_ROOT_PATH /usr/${KALVISTO_MINGW_TRIPLET} ${KALVISTO_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KALVISTO_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtime (libstdc++, libgcc, winpthread) inside them, so that they run under Wine or
# on a bare Windows without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The test programs are asked for their cases when ctest runs, not when they are linked: the build needs no
# Wine, and the cases are listed once Wine's server is up, well within the discovery's five seconds.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Tests run through Wine when no emulator is given, so that ctest and test discovery work from the build tree.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(KALVISTO_WINE_PROGRAM NAMES wine wine64)
    if(KALVISTO_WINE_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
    endif()
endif()
