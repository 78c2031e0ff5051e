# Compiler settings that our targets take by linking these interface libraries (none of them is
# set for the whole tree, so the benchmarks and the fuzz targets choose their own).
#   vesk_warnings    -Wall -Wextra
#   vesk_sanitizers  AddressSanitizer and UndefinedBehaviorSanitizer in the native tree
#   vesk_hardening   in the win32 tree: stack protector, fortified C calls, ASLR and DEP
#   vesk_defaults    all three: what every product and test target links
add_library(vesk_warnings INTERFACE)
target_compile_options(vesk_warnings INTERFACE -Wall -Wextra)

add_library(vesk_sanitizers INTERFACE)
if(NOT WIN32)
  option(VESK_SANITIZE "AddressSanitizer and UndefinedBehaviorSanitizer" ON)
  if(VESK_SANITIZE)
    target_compile_options(vesk_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
    target_link_options(vesk_sanitizers INTERFACE -fsanitize=address,undefined)
  endif()
endif()

# Stated here rather than left to the toolchain's defaults, and read back from the shipped files
# by the test shipped_hardening. The stack protector and the checked string and memory calls of
# _FORTIFY_SOURCE come from libssp, which -fstack-protector-strong on the link line adds and
# -static takes as a static library. --dynamicbase keeps the relocations (.reloc) that let the
# system move a binary; --nxcompat opts into DEP.
add_library(vesk_hardening INTERFACE)
if(WIN32)
  target_compile_options(vesk_hardening INTERFACE -fstack-protector-strong)
  target_compile_definitions(vesk_hardening INTERFACE _FORTIFY_SOURCE=2)
  target_link_options(vesk_hardening INTERFACE -fstack-protector-strong -Wl,--dynamicbase,--nxcompat)
endif()

add_library(vesk_defaults INTERFACE)
target_link_libraries(vesk_defaults INTERFACE vesk_warnings vesk_sanitizers vesk_hardening)
