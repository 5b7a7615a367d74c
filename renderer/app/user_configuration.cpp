#include "user_configuration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace Vexa {

namespace {

using json = nlohmann::json;

// A value of the wrong type, worded as the JSON library words its own.
struct TypeError : std::runtime_error {
    explicit TypeError(const std::string& text) : std::runtime_error("[json.exception.type_error.302] " + text) {}
};

constexpr const char* kGraphicsAPITexts[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
constexpr const char* kResolutionTexts[] = {"Original", "WindowIntegerScale", "Manual"};
constexpr const char* kAntialiasingTexts[] = {"None", "MSAA2X", "MSAA4X", "MSAA8X"};
constexpr const char* kFilteringTexts[] = {"Nearest", "Linear", "AntiAliasedPixelScaling"};
constexpr const char* kAspectRatioTexts[] = {"Original", "Expand", "Manual"};
constexpr const char* kUpscale2DTexts[] = {"Original", "ScaledOnly", "All"};
constexpr const char* kRefreshRateTexts[] = {"Original", "Display", "Manual"};
constexpr const char* kInternalColorFormatTexts[] = {"Standard", "High", "Automatic"};
constexpr const char* kHardwareResolveTexts[] = {"Disabled", "Enabled", "Automatic"};

// A value without a text is written as the table's first text.
template <typename E, size_t N>
const char* enum_text(E value, const char* const (&texts)[N]) {
    const auto index = static_cast<uint32_t>(value);
    return index < N ? texts[index] : texts[0];
}

// Any JSON value that is not one of the texts reads as the table's first value.
template <typename E, size_t N>
E enum_from(const json& object, const char* key, E fallback, const char* const (&texts)[N]) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_string()) {
        const std::string& text = it->template get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i) {
            if (text == texts[i]) return static_cast<E>(i);
        }
    }
    return static_cast<E>(0);
}

double number_from(const json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    // The library would turn a boolean into a number; the file format does not.
    if (!it->is_number()) throw TypeError(std::string("type must be number, but is ") + it->type_name());
    return it->get<double>();
}

// A number outside the field's range would make the conversion to a 32-bit
// integer undefined, so it is clamped first (as the validation would).
int32_t integer_from(const json& object, const char* key, int32_t fallback, int32_t low, int32_t high) {
    const double value = number_from(object, key, fallback);
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

bool bool_from(const json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    return it->get<bool>();
}

template <typename E>
E clamp_enum(E value, uint32_t high) {
    return static_cast<E>(std::clamp<int32_t>(static_cast<int32_t>(value), 0, static_cast<int32_t>(high)));
}

double clamp_double(double value, double low, double high) {
    if (std::isnan(value)) return low;
    return std::clamp(value, low, high);
}

}  // namespace

void UserConfiguration::validate() {
    graphicsAPI = clamp_enum(graphicsAPI, 3);
    resolution = clamp_enum(resolution, 2);
    displayBuffering = std::clamp(displayBuffering, 0, 1);
    antialiasing = clamp_enum(antialiasing, 3);
    resolutionMultiplier = clamp_double(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    filtering = clamp_enum(filtering, 2);
    aspectRatio = clamp_enum(aspectRatio, 2);
    aspectTarget = clamp_double(aspectTarget, kMinimumAspectTarget, 100.0);
    extAspectRatio = clamp_enum(extAspectRatio, 2);
    extAspectTarget = clamp_double(extAspectTarget, kMinimumAspectTarget, 100.0);
    upscale2D = clamp_enum(upscale2D, 2);
    refreshRate = clamp_enum(refreshRate, 2);
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    internalColorFormat = clamp_enum(internalColorFormat, 2);
    hardwareResolve = clamp_enum(hardwareResolve, 2);
    if (graphicsAPI == GraphicsAPI::Metal) graphicsAPI = GraphicsAPI::Automatic;
}

uint32_t UserConfiguration::msaaSampleCount() const { return sampleCountForLevel(static_cast<uint32_t>(antialiasing)); }

uint32_t UserConfiguration::sampleCountForLevel(uint32_t level) {
    switch (level) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    default: return 1;
    }
}

UserConfiguration::GraphicsAPI UserConfiguration::resolveGraphicsAPI(GraphicsAPI api) {
    if (api == GraphicsAPI::Automatic || api == GraphicsAPI::D3D12) return GraphicsAPI::Vulkan;
    return api;
}

