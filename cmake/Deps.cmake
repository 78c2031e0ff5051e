# Where the libraries come from in each tree: libogg, libvorbis and GoogleTest found as CMake
# packages in VESK_DEPS_PREFIX (the win32 tree: scripts/setup cross-builds all three there;
# the fuzz tree: scripts/fuzz builds instrumented libogg and libvorbis there), or else the
# system's, through pkg-config and CMake's own GTest module (the native tree).
if(VESK_DEPS_PREFIX)
  # Searched as a root of its own too, since a cross build looks only inside its roots.
  list(APPEND CMAKE_FIND_ROOT_PATH "${VESK_DEPS_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${VESK_DEPS_PREFIX}")
  find_package(Ogg CONFIG REQUIRED)
  find_package(Vorbis CONFIG REQUIRED)
  add_library(vesk_ogg INTERFACE)
  target_link_libraries(vesk_ogg INTERFACE Ogg::ogg)
  add_library(vesk_vorbis INTERFACE)
  target_link_libraries(vesk_vorbis INTERFACE Vorbis::vorbis)
  add_library(vesk_vorbisenc INTERFACE)
  target_link_libraries(vesk_vorbisenc INTERFACE Vorbis::vorbisenc)
  add_library(vesk_vorbisfile INTERFACE)
  target_link_libraries(vesk_vorbisfile INTERFACE Vorbis::vorbisfile)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
  pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
  add_library(vesk_ogg INTERFACE)
  target_link_libraries(vesk_ogg INTERFACE PkgConfig::OGG)
  add_library(vesk_vorbis INTERFACE)
  target_link_libraries(vesk_vorbis INTERFACE PkgConfig::VORBIS vesk_ogg)
  add_library(vesk_vorbisenc INTERFACE)
  target_link_libraries(vesk_vorbisenc INTERFACE PkgConfig::VORBISENC vesk_vorbis)
  add_library(vesk_vorbisfile INTERFACE)
  target_link_libraries(vesk_vorbisfile INTERFACE PkgConfig::VORBISFILE vesk_vorbis)
endif()
if(BUILD_TESTING AND NOT VESK_FUZZ)
  find_package(GTest REQUIRED)
endif()
# The build's and the tests' scripts (the icons, the demo's texts, the include layers).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(WIN32)
  # Everything a player needs beyond the system's DLLs is inside the binaries. The compiler's
  # own -lpthread finds the prefix's winpthreads, built for XP, before the toolchain's, which
  # imports functions of Vista.
  set(VESK_STATIC_LINK -static -static-libgcc -static-libstdc++)
  if(NOT EXISTS "${VESK_DEPS_PREFIX}/lib/libpthread.a")
    message(FATAL_ERROR "${VESK_DEPS_PREFIX}/lib/libpthread.a is missing: winpthreads built for "
                        "Windows XP (scripts/setup builds it; README, \"Building on Windows itself\")")
  endif()
  list(APPEND VESK_STATIC_LINK "-L${VESK_DEPS_PREFIX}/lib")
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES dlltool REQUIRED)
  endif()
  # From Linux, tests run under Wine through our launcher; on Windows they run directly.
  if(CMAKE_CROSSCOMPILING)
    set(VESK_WINE_RUN "${CMAKE_BINARY_DIR}/wine-run")
  endif()
endif()
