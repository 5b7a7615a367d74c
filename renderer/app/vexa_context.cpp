#include "vexa_context.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "kestro/mods.h"
#include "texture_pack_actions.h"
#include "tidewright/events.h"
#include "tidewright/graphics_actions.h"

namespace kestroui::renderer {

namespace {

using UC = Vexa::UserConfiguration;
using tidewright::renderer::GraphicsConfig;

std::mutex g_hooks_mutex;
FrontendHooks g_hooks;

FrontendHooks frontend_hooks() {
    std::lock_guard lock(g_hooks_mutex);
    return g_hooks;
}

// Nothing outside the renderer reads these; the console's task header, its
// signal-processor memories and the DP registers have no use here.
uint8_t g_header[64];
uint8_t g_dmem[4096];
uint8_t g_imem[4096];
uint32_t g_registers[9];

void check_interrupts() {}

[[noreturn]] void unhandled(const char* what) {
    std::fprintf(stderr, "Unhandled `%s` ?\n", what);
    std::exit(1);
}

constexpr uint32_t kTaskAddressMask = 0x3FFFFFF;

}  // namespace

void set_frontend_hooks(const FrontendHooks& hooks) {
    std::lock_guard lock(g_hooks_mutex);
    g_hooks = hooks;
}

uint32_t msaa_level_from_masks(bool sampleLocations, uint32_t colorMask, uint32_t depthMask) {
    if (!sampleLocations) return 0;
    const uint32_t mask = colorMask & depthMask;
    if ((mask & 2) == 0) return 0;
    if ((mask & 4) == 0) return 1;
    if ((mask & 8) != 0) return 3;
    return 2;
}

void VexaContext::applyGraphicsConfig(const GraphicsConfig& config, UC& userConfig) {
    const int32_t ds = static_cast<int32_t>(config.ds_option) >= 2 ? static_cast<int32_t>(config.ds_option) : 1;
    switch (config.res_option) {
    case 0:
        userConfig.resolution = UC::Resolution::Manual;
        userConfig.resolutionMultiplier = ds;
        userConfig.downsampleMultiplier = ds;
        break;
    case 1:
        userConfig.resolution = UC::Resolution::Manual;
        userConfig.resolutionMultiplier = 2.0 * ds;
        userConfig.downsampleMultiplier = ds;
        break;
    default:
        userConfig.resolution = UC::Resolution::WindowIntegerScale;
        userConfig.downsampleMultiplier = 1;
        break;
    }
    switch (config.hr_option) {
    case 1:
        userConfig.extAspectRatio = UC::AspectRatio::Manual;
        userConfig.extAspectTarget = 16.0 / 9.0;
        break;
    case 2: userConfig.extAspectRatio = UC::AspectRatio::Expand; break;
    default: userConfig.extAspectRatio = UC::AspectRatio::Original; break;
    }
    static constexpr UC::AspectRatio kAspect[] = {UC::AspectRatio::Original, UC::AspectRatio::Expand,
                                                  UC::AspectRatio::Manual, UC::AspectRatio::Original,
                                                  UC::AspectRatio::Expand};
    if (config.ar_option < std::size(kAspect)) userConfig.aspectRatio = kAspect[config.ar_option];
    userConfig.aspectFill = config.ar_option == 3;
    userConfig.aspectHybrid = config.ar_option == 4;
    userConfig.aspectExpandCap = config.ar_option == 1;
    if (config.ar_option == 1) userConfig.extAspectRatio = UC::AspectRatio::Expand;
    userConfig.antialiasing = static_cast<UC::Antialiasing>(config.msaa_option);
    userConfig.refreshRate = static_cast<UC::RefreshRate>(config.rr_option);
    userConfig.refreshRateTarget = config.rr_manual_value;
    switch (config.hpfb_option) {
    case 0: userConfig.internalColorFormat = UC::InternalColorFormat::Automatic; break;
    case 1: userConfig.internalColorFormat = UC::InternalColorFormat::High; break;
    case 2: userConfig.internalColorFormat = UC::InternalColorFormat::Standard; break;
    default: break;
    }
    userConfig.displayBuffering = 1;
    // A wild value from the settings file must not reach the frame planning.
    userConfig.validate();
}

VexaContext::VexaContext(uint8_t* rdram, tidewright::renderer::WindowHandle window, uint32_t presentationMode,
                         bool developerMode, Vexa::ServiceFactory& services) {
    enabledTexturePacks.max_load_factor(1.0f);
    secondaryDisabledTexturePacks.max_load_factor(1.0f);
    const FrontendHooks hooks = frontend_hooks();
    if (hooks.install_render_hooks != nullptr) hooks.install_render_hooks();

    Vexa::ApplicationCore core;
    core.window = window.window;
    core.header = g_header;
    core.rdram = rdram;
    core.dmem = g_dmem;
    core.imem = g_imem;
    for (size_t i = 0; i < core.registers.size(); ++i) core.registers[i] = &g_registers[i];
    const tidewright::ViRegisters* vi = tidewright::events_get_state();
    for (size_t i = 0; i < core.viRegisters.size(); ++i) core.viRegisters[i] = &(*vi)[i];
    core.checkInterrupts = check_interrupts;
    Vexa::ApplicationConfiguration appConfig;
    appConfig.appId = "vexa";
    appConfig.useSystemDataFolder = false;
    appConfig.useConfigurationFile = false;
    application = std::make_unique<Vexa::Application>(core, appConfig, services);

    const GraphicsConfig config = tidewright::renderer::get_graphics_config();
    applyGraphicsConfig(config, application->userConfig);
    application->userConfig.developerMode = developerMode;
    application->enhancementConfig.forceBranch = true;
    application->enhancementConfig.scaleLOD = true;
    application->enhancementConfig.presentationMode =
        static_cast<Vexa::EnhancementConfiguration::Presentation>(presentationMode);
    switch (config.api_option) {
    case 1: application->userConfig.graphicsAPI = UC::GraphicsAPI::D3D12; break;
    case 2: application->userConfig.graphicsAPI = UC::GraphicsAPI::Vulkan; break;
    case 3: application->userConfig.graphicsAPI = UC::GraphicsAPI::Metal; break;
    default: application->userConfig.graphicsAPI = UC::GraphicsAPI::Automatic; break;
    }

    const auto result = application->setup(window.thread_id);
    if (static_cast<uint32_t>(result) > 4) unhandled("Vexa::Application::SetupResult");
    setupResult = static_cast<uint32_t>(result);
    if (application->chosenGraphicsAPI > 3) unhandled("Vexa::UserConfiguration::GraphicsAPI");
    static constexpr uint32_t kRuntimeApi[] = {1, 2, 3, 0};
    chosenGraphicsAPI = kRuntimeApi[application->chosenGraphicsAPI];
    if (setupResult != 0) {
        application.reset();
        return;
    }
    application->setFullScreen(config.wm_option == 1);
    vorne::RenderDevice& device = *application->device;
    const bool sampleLocations = device.get_capabilities().sampleLocations;
    const uint32_t level =
        msaa_level_from_masks(sampleLocations, device.get_format_query(vorne::RenderFormat::R8G8B8A8_UNORM),
                              device.get_format_query(vorne::RenderFormat::D32_FLOAT));
    if (hooks.set_max_msaa_level != nullptr) hooks.set_max_msaa_level(static_cast<int>(level));
    if (hooks.update_msaa_availability != nullptr) hooks.update_msaa_availability(sampleLocations);
}

VexaContext::~VexaContext() = default;

tidewright::renderer::SetupResult VexaContext::get_setup_result() const {
    return static_cast<tidewright::renderer::SetupResult>(setupResult);
}

tidewright::renderer::GraphicsApi VexaContext::get_chosen_graphics_api() const {
    return static_cast<tidewright::renderer::GraphicsApi>(chosenGraphicsAPI);
}

bool VexaContext::update_config(const GraphicsConfig& oldConfig, const GraphicsConfig& newConfig) {
    if (oldConfig == newConfig) return false;
    if (oldConfig.wm_option != newConfig.wm_option) application->setFullScreen(newConfig.wm_option == 1);
    applyGraphicsConfig(newConfig, application->userConfig);
    const bool resetTargets = oldConfig.res_option != newConfig.res_option || oldConfig.ar_option != newConfig.ar_option ||
                              oldConfig.msaa_option != newConfig.msaa_option || oldConfig.ds_option != newConfig.ds_option;
    application->updateUserConfiguration(resetTargets);
    if (oldConfig.msaa_option != newConfig.msaa_option) application->updateMultisampling();
    return true;
}

void VexaContext::set_present_early() {
    application->enhancementConfig.presentationMode = Vexa::EnhancementConfiguration::Presentation::PresentEarly;
    application->updateEnhancementConfiguration();
}

void VexaContext::processTexturePackActions() {
    bool any = false;
    TexturePackAction action;
    while (try_dequeue_texture_pack_action(action)) {
        any = true;
        switch (action.type) {
        case TexturePackAction::Type::Enable: enabledTexturePacks.insert(action.modId); break;
        case TexturePackAction::Type::Disable: enabledTexturePacks.erase(action.modId); break;
        case TexturePackAction::Type::SecondaryEnable: secondaryDisabledTexturePacks.erase(action.modId); break;
        case TexturePackAction::Type::SecondaryDisable: secondaryDisabledTexturePacks.insert(action.modId); break;
        case TexturePackAction::Type::Update: break;
        }
    }
    if (!any) return;
    std::vector<std::string> ids;
    for (const std::string& id : enabledTexturePacks) {
        if (secondaryDisabledTexturePacks.count(id) == 0) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<Vexa::ReplacementDirectory> directories;
    for (const std::string& id : ids) directories.push_back({kestro::mods_get_mod_path_for_id(id), std::string()});
    if (directories.empty()) {
        application->textureCache->clearReplacements();
    } else {
        application->textureCache->loadReplacementDirectories(directories);
    }
}

void VexaContext::send_dl(const tidewright::OSTask* task) {
    processTexturePackActions();
    application->state->resetRSP();
    application->interpreter->selectMicrocode(task->ucode() & kTaskAddressMask, task->ucode_data() & kTaskAddressMask, true);
    application->processDisplayLists(application->core.rdram, task->data() & kTaskAddressMask);
}

void VexaContext::send_dummy_workload(uint32_t framebufferAddress) {
    Vexa::InterpreterState& state = *application->state;
    state.beginTiming();
    state.rdpSetColorImage(0, 2, 320, framebufferAddress);
    state.rdpSetOtherMode(0x00382C30, 0);
    state.rdpFillRect(0, 0, 1280, 960);
    state.fullSync();
    state.endTiming();
}

void VexaContext::update_screen() {
    const uint32_t rate = get_display_framerate();
    if (rate != lastDisplayRefreshRate) {
        const FrontendHooks hooks = frontend_hooks();
        if (rate != 0 && hooks.update_refresh_rate_descriptions != nullptr) hooks.update_refresh_rate_descriptions(rate);
        lastDisplayRefreshRate = rate;
    }
    application->updateScreen();
}

void VexaContext::shutdown() {
    if (application != nullptr) application->end();
}

uint32_t VexaContext::get_display_framerate() const {
    if (application == nullptr || application->sharedResources == nullptr) return 0;
    std::lock_guard lock(application->sharedResources->mutex);
    return application->sharedResources->displayRefreshRate;
}

float VexaContext::get_resolution_scale() const {
    if (application == nullptr) return 1.0f;
    const UC& config = application->userConfig;
    if (config.resolution == UC::Resolution::Manual) return static_cast<float>(config.resolutionMultiplier);
    if (config.resolution == UC::Resolution::WindowIntegerScale && application->sharedResources != nullptr) {
        uint32_t height;
        {
            std::lock_guard lock(application->sharedResources->mutex);
            height = application->sharedResources->swapChainHeight;
        }
        if (height != 0) return std::max(1.0f, static_cast<float>((height + 239) / 240));
    }
    return 1.0f;
}

std::unique_ptr<tidewright::renderer::RendererContext> create_render_context(uint8_t* rdram,
                                                                             tidewright::renderer::WindowHandle window,
                                                                             uint32_t presentationMode, bool developerMode) {
    return std::make_unique<VexaContext>(rdram, window, presentationMode, developerMode);
}

}  // namespace kestroui::renderer
