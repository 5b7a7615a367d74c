#include "vorne/render_types.h"

namespace vorne {

namespace {

struct FormatInfo {
    uint32_t bytesPerPixel;  // per 4x4 block for the block-compressed formats
    uint32_t dxgiFormat;
};

// Indexed by RenderFormat. The DXGI numbers are DXGI_FORMAT's.
constexpr FormatInfo kFormats[] = {
    {1, 0},    // UNKNOWN
    {16, 1},   // R32G32B32A32_TYPELESS
    {16, 2},   // R32G32B32A32_FLOAT
    {16, 3},   // R32G32B32A32_UINT
    {16, 4},   // R32G32B32A32_SINT
    {12, 5},   // R32G32B32_TYPELESS
    {12, 6},   // R32G32B32_FLOAT
    {12, 7},   // R32G32B32_UINT
    {12, 8},   // R32G32B32_SINT
    {8, 9},    // R16G16B16A16_TYPELESS
    {8, 10},   // R16G16B16A16_FLOAT
    {8, 11},   // R16G16B16A16_UNORM
    {8, 12},   // R16G16B16A16_UINT
    {8, 13},   // R16G16B16A16_SNORM
    {8, 14},   // R16G16B16A16_SINT
    {8, 15},   // R32G32_TYPELESS
    {8, 16},   // R32G32_FLOAT
    {8, 17},   // R32G32_UINT
    {8, 18},   // R32G32_SINT
    {4, 27},   // R8G8B8A8_TYPELESS
    {4, 28},   // R8G8B8A8_UNORM
    {4, 30},   // R8G8B8A8_UINT
    {4, 31},   // R8G8B8A8_SNORM
    {4, 32},   // R8G8B8A8_SINT
    {4, 87},   // B8G8R8A8_UNORM
    {4, 33},   // R16G16_TYPELESS
    {4, 34},   // R16G16_FLOAT
    {4, 35},   // R16G16_UNORM
    {4, 36},   // R16G16_UINT
    {4, 37},   // R16G16_SNORM
    {4, 38},   // R16G16_SINT
    {4, 39},   // R32_TYPELESS
    {4, 40},   // D32_FLOAT
    {8, 19},   // D32_FLOAT_S8_UINT: R32G8X24_TYPELESS
    {4, 41},   // R32_FLOAT
    {4, 42},   // R32_UINT
    {4, 43},   // R32_SINT
    {2, 48},   // R8G8_TYPELESS
    {2, 49},   // R8G8_UNORM
    {2, 50},   // R8G8_UINT
    {2, 51},   // R8G8_SNORM
    {2, 52},   // R8G8_SINT
    {2, 53},   // R16_TYPELESS
    {2, 54},   // R16_FLOAT
    {2, 55},   // D16_UNORM
    {2, 56},   // R16_UNORM
    {2, 57},   // R16_UINT
    {2, 58},   // R16_SNORM
    {2, 59},   // R16_SINT
    {1, 60},   // R8_TYPELESS
    {1, 61},   // R8_UNORM
    {1, 62},   // R8_UINT
    {1, 63},   // R8_SNORM
    {1, 64},   // R8_SINT
    {8, 70},   // BC1_TYPELESS
    {8, 71},   // BC1_UNORM
    {8, 72},   // BC1_UNORM_SRGB
    {16, 73},  // BC2_TYPELESS
    {16, 74},  // BC2_UNORM
    {16, 75},  // BC2_UNORM_SRGB
    {16, 76},  // BC3_TYPELESS
    {16, 77},  // BC3_UNORM
    {16, 78},  // BC3_UNORM_SRGB
    {8, 79},   // BC4_TYPELESS
    {8, 80},   // BC4_UNORM
    {8, 81},   // BC4_SNORM
    {16, 82},  // BC5_TYPELESS
    {16, 83},  // BC5_UNORM
    {16, 84},  // BC5_SNORM
    {16, 94},  // BC6H_TYPELESS
    {16, 95},  // BC6H_UF16
    {16, 96},  // BC6H_SF16
    {16, 97},  // BC7_TYPELESS
    {16, 98},  // BC7_UNORM
    {16, 99},  // BC7_UNORM_SRGB
};
constexpr uint32_t kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);
static_assert(kFormatCount == 75);

}  // namespace

uint32_t format_bytes_per_pixel(RenderFormat format) {
    const uint32_t index = static_cast<uint32_t>(format);
    return index < kFormatCount ? kFormats[index].bytesPerPixel : 1;
}

bool format_is_block_compressed(RenderFormat format) {
    const uint32_t index = static_cast<uint32_t>(format);
    return index >= static_cast<uint32_t>(RenderFormat::BC1_TYPELESS) &&
           index <= static_cast<uint32_t>(RenderFormat::BC7_UNORM_SRGB);
}

uint32_t to_dxgi_format(RenderFormat format) {
    const uint32_t index = static_cast<uint32_t>(format);
    return index < kFormatCount ? kFormats[index].dxgiFormat : 0xFFFFFFFFu;
}

}  // namespace vorne