bool UserConfiguration::isGraphicsAPISupported(GraphicsAPI api) {
    return api != GraphicsAPI::Metal && api != GraphicsAPI::D3D12;
}

bool UserConfiguration::write(std::ostream& stream) const {
    json c;
    c["graphicsAPI"] = enum_text(graphicsAPI, kGraphicsAPITexts);
    c["resolution"] = enum_text(resolution, kResolutionTexts);
    c["displayBuffering"] = displayBuffering;
    c["antialiasing"] = enum_text(antialiasing, kAntialiasingTexts);
    c["resolutionMultiplier"] = resolutionMultiplier;
    c["downsampleMultiplier"] = downsampleMultiplier;
    c["filtering"] = enum_text(filtering, kFilteringTexts);
    c["aspectRatio"] = enum_text(aspectRatio, kAspectRatioTexts);
    c["aspectTarget"] = aspectTarget;
    c["extAspectRatio"] = enum_text(extAspectRatio, kAspectRatioTexts);
    c["extAspectTarget"] = extAspectTarget;
    c["upscale2D"] = enum_text(upscale2D, kUpscale2DTexts);
    c["threePointFiltering"] = threePointFiltering;
    c["refreshRate"] = enum_text(refreshRate, kRefreshRateTexts);
    c["refreshRateTarget"] = refreshRateTarget;
    c["internalColorFormat"] = enum_text(internalColorFormat, kInternalColorFormatTexts);
    c["hardwareResolve"] = enum_text(hardwareResolve, kHardwareResolveTexts);
    c["idleWorkActive"] = idleWorkActive;
    c["developerMode"] = developerMode;
    json document;
    document["configuration"] = std::move(c);
    stream << document.dump(4) << '\n';
    stream.flush();
    return !stream.bad();
}

bool UserConfiguration::read(std::istream& stream) {
    const UserConfiguration defaults;
    UserConfiguration result;
    try {
        // get<object_t> raises the library's type error for anything but an object.
        const json::object_t document = json::parse(stream).get<json::object_t>();
        const auto member = document.find("configuration");
        if (member != document.end()) {
            const json c = member->second.get<json::object_t>();
            result.graphicsAPI = enum_from(c, "graphicsAPI", defaults.graphicsAPI, kGraphicsAPITexts);
            result.resolution = enum_from(c, "resolution", defaults.resolution, kResolutionTexts);
            result.displayBuffering = integer_from(c, "displayBuffering", defaults.displayBuffering, 0, 1);
            result.antialiasing = enum_from(c, "antialiasing", defaults.antialiasing, kAntialiasingTexts);
            result.resolutionMultiplier = number_from(c, "resolutionMultiplier", defaults.resolutionMultiplier);
            result.downsampleMultiplier = integer_from(c, "downsampleMultiplier", defaults.downsampleMultiplier, 1, 32);
            result.filtering = enum_from(c, "filtering", defaults.filtering, kFilteringTexts);
            result.aspectRatio = enum_from(c, "aspectRatio", defaults.aspectRatio, kAspectRatioTexts);
            result.aspectTarget = number_from(c, "aspectTarget", defaults.aspectTarget);
            result.extAspectRatio = enum_from(c, "extAspectRatio", defaults.extAspectRatio, kAspectRatioTexts);
            result.extAspectTarget = number_from(c, "extAspectTarget", defaults.extAspectTarget);
            result.upscale2D = enum_from(c, "upscale2D", defaults.upscale2D, kUpscale2DTexts);
            result.threePointFiltering = bool_from(c, "threePointFiltering", defaults.threePointFiltering);
            result.refreshRate = enum_from(c, "refreshRate", defaults.refreshRate, kRefreshRateTexts);
            result.refreshRateTarget = integer_from(c, "refreshRateTarget", defaults.refreshRateTarget, 10, 1000);
            result.internalColorFormat =
                enum_from(c, "internalColorFormat", defaults.internalColorFormat, kInternalColorFormatTexts);
            result.hardwareResolve = enum_from(c, "hardwareResolve", defaults.hardwareResolve, kHardwareResolveTexts);
            result.idleWorkActive = bool_from(c, "idleWorkActive", defaults.idleWorkActive);
            result.developerMode = bool_from(c, "developerMode", defaults.developerMode);
        }
    } catch (const json::exception& error) {
        std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
        *this = defaults;
        return false;
    } catch (const TypeError& error) {
        std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
        *this = defaults;
        return false;
    }
    *this = result;
    return !stream.bad();
}

}  // namespace Vexa
