#pragma once
// A bare interactive area that reports where the left button went down on it
// and, when draggable, where a drag started, moved and ended. Its owner
// styles it (the slider builds its track and handle from it).
#include <functional>
#include <vector>

#include "kestroui/ui/core/element.h"

namespace kestroui {

class Clickable : public Element {
public:
    Clickable(ResourceId id, Element* parent, bool draggable);
    std::string_view get_type_name() const override { return "Clickable"; }

    void add_pressed_callback(std::function<void(float x, float y)> callback);
    void add_dragged_callback(std::function<void(float x, float y, DragPhase phase)> callback);

protected:
    void process_event(const Event& event) override;

private:
    std::vector<std::function<void(float, float)>> pressed_callbacks_;
    std::vector<std::function<void(float, float, DragPhase)>> dragged_callbacks_;
};

}  // namespace kestroui
