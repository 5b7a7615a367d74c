#pragma once
// Shared by every file of the Vulkan back end. Vulkan entry points come from volk:
// instance-level ones from its global table, device-level ones from each device's
// own table.
#include <volk.h>

#include "vorne/render_types.h"

namespace vorne {

// The VkFormat of a format; VK_FORMAT_UNDEFINED for UNKNOWN and values past the
// table. Typeless formats map to the float or UNORM format of the same layout.
VkFormat to_vk_format(RenderFormat format);

}  // namespace vorne
