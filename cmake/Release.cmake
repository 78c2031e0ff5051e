# The release tree (preset "release", scripts/release): the same optimised build as the tests',
# with no path of the build machine in any byte, so that every clone makes the same files.
# The source, build and prefix folders become fixed names in the debug information; the last
# map given wins, so the folders inside others come after them.
option(VESK_RELEASE "build for a release: fixed paths, link maps" OFF)
if(VESK_RELEASE)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/vesk
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}=/vesk/build
                      -ffile-prefix-map=${VESK_DEPS_PREFIX}=/deps)
  # What each program and DLL really links, which release/package.py reads for the notices.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/maps)
  add_link_options("-Wl,-Map,${CMAKE_BINARY_DIR}/maps/$<TARGET_PROPERTY:NAME>.map")
endif()
