# Warnings apply to our own targets only, through velmoran_warnings.
add_library(velmoran_warnings INTERFACE)
target_compile_options(velmoran_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
# Translated game code depends on exact single-precision evaluation order.
add_library(velmoran_fp INTERFACE)
target_compile_options(velmoran_fp INTERFACE -ffp-contract=off -fno-fast-math)
