#pragma once
// The vocabulary that crosses the vorne interfaces: formats, enumerations and the
// small records shared by every back end. Kept free of any graphics API header so
// that renderer and UI code can include it cheaply.
#include <cstdint>
#include <string>

#include "platform/window.h"

namespace vorne {

class RenderBuffer;
class RenderTexture;

// Bit-set enumerations get the usual operators; `any` tests for a non-empty set.
#define VORNE_BITSET_OPERATORS(T)                                                                      \
    constexpr T operator|(T a, T b) { return T(static_cast<uint32_t>(a) | static_cast<uint32_t>(b)); } \
    constexpr T operator&(T a, T b) { return T(static_cast<uint32_t>(a) & static_cast<uint32_t>(b)); } \
    constexpr T operator~(T a) { return T(~static_cast<uint32_t>(a)); }                                \
    constexpr T& operator|=(T& a, T b) { return a = a | b; }                                           \
    constexpr T& operator&=(T& a, T b) { return a = a & b; }                                           \
    constexpr bool any(T a) { return static_cast<uint32_t>(a) != 0; }

// Pixel and vertex formats. Values 54 to 74 are block-compressed (4x4 blocks).
enum class RenderFormat : uint32_t {
    UNKNOWN = 0,
    R32G32B32A32_TYPELESS,
    R32G32B32A32_FLOAT,
    R32G32B32A32_UINT,
    R32G32B32A32_SINT,
    R32G32B32_TYPELESS,
    R32G32B32_FLOAT,
    R32G32B32_UINT,
    R32G32B32_SINT,
    R16G16B16A16_TYPELESS,
    R16G16B16A16_FLOAT,
    R16G16B16A16_UNORM,
    R16G16B16A16_UINT,
    R16G16B16A16_SNORM,
    R16G16B16A16_SINT,
    R32G32_TYPELESS,
    R32G32_FLOAT,
    R32G32_UINT,
    R32G32_SINT,
    R8G8B8A8_TYPELESS,
    R8G8B8A8_UNORM,
    R8G8B8A8_UINT,
    R8G8B8A8_SNORM,
    R8G8B8A8_SINT,
    B8G8R8A8_UNORM,
    R16G16_TYPELESS,
    R16G16_FLOAT,
    R16G16_UNORM,
    R16G16_UINT,
    R16G16_SNORM,
    R16G16_SINT,
    R32_TYPELESS,
    D32_FLOAT,
    D32_FLOAT_S8_UINT,
    R32_FLOAT,
    R32_UINT,
    R32_SINT,
    R8G8_TYPELESS,
    R8G8_UNORM,
    R8G8_UINT,
    R8G8_SNORM,
    R8G8_SINT,
    R16_TYPELESS,
    R16_FLOAT,
    D16_UNORM,
    R16_UNORM,
    R16_UINT,
    R16_SNORM,
    R16_SINT,
    R8_TYPELESS,
    R8_UNORM,
    R8_UINT,
    R8_SNORM,
    R8_SINT,
    BC1_TYPELESS,
    BC1_UNORM,
    BC1_UNORM_SRGB,
    BC2_TYPELESS,
    BC2_UNORM,
    BC2_UNORM_SRGB,
    BC3_TYPELESS,
    BC3_UNORM,
    BC3_UNORM_SRGB,
    BC4_TYPELESS,
    BC4_UNORM,
    BC4_SNORM,
    BC5_TYPELESS,
    BC5_UNORM,
    BC5_SNORM,
    BC6H_TYPELESS,
    BC6H_UF16,
    BC6H_SF16,
    BC7_TYPELESS,
    BC7_UNORM,
    BC7_UNORM_SRGB,
};
static_assert(static_cast<uint32_t>(RenderFormat::D32_FLOAT) == 32);
static_assert(static_cast<uint32_t>(RenderFormat::D16_UNORM) == 44);
static_assert(static_cast<uint32_t>(RenderFormat::BC1_TYPELESS) == 54);
static_assert(static_cast<uint32_t>(RenderFormat::BC7_UNORM_SRGB) == 74);

enum class RenderShaderFormat : uint32_t { UNKNOWN = 0, DXIL = 1, SPIRV = 2 };
enum class RenderDeviceType : uint32_t { UNKNOWN = 0, INTEGRATED = 1, DISCRETE = 2, VIRTUAL = 3, CPU = 4 };
// One type serves both a command queue and the command lists it creates.
enum class RenderCommandListType : uint32_t { UNKNOWN = 0, DIRECT = 1, COMPUTE = 2, COPY = 3 };
// GPU_UPLOAD: device-local memory the CPU can write.
enum class RenderHeapType : uint32_t { UNKNOWN = 0, DEFAULT = 1, UPLOAD = 2, READBACK = 3, GPU_UPLOAD = 4 };

enum class RenderBufferFlags : uint32_t {
    NONE = 0,
    VERTEX = 0x001,
    INDEX = 0x002,
    STORAGE = 0x004,
    CONSTANT = 0x008,
    FORMATTED = 0x010,
    ACCELERATION_STRUCTURE = 0x020,
    ACCELERATION_STRUCTURE_INPUT = 0x040,
    ACCELERATION_STRUCTURE_SCRATCH = 0x080,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200,
};
VORNE_BITSET_OPERATORS(RenderBufferFlags)

enum class RenderTextureDimension : uint32_t { UNKNOWN = 0, TEXTURE_1D = 1, TEXTURE_2D = 2, TEXTURE_3D = 3 };

enum class RenderTextureFlags : uint32_t {
    NONE = 0,
    RENDER_TARGET = 0x01,
    DEPTH_TARGET = 0x02,
    STORAGE = 0x04,
    UNORDERED_ACCESS = 0x08,
    CUBE = 0x10,
};
VORNE_BITSET_OPERATORS(RenderTextureFlags)

// UNKNOWN is optimal tiling; ROW_MAJOR is linear.
enum class RenderTextureArrangement : uint32_t { UNKNOWN = 0, ROW_MAJOR = 1 };
enum class RenderTextureViewDimension : uint32_t {
    UNKNOWN = 0,
    TEXTURE_1D = 1,
    TEXTURE_2D = 2,
    TEXTURE_3D = 3,
    TEXTURE_CUBE = 4
};
// Numbered like VkComponentSwizzle.
enum class RenderSwizzle : uint8_t { IDENTITY = 0, ZERO = 1, ONE = 2, R = 3, G = 4, B = 5, A = 6 };
enum class RenderFilter : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };
enum class RenderMipmapMode : uint32_t { UNKNOWN = 0, NEAREST = 1, LINEAR = 2 };
// The address mode, comparison function and logic operation follow D3D12's numbering.
enum class RenderTextureAddressMode : uint32_t { UNKNOWN = 0, WRAP = 1, MIRROR = 2, CLAMP = 3, BORDER = 4, MIRROR_ONCE = 5 };
enum class RenderComparisonFunction : uint32_t {
    UNKNOWN = 0,
    NEVER = 1,
    LESS = 2,
    EQUAL = 3,
    LESS_EQUAL = 4,
    GREATER = 5,
    NOT_EQUAL = 6,
    GREATER_EQUAL = 7,
    ALWAYS = 8,
};
enum class RenderBorderColor : uint32_t { UNKNOWN = 0, TRANSPARENT_BLACK = 1, OPAQUE_BLACK = 2, OPAQUE_WHITE = 3 };
enum class RenderShaderVisibility : uint32_t { UNKNOWN = 0, ALL = 1, VERTEX = 2, GEOMETRY = 3, PIXEL = 4 };

