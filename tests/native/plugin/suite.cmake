# The plug-in's suite, shared by both trees: here against oxvorbis.so under the sanitizers, in
# the win32 tree (tests/win32/plugin) against oxvorbis.dll under Wine.
if(NOT TARGET plugin_suite)
  add_library(plugin_suite INTERFACE)
  target_sources(plugin_suite INTERFACE
    ${CMAKE_CURRENT_LIST_DIR}/support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ogg_pages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pcm_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exports_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/null_inputs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/builtin_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_shapes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fp_modes_test.cpp)
  target_include_directories(plugin_suite INTERFACE ${CMAKE_CURRENT_LIST_DIR})
  # The committed fixtures, read where they lie: under Wine the Linux root is drive Z.
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(fixture_root "Z:")
  endif()
  target_compile_definitions(plugin_suite INTERFACE PLUGIN_FIXTURE_DIR="${fixture_root}${CMAKE_CURRENT_LIST_DIR}/fixtures")
  # The built-in file functions are compiled in as well: the exports never reach seek. So is
  # the processor check, which tells whether the SSE2 conversion can be run here.
  target_link_libraries(plugin_suite INTERFACE oxvorbis_pcm oxvorbis_files_sources oxvorbis_processor_sources
    vesk_vorbisenc)
endif()
