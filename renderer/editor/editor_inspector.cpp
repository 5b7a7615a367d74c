#include "editor_inspector.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "thread_utilities.h"

namespace Vexa {

void imguiCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Dear ImGui check failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

namespace {

class EditorInspector final : public Inspector {
public:
    explicit EditorInspector(vorne::RenderSwapChain* swapChain) : swapChain_(swapChain) {
        // The headers we were built with must match the library's layout.
        IMGUI_CHECKVERSION();
        ImGuiContext* previous = ImGui::GetCurrentContext();
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        // No layout file until one is given: nothing is written beside the program.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::SetCurrentContext(previous);
    }
    ~EditorInspector() override {
        std::lock_guard lock(mutex_);
        ImGui::DestroyContext(context_);
    }

    void setIniPath(const std::filesystem::path& path) override {
        std::lock_guard lock(mutex_);
        iniPath_ = path.string();
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context_);
        ImGui::GetIO().IniFilename = iniPath_.empty() ? nullptr : iniPath_.c_str();
        if (!iniPath_.empty()) ImGui::LoadIniSettingsFromDisk(iniPath_.c_str());
        ImGui::SetCurrentContext(previous);
    }
    // Without a platform back end no input reaches Dear ImGui.
    bool wantsEvent(const SDL_Event&) override { return false; }
    bool handleWindowMessage(uint32_t, uint64_t, int64_t) override { return false; }
    // Without a renderer back end nothing is recorded. The present thread,
    // which owns the swap chain and resizes it, calls this over every frame
    // it presents: the frames that follow are sized after what it drew into.
    void draw(vorne::RenderCommandList*) override {
        std::lock_guard lock(mutex_);
        if (swapChain_ != nullptr && swapChain_->get_width() > 0 && swapChain_->get_height() > 0) {
            displaySize_[0] = static_cast<float>(swapChain_->get_width());
            displaySize_[1] = static_cast<float>(swapChain_->get_height());
        }
    }

    bool newFrame() override {
        mutex_.lock();
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(displaySize_[0], displaySize_[1]);
        const uint64_t now = timestampNow();
        io.DeltaTime = lastFrame_ == 0 || now <= lastFrame_ ? 1.0f / 60.0f : static_cast<float>(now - lastFrame_) / 1e9f;
        if (io.DeltaTime <= 0.0f) io.DeltaTime = 1.0f / 60.0f;
        lastFrame_ = now;
        ImGui::NewFrame();
        return true;
    }
    // The context stays current until another is made current or it is destroyed.
    void endFrame() override {
        ImGui::Render();
        mutex_.unlock();
    }

private:
    vorne::RenderSwapChain* swapChain_;
    // The swap chain's size when the present thread last drew the inspector.
    float displaySize_[2] = {1280.0f, 720.0f};
    ImGuiContext* context_ = nullptr;
    std::mutex mutex_;
    std::string iniPath_;
    uint64_t lastFrame_ = 0;
};

}  // namespace

std::unique_ptr<Inspector> createEditorInspector(vorne::RenderDevice*, vorne::RenderSwapChain* swapChain, uint32_t,
                                                 SDL_Window*) {
    return std::make_unique<EditorInspector>(swapChain);
}

namespace DrawCallDebugger {

bool draw(DrawCallDebuggerState& debugger, const WorkloadQueue*, uint64_t&) {
    ++debugger.drawCount;
    ImGui::TextUnformatted("The draw-call debugger is not available yet.");
    return false;
}

bool hasSelection(const DrawCallDebuggerState& debugger, const WorkloadQueue*) { return debugger.selectedDrawCall >= 0; }

void pickDrawCall(DrawCallDebuggerState& debugger, const WorkloadQueue*, std::array<float, 2> position) {
    debugger.picks.push_back(position);
}

}  // namespace DrawCallDebugger

namespace FreeCamera {

void update(CameraControlState& camera, std::array<float, 2> displaySize, std::array<float, 2> mouseMovement) {
    camera.displaySize = displaySize;
    camera.mouseMovement = mouseMovement;
    ++camera.updateCount;
}

}  // namespace FreeCamera

namespace PresetEditor {

void openDrawCall(PresetEditorState& editor, uint64_t key) {
    editor.openedDrawCallKey = key;
    ++editor.openedCount;
}

}  // namespace PresetEditor

}  // namespace Vexa
