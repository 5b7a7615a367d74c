// Layout comes with the layout engine; until then documents have no geometry.
#include "internal.h"

namespace Rml {

void ElementDocument::UpdateLayout() { layout_dirty_ = false; }

Element* Context::GetElementAtPoint(Vector2f, const Element*) const { return nullptr; }

}  // namespace Rml
