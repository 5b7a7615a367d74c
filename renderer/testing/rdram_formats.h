#pragma once
// CPU reference of the console's framebuffer pixel formats as RDRAM holds them,
// for tests of the GPU passes that move images between RDRAM and render targets.
// Images here are byte vectors in the console's order (big-endian pixels);
// colours are four floats from 0 to 1. Pixel sizes (siz): 0 4-bit, 1 8-bit,
// 2 16-bit, 3 32-bit; formats (fmt): 0 RGBA, 2 CI, 3 IA, 4 I, 5 depth.
#include <array>
#include <cstdint>
#include <vector>

namespace Vexa::test {

using Color = std::array<float, 4>;

// 16-bit RGBA 5551: each 5-bit channel widened to (c x 8) OR (c / 4), / 255;
// alpha 1 when bit 0 is set.
Color rgba16ToFloat4(uint16_t value);
// Red in the top byte, each channel / 255.
Color rgba32ToFloat4(uint32_t value);
// The console's depth: exponent e = bits 13-15, mantissa m = bits 2-12.
float depth16ToFloat(uint16_t value);
// The inverse of depth16ToFloat for its results (slope bits 0); other depths
// round down to the next representable value.
uint16_t floatToDepth16(float depth);

// The threshold (0 to 7) added to 8-bit channels before they are cut to 5 bits:
// pattern 0 magic square, 1 Bayer (4 x 4 matrices by pixel), 2 noise (from the
// pixel and the seed), 3 none.
uint32_t ditherThreshold(uint32_t pattern, uint32_t x, uint32_t y, uint32_t seed);

Color decodePixel(uint32_t raw, uint32_t fmt, uint32_t siz);
uint32_t encodePixel(const Color& color, uint32_t fmt, uint32_t siz, uint32_t threshold);

// Pixel `index` of an image (row after row) of pixel size `siz`.
uint32_t readPixel(const std::vector<uint8_t>& image, uint32_t index, uint32_t siz);
void writePixel(std::vector<uint8_t>& image, uint32_t index, uint32_t siz, uint32_t raw);

std::vector<Color> decodeImage(const std::vector<uint8_t>& image, uint32_t width, uint32_t rows, uint32_t fmt, uint32_t siz);
// Pixels whose raw values differ.
uint32_t countChangedPixels(const std::vector<uint8_t>& current, const std::vector<uint8_t>& previous, uint32_t width,
                            uint32_t rows, uint32_t siz);
std::vector<uint8_t> encodeImage(const std::vector<Color>& pixels, uint32_t width, uint32_t rows, uint32_t fmt, uint32_t siz,
                                 uint32_t ditherPattern, uint32_t seed);

// A tile of `srcFmt`/`srcSiz` colours read as a texture of `dstFmt`/`dstSiz`
// `dstWidth` texels wide: the bits of each RDRAM row decoded the other way, CI
// texels looked up in `palette` (16-bit entries) as RGBA 16 (tlutFormat 1) or
// IA 16 (2).
std::vector<Color> reinterpretTile(const std::vector<Color>& source, uint32_t srcWidth, uint32_t rows, uint32_t srcFmt,
                                   uint32_t srcSiz, uint32_t dstWidth, uint32_t dstFmt, uint32_t dstSiz, uint32_t tlutFormat,
                                   const std::vector<uint16_t>& palette, uint32_t ditherPattern, uint32_t seed);

}  // namespace Vexa::test
