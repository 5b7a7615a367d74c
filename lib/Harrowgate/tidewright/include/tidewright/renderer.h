#pragma once
// The runtime's side of the renderer. The runtime does not know the renderer:
// it drives an abstract RendererContext that the port makes on request, and it
// keeps the graphics settings that the settings model pushes, for the renderer
// and the port's wide-screen hooks to read.
#include <cstdint>
#include <memory>
#include <string>

namespace tidewright {
struct OSTask;
}

namespace tidewright::renderer {

// Graphics APIs as the settings and the renderer number them.
enum class GraphicsApi : std::uint32_t { Auto = 0, D3D12 = 1, Vulkan = 2, Metal = 3 };

// How the renderer's start-up went; anything but Success means it cannot draw.
enum class SetupResult : std::uint32_t {
    Success = 0,
    DynamicLibrariesNotFound = 1,
    InvalidGraphicsApi = 2,
    GraphicsApiFailure = 3,
    GraphicsDeviceNotFound = 4,
};

// Values of the HUD placement option ("hr_option").
enum class HudPlacement : std::uint32_t { Original = 0, Clamp16x9 = 1, Expand = 2 };

// The graphics options, as the settings model ("graphics" config) holds them.
// Values are the options' raw numbers, so a renderer compares them field by field.
class GraphicsConfig {
public:
    GraphicsConfig() = default;
    GraphicsConfig(const GraphicsConfig&) = default;
    GraphicsConfig& operator=(const GraphicsConfig&) = default;
    virtual ~GraphicsConfig();

    bool developer_mode = false;       // "developer_mode"
    std::uint32_t res_option = 0;      // "res_option": resolution
    std::uint32_t wm_option = 0;       // "wm_option": window mode
    std::uint32_t hr_option = 0;       // "hr_option": HudPlacement
    std::uint32_t api_option = 0;      // "api_option": GraphicsApi
    std::uint32_t ar_option = 0;       // "ar_option": aspect ratio
    std::uint32_t msaa_option = 0;     // "msaa_option": anti-aliasing
    std::uint32_t rr_option = 0;       // "rr_option": refresh rate mode
    std::uint32_t hpfb_option = 0;     // "hpfb_option": high-precision framebuffer
    std::int32_t rr_manual_value = 0;  // "rr_manual_value": see manual_refresh_rate_from_setting
    std::uint32_t ds_option = 0;       // "ds_option": downsampling
};

bool operator==(const GraphicsConfig& a, const GraphicsConfig& b);

// The manual refresh rate setting is a double; the configuration keeps it as an
// integer truncated toward zero (59.94 becomes 59). Values outside the 32-bit
// range are clamped to it and NaN becomes 0.
std::int32_t manual_refresh_rate_from_setting(double value);

// The native window the renderer draws into and the thread that made it.
struct WindowHandle {
    void* window = nullptr;
    std::uint32_t thread_id = 0;
};

// The renderer as the runtime drives it. The Gfx Thread makes it, calls every
// operation on it from that thread alone, and destroys it.
class RendererContext {
public:
    virtual ~RendererContext();
    // False when start-up failed; get_setup_result then says why.
    virtual bool valid() = 0;
    virtual SetupResult get_setup_result() const = 0;
    // The API the renderer ended up using (Auto resolved).
    virtual GraphicsApi get_chosen_graphics_api() const = 0;
    // Applies `new_config`; false when nothing the renderer compares differs
    // from `old_config`, in which case it changes nothing.
    virtual bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    // Switches the renderer to presenting early (the runtime itself never asks).
    virtual void set_present_early() = 0;
    // Runs one graphics task: recognises its microcode (+0x10, +0x18) and hands
    // over the display list at +0x30.
    virtual void send_dl(const OSTask* task) = 0;
    // Draws a placeholder frame into this framebuffer, so presentation goes on
    // without game graphics.
    virtual void send_dummy_workload(std::uint32_t framebuffer) = 0;
    // One retrace: presents with the video registers found at events_get_state().
    virtual void update_screen() = 0;
    // Ends the renderer's work before the context is destroyed.
    virtual void shutdown() = 0;
    virtual std::uint32_t get_display_framerate() const = 0;
    virtual float get_resolution_scale() const = 0;
};

// A renderer that draws nothing: the window stays blank. What the port uses
// until it has a renderer, and a base for stand-ins that override one entry.
class BlankRendererContext : public RendererContext {
public:
    bool valid() override { return true; }
    SetupResult get_setup_result() const override { return SetupResult::Success; }
    GraphicsApi get_chosen_graphics_api() const override { return GraphicsApi::Vulkan; }
    bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) override {
        return !(old_config == new_config);
    }
    void set_present_early() override {}
    void send_dl(const OSTask*) override {}
    void send_dummy_workload(std::uint32_t) override {}
    void update_screen() override {}
    void shutdown() override {}
    std::uint32_t get_display_framerate() const override { return 60; }
    float get_resolution_scale() const override { return 1.0f; }
};

// The port's renderer entries.
struct RendererCallbacks {
    // Required: makes the renderer (it may come back not valid).
    std::unique_ptr<RendererContext> (*create_render_context)(std::uint8_t* rdram, WindowHandle window, bool developer_mode);
    // Optional: the display name of a graphics API for error messages.
    void (*get_graphics_api_name)(std::string& out, GraphicsApi api);
};

// Stores the port's entries; call before the Gfx Thread starts.
void set_renderer_callbacks(const RendererCallbacks& callbacks);

// Asks the port for a renderer. Without a registered creator this is a fatal
// configuration error: it tells the player and ends the process.
std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window, bool developer_mode);

// "Auto", "D3D12", "Vulkan", "Metal" or "[Unknown graphics API]", unless the
// port names APIs itself.
std::string graphics_api_name(GraphicsApi api);

// Stores a copy of the options (not the caller's class) and tells the Gfx
// Thread to apply them. Any thread.
void set_graphics_config(const GraphicsConfig& config);
// A copy of the current options; all zero until the first set_graphics_config.
GraphicsConfig get_graphics_config();

}  // namespace tidewright::renderer
