# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, so
# std::thread works), linking the C and C++ runtimes statically: the executables need
# no DLL beside them, on Windows or under Wine. Tests run through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_zelvo_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_zelvo_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_zelvo_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_zelvo_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_zelvo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(ZELVO_WINE wine)
if(ZELVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVO_WINE})
endif()
