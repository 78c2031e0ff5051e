# Compiler settings that our targets take by linking these interface libraries (none of them is
# set for the whole tree, so the benchmarks and the fuzz targets choose their own).
#   vesk_warnings    -Wall -Wextra
#   vesk_sanitizers  AddressSanitizer and UndefinedBehaviorSanitizer in the native tree
#   vesk_defaults    both: what every product and test target links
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

add_library(vesk_defaults INTERFACE)
target_link_libraries(vesk_defaults INTERFACE vesk_warnings vesk_sanitizers)
