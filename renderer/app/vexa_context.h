#pragma once
// The renderer as the runtime drives it: the Gfx Thread's graphics tasks,
// screen updates, settings changes and placeholder frames become calls into
// the renderer application.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "application.h"
#include "tidewright/renderer.h"

namespace kestroui::renderer {

// What the settings and the UI let the renderer call; each hook does nothing
// until its owner registers it.
struct FrontendHooks {
    // Hands the UI's drawing hooks to the renderer (Vexa::setRenderHooks).
    void (*install_render_hooks)() = nullptr;
    // Receives the most samples the device offers: 0 none, 1 two, 2 four, 3 eight.
    void (*set_max_msaa_level)(int level) = nullptr;
    // Limits the antialiasing choices to that level.
    void (*update_msaa_availability)(bool sampleLocations) = nullptr;
    // Shows the display's refresh rate in the refresh-rate options.
    void (*update_refresh_rate_descriptions)(uint32_t hz) = nullptr;
};
void set_frontend_hooks(const FrontendHooks& hooks);

// The antialiasing level a device offers (0 none, 1 two, 2 four, 3 eight
// samples), from its sample-count masks for the colour and depth formats.
uint32_t msaa_level_from_masks(bool sampleLocations, uint32_t colorMask, uint32_t depthMask);

class VexaContext final : public tidewright::renderer::RendererContext {
public:
    VexaContext(uint8_t* rdram, tidewright::renderer::WindowHandle window, uint32_t presentationMode, bool developerMode,
                Vexa::ServiceFactory& services = Vexa::defaultServiceFactory());
    ~VexaContext() override;

    bool valid() override { return application != nullptr; }
    tidewright::renderer::SetupResult get_setup_result() const override;
    tidewright::renderer::GraphicsApi get_chosen_graphics_api() const override;
    bool update_config(const tidewright::renderer::GraphicsConfig& oldConfig,
                       const tidewright::renderer::GraphicsConfig& newConfig) override;
    void set_present_early() override;
    void send_dl(const tidewright::OSTask* task) override;
    void send_dummy_workload(uint32_t framebufferAddress) override;
    void update_screen() override;
    void shutdown() override;
    uint32_t get_display_framerate() const override;
    float get_resolution_scale() const override;

    // Maps the runtime's graphics settings onto the user configuration.
    static void applyGraphicsConfig(const tidewright::renderer::GraphicsConfig& config, Vexa::UserConfiguration& userConfig);
    void processTexturePackActions();

    uint32_t setupResult = 0;
    uint32_t chosenGraphicsAPI = 0;
    std::unique_ptr<Vexa::Application> application;
    std::unordered_set<std::string> enabledTexturePacks;
    std::unordered_set<std::string> secondaryDisabledTexturePacks;
    uint32_t lastDisplayRefreshRate = 0;
};

std::unique_ptr<tidewright::renderer::RendererContext> create_render_context(uint8_t* rdram,
                                                                             tidewright::renderer::WindowHandle window,
                                                                             uint32_t presentationMode, bool developerMode);

}  // namespace kestroui::renderer
