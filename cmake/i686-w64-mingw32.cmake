# Cross-compiling for 32-bit Windows with mingw-w64. The tool names and the toolchain's root
# can be changed with -D or the environment (VESK_MINGW_TRIPLE, VESK_MINGW_SUFFIX,
# VESK_MINGW_ROOT): another distribution may name its compilers without "-posix".
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

foreach(setting TRIPLE SUFFIX ROOT)
  if(NOT DEFINED VESK_MINGW_${setting} AND DEFINED ENV{VESK_MINGW_${setting}})
    set(VESK_MINGW_${setting} "$ENV{VESK_MINGW_${setting}}")
  endif()
endforeach()
if(NOT DEFINED VESK_MINGW_TRIPLE)
  set(VESK_MINGW_TRIPLE i686-w64-mingw32)
endif()
if(NOT DEFINED VESK_MINGW_SUFFIX)
  # Debian's thread model with std::thread and std::mutex.
  set(VESK_MINGW_SUFFIX -posix)
endif()
if(NOT DEFINED VESK_MINGW_ROOT)
  set(VESK_MINGW_ROOT /usr/${VESK_MINGW_TRIPLE})
endif()
# Kept for the try-compiles, which read this file again.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_MINGW_TRIPLE VESK_MINGW_SUFFIX VESK_MINGW_ROOT)

set(CMAKE_C_COMPILER ${VESK_MINGW_TRIPLE}-gcc${VESK_MINGW_SUFFIX})
set(CMAKE_CXX_COMPILER ${VESK_MINGW_TRIPLE}-g++${VESK_MINGW_SUFFIX})
set(CMAKE_RC_COMPILER ${VESK_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${VESK_MINGW_TRIPLE}-dlltool)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_FIND_ROOT_PATH ${VESK_MINGW_ROOT})
