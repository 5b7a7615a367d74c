#pragma once
// The frames that settings-style pages share: a header or footer bar with a
// left and a right group, a two-column body, a page stacking them, and the
// row of tabs in a tabbed modal's header.
#include <functional>
#include <string_view>
#include <vector>

#include "kestroui/ui/core/element.h"
#include "kestroui/ui/elements/basic.h"

namespace kestroui {

class ConfigHeaderFooter : public Element {
public:
    ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header);
    std::string_view get_type_name() const override { return "ConfigHeaderFooter"; }
    Container* left = nullptr;
    Container* right = nullptr;
};

class ConfigBody : public Element {
public:
    ConfigBody(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ConfigBody"; }
    Element* left = nullptr;
    Element* right = nullptr;
};

class ConfigPage : public Element {
public:
    ConfigPage(ResourceId id, Element* parent, std::uint32_t events_mask);
    std::string_view get_type_name() const override { return "ConfigPage"; }
    Element* show_header();
    void hide_header();
    // The footer carries the page's rounded bottom corners while shown.
    Element* show_footer();
    void hide_footer();
    ConfigHeaderFooter* header = nullptr;
    ConfigBody* body = nullptr;
    ConfigHeaderFooter* footer = nullptr;
};

class TabSet;

class Tab : public Element {
public:
    Tab(ResourceId id, TabSet* parent, int index, std::string_view label, std::function<void(int)> on_pressed);
    std::string_view get_type_name() const override { return "Tab"; }
    void set_selected(bool selected);
    bool is_selected() const { return selected_; }
    bool is_tab_enabled() const { return enabled_; }
    void set_tab_enabled(bool enabled);

protected:
    void process_event(const Event& event) override;

private:
    void show_indicator();

    Style hover_style_{ResourceId{}};
    Style checked_style_{ResourceId{}};
    Style focus_style_{ResourceId{}};
    Style disabled_style_{ResourceId{}};
    int index_;
    bool selected_ = false;
    std::function<void(int)> on_pressed_;
    Label* label_ = nullptr;
    Element* indicator_ = nullptr;
    bool enabled_ = true;
};

class TabSet : public Element {
public:
    TabSet(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "TabSet"; }
    // Appends a tab; the first becomes the active one without notification.
    int add_tab(std::string_view label);
    // Ignored for an index past the tabs or the active one.
    void set_active_tab(int index, bool notify);
    int get_active_tab() const { return active_; }
    void focus_active_tab();
    // The next enabled tab from `from` in the direction, wrapping; `from` itself
    // when it is the only enabled one, -1 when none is enabled.
    int get_next_tab_index(int from, int direction) const;
    // A disabled tab is hidden; disabling the active one moves the selection on.
    void set_tab_enabled(int index, bool enabled);
    void set_change_callback(std::function<void(int)> on_change) { on_change_ = std::move(on_change); }
    const std::vector<Tab*>& get_tabs() const { return tabs_; }

private:
    std::vector<Tab*> tabs_;
    std::function<void(int)> on_change_;
    int active_ = -1;
};

}  // namespace kestroui
