#include "tidewright/renderer.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "kestro/errors.h"
#include "tidewright/graphics_actions.h"

namespace tidewright::renderer {

namespace {

std::atomic<std::unique_ptr<RendererContext> (*)(std::uint8_t*, WindowHandle, bool)> g_create_render_context{nullptr};
std::atomic<void (*)(std::string&, GraphicsApi)> g_get_graphics_api_name{nullptr};

// Never destroyed: the renderer's threads and the wide-screen hooks may still
// read it while the process ends.
struct ConfigStore {
    std::mutex mutex;
    GraphicsConfig config;
};
ConfigStore& config_store() {
    static ConfigStore* store = new ConfigStore();
    return *store;
}

}  // namespace

GraphicsConfig::~GraphicsConfig() = default;
RendererContext::~RendererContext() = default;

bool operator==(const GraphicsConfig& a, const GraphicsConfig& b) {
    return a.developer_mode == b.developer_mode && a.res_option == b.res_option && a.wm_option == b.wm_option &&
           a.hr_option == b.hr_option && a.api_option == b.api_option && a.ar_option == b.ar_option &&
           a.msaa_option == b.msaa_option && a.rr_option == b.rr_option && a.hpfb_option == b.hpfb_option &&
           a.rr_manual_value == b.rr_manual_value && a.ds_option == b.ds_option;
}

std::int32_t manual_refresh_rate_from_setting(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

void set_renderer_callbacks(const RendererCallbacks& callbacks) {
    g_create_render_context.store(callbacks.create_render_context);
    g_get_graphics_api_name.store(callbacks.get_graphics_api_name);
}

std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window, bool developer_mode) {
    auto* create = g_create_render_context.load();
    if (create == nullptr) {
        kestro::show_error_message("[Error] The mandatory render callback `create_render_context` was not registered");
        KESTRO_FATAL_EXIT();
    }
    return create(rdram, window, developer_mode);
}

std::string graphics_api_name(GraphicsApi api) {
    if (auto* name = g_get_graphics_api_name.load()) {
        std::string out;
        name(out, api);
        return out;
    }
    switch (api) {
    case GraphicsApi::Auto: return "Auto";
    case GraphicsApi::D3D12: return "D3D12";
    case GraphicsApi::Vulkan: return "Vulkan";
    case GraphicsApi::Metal: return "Metal";
    }
    return "[Unknown graphics API]";
}

void set_graphics_config(const GraphicsConfig& config) {
    ConfigStore& store = config_store();
    std::lock_guard lock(store.mutex);
    store.config = config;
    // Queued under the mutex, so updates reach the Gfx Thread in the order stored.
    queue_config_update();
}

GraphicsConfig get_graphics_config() {
    ConfigStore& store = config_store();
    std::lock_guard lock(store.mutex);
    return store.config;
}

}  // namespace tidewright::renderer
