// Process-wide entry points of the UI core.
#pragma once

#include "uicore/context.h"
#include "uicore/interfaces.h"

namespace Rml {

bool Initialise();
void Shutdown();
bool IsInitialised();

void SetSystemInterface(SystemInterface* system_interface);
// Never null: a default interface is used when none is set.
SystemInterface* GetSystemInterface();
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();

// Contexts are owned by the core until removed or shut down.
Context* CreateContext(const String& name, Vector2i dimensions);
bool RemoveContext(const String& name);
Context* GetContext(const String& name);
Context* GetContext(int index);
int GetNumContexts();

void RegisterPlugin(Plugin* plugin);
void UnregisterPlugin(Plugin* plugin);

}  // namespace Rml
