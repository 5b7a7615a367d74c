#pragma once
// The texture formats of render targets, which every texture that is drawn
// into a target or decoded for one must share.
#include "vorne/render_types.h"

namespace Vexa::RenderTargetFormats {

// 16 bits per channel when high-precision colour is on, else 8.
constexpr vorne::RenderFormat colorBufferFormat(bool usesHDR) {
    return usesHDR ? vorne::RenderFormat::R16G16B16A16_UNORM : vorne::RenderFormat::R8G8B8A8_UNORM;
}
constexpr vorne::RenderFormat depthBufferFormat() { return vorne::RenderFormat::D32_FLOAT; }

}  // namespace Vexa::RenderTargetFormats