enum class RenderShaderStageFlags : uint32_t {
    NONE = 0,
    VERTEX = 0x001,
    GEOMETRY = 0x002,
    PIXEL = 0x004,
    COMPUTE = 0x008,
    RAYGEN = 0x010,
    ANY_HIT = 0x020,
    CLOSEST_HIT = 0x040,
    MISS = 0x080,
    INTERSECTION = 0x100,
    CALLABLE = 0x200,
};
VORNE_BITSET_OPERATORS(RenderShaderStageFlags)

enum class RenderRootDescriptorType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER = 1,
    SHADER_RESOURCE = 2,
    UNORDERED_ACCESS = 3
};
enum class RenderDescriptorRangeType : uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER = 1,
    FORMATTED_BUFFER = 2,
    READ_WRITE_FORMATTED_BUFFER = 3,
    TEXTURE = 4,
    READ_WRITE_TEXTURE = 5,
    SAMPLER = 6,
    STRUCTURED_BUFFER = 7,
    READ_WRITE_STRUCTURED_BUFFER = 8,
    BYTE_ADDRESS_BUFFER = 9,
    READ_WRITE_BYTE_ADDRESS_BUFFER = 10,
    ACCELERATION_STRUCTURE = 11,
};
enum class RenderPrimitiveTopology : uint32_t {
    UNKNOWN = 0,
    POINT_LIST = 1,
    LINE_LIST = 2,
    LINE_STRIP = 3,
    TRIANGLE_LIST = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
};
enum class RenderCullMode : uint32_t { UNKNOWN = 0, NONE = 1, FRONT = 2, BACK = 3 };
enum class RenderFrontFace : uint32_t { UNKNOWN = 0, CLOCKWISE = 1, COUNTER_CLOCKWISE = 2 };
enum class RenderBlend : uint32_t {
    UNKNOWN = 0,
    ZERO = 1,
    ONE = 2,
    SRC_COLOR = 3,
    INV_SRC_COLOR = 4,
    SRC_ALPHA = 5,
    INV_SRC_ALPHA = 6,
    DEST_ALPHA = 7,
    INV_DEST_ALPHA = 8,
    DEST_COLOR = 9,
    INV_DEST_COLOR = 10,
    SRC_ALPHA_SAT = 11,
    BLEND_FACTOR = 12,
    INV_BLEND_FACTOR = 13,
    SRC1_COLOR = 14,
    INV_SRC1_COLOR = 15,
    SRC1_ALPHA = 16,
    INV_SRC1_ALPHA = 17,
};
enum class RenderBlendOperation : uint32_t { UNKNOWN = 0, ADD = 1, SUBTRACT = 2, REV_SUBTRACT = 3, MIN = 4, MAX = 5 };
enum class RenderLogicOperation : uint32_t {
    UNKNOWN = 0,
    CLEAR = 1,
    SET = 2,
    COPY = 3,
    COPY_INVERTED = 4,
    NOOP = 5,
    INVERT = 6,
    AND = 7,
    NAND = 8,
    OR = 9,
    NOR = 10,
    XOR = 11,
    EQUIV = 12,
    AND_REVERSE = 13,
    AND_INVERTED = 14,
    OR_REVERSE = 15,
    OR_INVERTED = 16,
};
enum class RenderStencilOp : uint32_t {
    UNKNOWN = 0,
    KEEP = 1,
    ZERO = 2,
    REPLACE = 3,
    INCREMENT_AND_CLAMP = 4,
    DECREMENT_AND_CLAMP = 5,
    INVERT = 6,
    INCREMENT_AND_WRAP = 7,
    DECREMENT_AND_WRAP = 8,
};

