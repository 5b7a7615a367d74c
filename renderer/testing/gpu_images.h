#pragma once
// Small helpers for renderer tests that run passes on the GPU: textures of a
// given format, uploads of CPU pixels into them and read-backs of their pixels.
// Recording helpers return the staging buffer, which must outlive the run.
#include <cstdint>
#include <memory>
#include <vector>

#include "vorne/render_interface.h"

namespace Vexa::test {

std::unique_ptr<vorne::RenderTexture> makeTexture(vorne::RenderDevice& device, uint32_t width, uint32_t height,
                                                  vorne::RenderFormat format, vorne::RenderTextureFlags flags,
                                                  uint32_t sampleCount = 1);

std::unique_ptr<vorne::RenderFramebuffer> makeFramebuffer(vorne::RenderDevice& device, const vorne::RenderTexture* color,
                                                          const vorne::RenderTexture* depth = nullptr);

// Copies tight rows of `bytesPerPixel`-byte pixels into the texture, leaving it
// in the copy-destination layout.
std::unique_ptr<vorne::RenderBuffer> recordUpload(vorne::RenderDevice& device, vorne::RenderCommandList& list,
                                                  const vorne::RenderTexture& texture, vorne::RenderFormat format,
                                                  uint32_t width, uint32_t height, const void* pixels,
                                                  uint32_t bytesPerPixel);

// An upload-heap buffer of `bytes` bytes holding `data` (vertices, records).
std::unique_ptr<vorne::RenderBuffer> makeFilledBuffer(vorne::RenderDevice& device, const void* data, size_t bytes,
                                                      vorne::RenderBufferFlags flags);

// Read-backs of whole textures: vorne::test::record_texture_readback.

// A buffer's first `size` bytes, after the list that wrote them has run.
std::vector<uint8_t> readBytes(vorne::RenderBuffer& buffer, size_t size);

}  // namespace Vexa::test
