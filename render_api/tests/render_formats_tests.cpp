#include <gtest/gtest.h>

#include "vorne/render_interface.h"
#include "vorne/render_types.h"
#include "vorne/vulkan/vulkan_common.h"

namespace vorne {
namespace {

struct FormatRow {
    RenderFormat format;
    uint32_t bytesPerPixel;
    uint32_t dxgi;  // DXGI_FORMAT numbers
    VkFormat vk;
};

// Every format, written out from Vulkan's and DXGI's own names.
const FormatRow kRows[] = {
    {RenderFormat::UNKNOWN, 1, 0, VK_FORMAT_UNDEFINED},
    {RenderFormat::R32G32B32A32_TYPELESS, 16, 1, VK_FORMAT_R32G32B32A32_SFLOAT},
    {RenderFormat::R32G32B32A32_FLOAT, 16, 2, VK_FORMAT_R32G32B32A32_SFLOAT},
    {RenderFormat::R32G32B32A32_UINT, 16, 3, VK_FORMAT_R32G32B32A32_UINT},
    {RenderFormat::R32G32B32A32_SINT, 16, 4, VK_FORMAT_R32G32B32A32_SINT},
    {RenderFormat::R32G32B32_TYPELESS, 12, 5, VK_FORMAT_R32G32B32_SFLOAT},
    {RenderFormat::R32G32B32_FLOAT, 12, 6, VK_FORMAT_R32G32B32_SFLOAT},
    {RenderFormat::R32G32B32_UINT, 12, 7, VK_FORMAT_R32G32B32_UINT},
    {RenderFormat::R32G32B32_SINT, 12, 8, VK_FORMAT_R32G32B32_SINT},
    {RenderFormat::R16G16B16A16_TYPELESS, 8, 9, VK_FORMAT_R16G16B16A16_SFLOAT},
    {RenderFormat::R16G16B16A16_FLOAT, 8, 10, VK_FORMAT_R16G16B16A16_SFLOAT},
    {RenderFormat::R16G16B16A16_UNORM, 8, 11, VK_FORMAT_R16G16B16A16_UNORM},
    {RenderFormat::R16G16B16A16_UINT, 8, 12, VK_FORMAT_R16G16B16A16_UINT},
    {RenderFormat::R16G16B16A16_SNORM, 8, 13, VK_FORMAT_R16G16B16A16_SNORM},
    {RenderFormat::R16G16B16A16_SINT, 8, 14, VK_FORMAT_R16G16B16A16_SINT},
    {RenderFormat::R32G32_TYPELESS, 8, 15, VK_FORMAT_R32G32_SFLOAT},
    {RenderFormat::R32G32_FLOAT, 8, 16, VK_FORMAT_R32G32_SFLOAT},
    {RenderFormat::R32G32_UINT, 8, 17, VK_FORMAT_R32G32_UINT},
    {RenderFormat::R32G32_SINT, 8, 18, VK_FORMAT_R32G32_SINT},
    {RenderFormat::R8G8B8A8_TYPELESS, 4, 27, VK_FORMAT_R8G8B8A8_UNORM},
    {RenderFormat::R8G8B8A8_UNORM, 4, 28, VK_FORMAT_R8G8B8A8_UNORM},
    {RenderFormat::R8G8B8A8_UINT, 4, 30, VK_FORMAT_R8G8B8A8_UINT},
    {RenderFormat::R8G8B8A8_SNORM, 4, 31, VK_FORMAT_R8G8B8A8_SNORM},
    {RenderFormat::R8G8B8A8_SINT, 4, 32, VK_FORMAT_R8G8B8A8_SINT},
    {RenderFormat::B8G8R8A8_UNORM, 4, 87, VK_FORMAT_B8G8R8A8_UNORM},
    {RenderFormat::R16G16_TYPELESS, 4, 33, VK_FORMAT_R16G16_SFLOAT},
    {RenderFormat::R16G16_FLOAT, 4, 34, VK_FORMAT_R16G16_SFLOAT},
    {RenderFormat::R16G16_UNORM, 4, 35, VK_FORMAT_R16G16_UNORM},
    {RenderFormat::R16G16_UINT, 4, 36, VK_FORMAT_R16G16_UINT},
    {RenderFormat::R16G16_SNORM, 4, 37, VK_FORMAT_R16G16_SNORM},
    {RenderFormat::R16G16_SINT, 4, 38, VK_FORMAT_R16G16_SINT},
    {RenderFormat::R32_TYPELESS, 4, 39, VK_FORMAT_R32_SFLOAT},
    {RenderFormat::D32_FLOAT, 4, 40, VK_FORMAT_D32_SFLOAT},
    {RenderFormat::D32_FLOAT_S8_UINT, 8, 19, VK_FORMAT_D32_SFLOAT_S8_UINT},
    {RenderFormat::R32_FLOAT, 4, 41, VK_FORMAT_R32_SFLOAT},
    {RenderFormat::R32_UINT, 4, 42, VK_FORMAT_R32_UINT},
    {RenderFormat::R32_SINT, 4, 43, VK_FORMAT_R32_SINT},
    {RenderFormat::R8G8_TYPELESS, 2, 48, VK_FORMAT_R8G8_UNORM},
    {RenderFormat::R8G8_UNORM, 2, 49, VK_FORMAT_R8G8_UNORM},
    {RenderFormat::R8G8_UINT, 2, 50, VK_FORMAT_R8G8_UINT},
    {RenderFormat::R8G8_SNORM, 2, 51, VK_FORMAT_R8G8_SNORM},
    {RenderFormat::R8G8_SINT, 2, 52, VK_FORMAT_R8G8_SINT},
    {RenderFormat::R16_TYPELESS, 2, 53, VK_FORMAT_R16_SFLOAT},
    {RenderFormat::R16_FLOAT, 2, 54, VK_FORMAT_R16_SFLOAT},
    {RenderFormat::D16_UNORM, 2, 55, VK_FORMAT_D16_UNORM},
    {RenderFormat::R16_UNORM, 2, 56, VK_FORMAT_R16_UNORM},
    {RenderFormat::R16_UINT, 2, 57, VK_FORMAT_R16_UINT},
    {RenderFormat::R16_SNORM, 2, 58, VK_FORMAT_R16_SNORM},
    {RenderFormat::R16_SINT, 2, 59, VK_FORMAT_R16_SINT},
    {RenderFormat::R8_TYPELESS, 1, 60, VK_FORMAT_R8_UNORM},
    {RenderFormat::R8_UNORM, 1, 61, VK_FORMAT_R8_UNORM},
    {RenderFormat::R8_UINT, 1, 62, VK_FORMAT_R8_UINT},
    {RenderFormat::R8_SNORM, 1, 63, VK_FORMAT_R8_SNORM},
    {RenderFormat::R8_SINT, 1, 64, VK_FORMAT_R8_SINT},
    {RenderFormat::BC1_TYPELESS, 8, 70, VK_FORMAT_BC1_RGBA_UNORM_BLOCK},
    {RenderFormat::BC1_UNORM, 8, 71, VK_FORMAT_BC1_RGBA_UNORM_BLOCK},
    {RenderFormat::BC1_UNORM_SRGB, 8, 72, VK_FORMAT_BC1_RGBA_SRGB_BLOCK},
    {RenderFormat::BC2_TYPELESS, 16, 73, VK_FORMAT_BC2_UNORM_BLOCK},
    {RenderFormat::BC2_UNORM, 16, 74, VK_FORMAT_BC2_UNORM_BLOCK},
    {RenderFormat::BC2_UNORM_SRGB, 16, 75, VK_FORMAT_BC2_SRGB_BLOCK},
    {RenderFormat::BC3_TYPELESS, 16, 76, VK_FORMAT_BC3_UNORM_BLOCK},
    {RenderFormat::BC3_UNORM, 16, 77, VK_FORMAT_BC3_UNORM_BLOCK},
    {RenderFormat::BC3_UNORM_SRGB, 16, 78, VK_FORMAT_BC3_SRGB_BLOCK},
    {RenderFormat::BC4_TYPELESS, 8, 79, VK_FORMAT_BC4_UNORM_BLOCK},
    {RenderFormat::BC4_UNORM, 8, 80, VK_FORMAT_BC4_UNORM_BLOCK},
    {RenderFormat::BC4_SNORM, 8, 81, VK_FORMAT_BC4_SNORM_BLOCK},
    {RenderFormat::BC5_TYPELESS, 16, 82, VK_FORMAT_BC5_UNORM_BLOCK},
    {RenderFormat::BC5_UNORM, 16, 83, VK_FORMAT_BC5_UNORM_BLOCK},
    {RenderFormat::BC5_SNORM, 16, 84, VK_FORMAT_BC5_SNORM_BLOCK},
    {RenderFormat::BC6H_TYPELESS, 16, 94, VK_FORMAT_BC6H_UFLOAT_BLOCK},
    {RenderFormat::BC6H_UF16, 16, 95, VK_FORMAT_BC6H_UFLOAT_BLOCK},
    {RenderFormat::BC6H_SF16, 16, 96, VK_FORMAT_BC6H_SFLOAT_BLOCK},
    {RenderFormat::BC7_TYPELESS, 16, 97, VK_FORMAT_BC7_UNORM_BLOCK},
    {RenderFormat::BC7_UNORM, 16, 98, VK_FORMAT_BC7_UNORM_BLOCK},
    {RenderFormat::BC7_UNORM_SRGB, 16, 99, VK_FORMAT_BC7_SRGB_BLOCK},
};

TEST(RenderFormats, TableCoversEveryFormatInOrder) {
    ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), 75u);
    for (uint32_t i = 0; i < 75; i++) {
        EXPECT_EQ(static_cast<uint32_t>(kRows[i].format), i);
    }
}

