# Writes a SPIR-V module as a C++ array of its words (host order, little
# endian as spirv-opt writes it).
#   cmake -DINPUT=<module.spv> -DOUTPUT=<header> -DNAME=<array name> -P spirv_embed.cmake
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1u," words "${bytes}")
string(REGEX REPLACE "(([^,]*,){8})" "\\1\n" words "${words}")
file(WRITE "${OUTPUT}.new" "// Generated from ${INPUT}.\n#pragma once\n#include <cstdint>\ninline constexpr uint32_t ${NAME}[] = {\n${words}\n};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
