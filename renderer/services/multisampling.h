#pragma once
#include "vorne/render_types.h"

namespace Vexa {

// How render targets and raster pipelines are sampled (`makeMultisampling`).
using Multisampling = vorne::RenderMultisampling;

}  // namespace Vexa
