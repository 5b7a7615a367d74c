#pragma once
// Three options of the port's extra graphics settings that it pushes on every
// retrace (the VI Thread) and that the present thread and the interpreter read
// without a lock: each is one relaxed atomic value.
#include <cstdint>

namespace Vexa {

// The "screen_filter" option: 0 None, 1 CRT, 2 Scanlines, 3 LCD, 4 xBR, 5 xBRZ, 6 HQ2x.
void setScreenFilter(int32_t value);
int32_t screenFilter();
// The brightness of the stretched sides in the hybrid aspect mode, kept in [0, 1].
void setHybridDimming(float factor);
float hybridDimming();
// The "texture_filter" option selects sharp sprites: rectangles drawn at half
// a texel per pixel or more sample their nearest texel.
void setTextureFilterOption(bool sharp);
bool textureFilterOption();

}  // namespace Vexa
