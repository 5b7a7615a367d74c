#pragma once
// The renderer's own settings record. The renderer context fills most of it from
// the program's graphics settings; it can also live in "vexa.json".
#include <cstdint>
#include <iosfwd>

namespace Vexa {

struct UserConfiguration {
    enum class GraphicsAPI : uint32_t { D3D12 = 0, Vulkan = 1, Metal = 2, Automatic = 3 };
    enum class Resolution : uint32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
    enum class Antialiasing : uint32_t { None = 0, MSAA2X = 1, MSAA4X = 2, MSAA8X = 3 };
    enum class Filtering : uint32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };
    enum class AspectRatio : uint32_t { Original = 0, Expand = 1, Manual = 2 };
    enum class Upscale2D : uint32_t { Original = 0, ScaledOnly = 1, All = 2 };
    enum class RefreshRate : uint32_t { Original = 0, Display = 1, Manual = 2 };
    enum class InternalColorFormat : uint32_t { Standard = 0, High = 1, Automatic = 2 };
    enum class HardwareResolve : uint32_t { Disabled = 0, Enabled = 1, Automatic = 2 };

    // 16/9 as the single-precision value the aspect fields start from.
    static constexpr double kDefaultAspectTarget = static_cast<double>(16.0f / 9.0f);
    static constexpr double kMinimumAspectTarget = static_cast<double>(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;
    Resolution resolution = Resolution::WindowIntegerScale;
    int32_t displayBuffering = 0;  // 1: three swap-chain images, 0: two
    Antialiasing antialiasing = Antialiasing::None;
    double resolutionMultiplier = 2.0;
    int32_t downsampleMultiplier = 1;
    Filtering filtering = Filtering::AntiAliasedPixelScaling;
    AspectRatio aspectRatio = AspectRatio::Original;
    double aspectTarget = kDefaultAspectTarget;
    AspectRatio extAspectRatio = AspectRatio::Original;
    double extAspectTarget = kDefaultAspectTarget;
    // Never stored: set from the aspect-ratio setting by the renderer context.
    bool aspectFill = false;
    bool aspectHybrid = false;
    bool aspectExpandCap = false;
    Upscale2D upscale2D = Upscale2D::ScaledOnly;
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;
    int32_t refreshRateTarget = 60;
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic;
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;
    bool idleWorkActive = true;
    bool developerMode = false;

    // Clamps every field to its range; Metal becomes Automatic.
    void validate();

    // 2, 4 or 8 samples for the three MSAA levels, 1 otherwise.
    uint32_t msaaSampleCount() const;
    static uint32_t sampleCountForLevel(uint32_t level);

    // The API that runs for a choice: this platform draws with Vulkan whatever
    // was asked, except that Metal stays Metal (and is refused).
    static GraphicsAPI resolveGraphicsAPI(GraphicsAPI api);
    static bool isGraphicsAPISupported(GraphicsAPI api);

    // Reads a whole "vexa.json" document. A document that cannot be read or holds
    // a value of the wrong type prints "JSON parsing error: ...", leaves the
    // defaults and returns false. Not validated here.
    bool read(std::istream& stream);
    // Writes the document with its keys in byte order, indented by 4.
    bool write(std::ostream& stream) const;

    bool operator==(const UserConfiguration&) const = default;
};

}  // namespace Vexa
