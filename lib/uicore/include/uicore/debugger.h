// The debugger hooks of the UI core. There is no visual debugger in this build:
// the interface keeps the attached context and the visibility the UI asks for, so
// that start-up, shutdown and the debug key work, and logs once that it is not
// available when it is first shown.
#pragma once

#include "uicore/context.h"

namespace Rml::Debugger {

// Attaches the debugger to a context; false for a null context or when it is
// already initialised.
bool Initialise(Context* context);
void Shutdown();
// Moves the debugger to another context; false when it is not initialised.
bool SetContext(Context* context);
Context* GetContext();
// Shows or hides the debugger; ignored when it is not initialised.
void SetVisible(bool visibility);
bool IsVisible();

}  // namespace Rml::Debugger