enum class RenderColorWriteEnable : uint8_t { NONE = 0, RED = 0x1, GREEN = 0x2, BLUE = 0x4, ALPHA = 0x8, ALL = 0xF };
constexpr RenderColorWriteEnable operator|(RenderColorWriteEnable a, RenderColorWriteEnable b) {
    return RenderColorWriteEnable(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

enum class RenderInputSlotClassification : uint32_t { UNKNOWN = 0, PER_VERTEX_DATA = 1, PER_INSTANCE_DATA = 2 };

enum class RenderBarrierStages : uint32_t { NONE = 0, GRAPHICS = 0x1, COMPUTE = 0x2, COPY = 0x4 };
VORNE_BITSET_OPERATORS(RenderBarrierStages)

enum class RenderTextureLayout : uint32_t {
    UNKNOWN = 0,
    GENERAL = 1,
    SHADER_READ = 2,
    COLOR_WRITE = 3,
    DEPTH_WRITE = 4,
    DEPTH_READ = 5,
    COPY_SOURCE = 6,
    COPY_DEST = 7,
    RESOLVE_SOURCE = 8,
    RESOLVE_DEST = 9,
    PRESENT = 10,
};
enum class RenderBufferAccess : uint32_t { UNKNOWN = 0, READ = 1, WRITE = 2 };
enum class RenderTextureCopyType : uint32_t { UNKNOWN = 0, SUBRESOURCE = 1, PLACED_FOOTPRINT = 2 };
enum class RenderResolveMode : uint32_t { MIN = 0, MAX = 1, AVERAGE = 2 };
enum class RenderAccelerationStructureType : uint32_t { UNKNOWN = 0, TOP_LEVEL = 1, BOTTOM_LEVEL = 2 };
enum class RenderRaytracingPipelineLibrarySymbolType : uint32_t {
    UNKNOWN = 0,
    RAYGEN = 1,
    MISS = 2,
    CLOSEST_HIT = 3,
    ANY_HIT = 4,
    INTERSECTION = 5,
    CALLABLE = 6,
};

// Size of one pixel in bytes, or of one 4x4 block for the block-compressed
// formats; 1 for UNKNOWN and for values past the table.
uint32_t format_bytes_per_pixel(RenderFormat format);

// True for the block-compressed formats (BC1 to BC7).
bool format_is_block_compressed(RenderFormat format);

// The DXGI_FORMAT number of a format: 0 (DXGI_FORMAT_UNKNOWN) for UNKNOWN and
// 0xFFFFFFFF for values past the table. Depth with stencil maps to the typeless
// R32G8X24 layout so that it can also be viewed as a texture.
uint32_t to_dxgi_format(RenderFormat format);

struct RenderViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

struct RenderRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct RenderBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t front = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t back = 0;
};

struct RenderColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// Byte range, end exclusive.
struct RenderRange {
    uint64_t begin = 0;
    uint64_t end = 0;
};

struct RenderBufferReference {
    const RenderBuffer* ref = nullptr;
    uint64_t offset = 0;
};

struct RenderIndexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
    RenderFormat format = RenderFormat::UNKNOWN;  // R32_UINT, R16_UINT or R8_UINT
};

