#include "uicore/debugger.h"

#include "internal.h"

namespace Rml::Debugger {

namespace {
// The debugger's state; as a plug-in it forgets a context that is destroyed and
// resets when the core shuts down.
class DebuggerState : public Plugin {
public:
    int GetEventClasses() override { return EVT_BASIC; }
    void OnShutdown() override { Reset(); }
    void OnContextDestroy(Context* destroyed) override {
        if (destroyed == context) {
            context = nullptr;
            visible = false;
        }
    }
    void Reset() {
        initialised = false;
        context = nullptr;
        visible = false;
    }

    bool initialised = false;
    bool told = false;
    bool visible = false;
    Context* context = nullptr;
};

DebuggerState& State() {
    static DebuggerState state;
    return state;
}
}  // namespace

bool Initialise(Context* context) {
    DebuggerState& s = State();
    if (s.initialised || !context) return false;
    s.initialised = true;
    s.context = context;
    s.visible = false;
    RegisterPlugin(&s);
    return true;
}

void Shutdown() {
    DebuggerState& s = State();
    if (!s.initialised) return;
    UnregisterPlugin(&s);
    s.Reset();
}

bool SetContext(Context* context) {
    DebuggerState& s = State();
    if (!s.initialised) return false;
    s.context = context;
    if (!context) s.visible = false;
    return true;
}

Context* GetContext() { return State().context; }

void SetVisible(bool visibility) {
    DebuggerState& s = State();
    if (!s.initialised) return;
    s.visible = visibility && s.context;
    if (s.visible && !s.told) {
        s.told = true;
        Log::Message(Log::LT_INFO, "The UI debugger is not available in this build");
    }
}

bool IsVisible() { return State().visible; }

}  // namespace Rml::Debugger
