# Warnings apply to our own targets only, through velmoran_warnings, and are
# errors: code that warns does not build. VELMORAN_WERROR=OFF is for trying a
# compiler the project does not support yet.
option(VELMORAN_WERROR "Treat warnings in the project's own code as errors" ON)
add_library(velmoran_warnings INTERFACE)
target_compile_options(velmoran_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  $<$<BOOL:${VELMORAN_WERROR}>:-Werror>)
# Translated game code depends on exact single-precision evaluation order.
add_library(velmoran_fp INTERFACE)
target_compile_options(velmoran_fp INTERFACE -ffp-contract=off -fno-fast-math)
