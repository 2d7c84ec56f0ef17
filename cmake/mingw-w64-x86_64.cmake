# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix,
# mingw-w64-x86-64-dev): the POSIX-thread variant of the compilers, whose C++ library has
# std::thread and std::mutex. Programs without Qt are linked statically, so that the .exe runs
# alone; those with Qt share Qt's C++ runtime DLLs (see the project's CMakeLists.txt). Programs
# run through Wine where the build runs them (tests).
#
# QUORVEL_WINDOWS_PREFIXES names the folders of the libraries built for Windows by
# scripts/windows-libraries.sh (Qt, muparser), each installed as by `cmake --install`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_PREFIX}-windres)

# Libraries and headers of the target system only; programs of the build system.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_PREFIX} ${QUORVEL_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVEL_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A Qt for Windows runs Debian's own moc, rcc and uic, of the same version.
if(QUORVEL_WINDOWS_PREFIXES)
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# Debian keeps wine64 out of PATH, in /usr/lib/wine.
find_program(QUORVEL_WINE NAMES wine64 wine PATHS /usr/lib/wine)
# Every run (the tests, and listing a test program's tests while building) gets the build's own
# Wine prefix and finds the DLLs of the C++ runtime and of the libraries: cmake/wine-run.sh.
if(QUORVEL_WINE)
  file(GLOB QUORVEL_MINGW_RUNTIME_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${QUORVEL_MINGW_PREFIX}/*-posix)
  set(QUORVEL_WINDOWS_DLL_DIRS ${QUORVEL_MINGW_RUNTIME_DIRS} /usr/${QUORVEL_MINGW_PREFIX}/lib)
  foreach(prefix IN LISTS QUORVEL_WINDOWS_PREFIXES)
    list(APPEND QUORVEL_WINDOWS_DLL_DIRS ${prefix}/bin)
  endforeach()
  string(REPLACE ";" ":" QUORVEL_WINDOWS_DLL_PATH "${QUORVEL_WINDOWS_DLL_DIRS}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine
      ${QUORVEL_WINE} ${QUORVEL_WINDOWS_DLL_PATH})
endif()
