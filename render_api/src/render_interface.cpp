#include "vorne/render_interface.h"

namespace vorne {

// There is no D3D12 on this platform; callers fall back to Vulkan.
std::unique_ptr<RenderInterface> create_d3d12_interface() { return nullptr; }

}  // namespace vorne