TEST(RenderFormats, SizesAndApiEquivalents) {
    for (const FormatRow& row : kRows) {
        SCOPED_TRACE(static_cast<uint32_t>(row.format));
        EXPECT_EQ(format_bytes_per_pixel(row.format), row.bytesPerPixel);
        EXPECT_EQ(to_dxgi_format(row.format), row.dxgi);
        EXPECT_EQ(to_vk_format(row.format), row.vk);
    }
}

TEST(RenderFormats, ValuesPastTheTable) {
    const auto past = static_cast<RenderFormat>(75);
    EXPECT_EQ(format_bytes_per_pixel(past), 1u);
    EXPECT_EQ(to_dxgi_format(past), 0xFFFFFFFFu);
    EXPECT_EQ(to_vk_format(past), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(to_vk_format(static_cast<RenderFormat>(0xFFFFFFFF)), VK_FORMAT_UNDEFINED);
}

TEST(RenderFormats, VulkanFormatsOfTheBlockCompressedRangeAreBlockFormats) {
    for (uint32_t i = 0; i <= 75; i++) {
        const auto format = static_cast<RenderFormat>(i);
        const VkFormat vk = to_vk_format(format);
        const bool vkBlock = vk >= VK_FORMAT_BC1_RGB_UNORM_BLOCK && vk <= VK_FORMAT_BC7_SRGB_BLOCK;
        EXPECT_EQ(format_is_block_compressed(format), vkBlock) << i;
    }
}

TEST(RenderTypes, DeviceDescriptionBeforeAnyDeviceIsUnknown) {
    RenderDeviceDescription description;
    EXPECT_EQ(description.name, "Unknown");
    EXPECT_EQ(description.type, RenderDeviceType::UNKNOWN);
}

TEST(RenderTypes, NoD3D12OnThisPlatform) { EXPECT_EQ(create_d3d12_interface(), nullptr); }

}  // namespace
}  // namespace vorne