// The stride comes from the matching input slot; a view without a buffer is allowed.
struct RenderVertexBufferView {
    RenderBufferReference buffer;
    uint32_t size = 0;
};

struct RenderInputSlot {
    uint32_t index = 0;
    uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::PER_VERTEX_DATA;
};

struct RenderBufferBarrier {
    const RenderBuffer* buffer = nullptr;
    RenderBufferAccess access = RenderBufferAccess::UNKNOWN;
};

struct RenderTextureBarrier {
    const RenderTexture* texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;  // the layout to move to
};

// A texture subresource, or a placed footprint inside a buffer: `mipLevel` and
// `arrayIndex` apply to SUBRESOURCE, the footprint fields to PLACED_FOOTPRINT.
struct RenderTextureCopyLocation {
    const RenderTexture* texture = nullptr;
    const RenderBuffer* buffer = nullptr;
    RenderTextureCopyType type = RenderTextureCopyType::UNKNOWN;
    uint32_t mipLevel = 0;
    uint32_t arrayIndex = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t rowWidth = 0;  // texels per row
    uint64_t offset = 0;    // bytes into the buffer
};

// One sample position in 1/16 pixel units, -8 to 7.
struct RenderSampleLocation {
    int8_t x = 0;
    int8_t y = 0;
};

struct RenderMultisampling {
    uint32_t sampleCount = 1;
    RenderSampleLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

// Either `color`, or `depth` with `stencil`, depending on the format.
struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderColor color;
    float depth = 0.0f;
    uint8_t stencil = 0;
};

struct RenderPipelineProgram {
    uint32_t index = 0;
};

// The native window: an SDL window here.
using RenderWindow = platform::NativeWindow;

struct RenderSwapChainDesc {
    RenderWindow window = nullptr;
    RenderFormat format = RenderFormat::UNKNOWN;
    uint32_t textureCount = 0;
    bool usePresentWait = false;
    uint32_t maxFrameLatency = 0;
};

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

struct RenderDeviceDescription {
    std::string name = "Unknown";
    RenderDeviceType type = RenderDeviceType::UNKNOWN;
    uint32_t vendor = 0;
    uint64_t driverVersion = 0;
    uint64_t dedicatedVideoMemory = 0;
};

struct RenderDeviceCapabilities {
    bool geometryShader = false;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool samplerMirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    uint64_t maxTextureSize = 0;
    bool preferHDR = false;
    bool uma = false;
};

}  // namespace vorne
