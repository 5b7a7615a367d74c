#pragma once
// Modal dialogs: a darkened overlay, a centred frame with a header bar and a
// body, a row of button prompts along the bottom edge of the window, and a
// table from menu actions to callbacks. A tabbed modal adds a row of tabs in
// the header and shows one tab's page at a time, built on the frame after the
// tab was selected and never inside the selection call. Every modal lives
// alone in a UI context of its own.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestroui/config/config_registry.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/menus/page_frames.h"

namespace kestroui {

// The full-window backdrop behind a modal's frame; it ignores its events.
class ModalOverlay : public Element {
public:
    ModalOverlay(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ModalOverlay"; }
    Element* modal = nullptr;
};

// One tab of a tabbed modal.
class TabContext {
public:
    TabContext(std::string name, std::string id, std::function<void(ContextId, Element*)> create_contents,
               std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close)
        : name(std::move(name)),
          id(std::move(id)),
          create_contents(std::move(create_contents)),
          can_close(std::move(can_close)),
          on_close(std::move(on_close)) {}
    virtual ~TabContext() = default;
    TabContext(const TabContext&) = default;
    TabContext(TabContext&&) = default;
    TabContext& operator=(const TabContext&) = default;
    TabContext& operator=(TabContext&&) = default;

    std::string name;
    std::string id;
    std::function<void(ContextId, Element*)> create_contents;
    std::function<bool(TabCloseContext)> can_close;
    std::function<void(TabCloseContext)> on_close;
};

enum class ModalType : std::uint32_t { Default = 0 };

class Modal : public Element {
public:
    Modal(ResourceId id, Document* parent, ContextId context, ModalType type);
    std::string_view get_type_name() const override { return "Modal"; }

    virtual void open();
    // False when the modal refused to close (it stays shown).
    virtual bool close();
    // Replaces the action's callback and prompt label; an empty label shows no prompt.
    void set_menu_action(MenuAction action, std::function<void()> callback, const std::string& label);
    void set_on_close_callback(std::function<void()> on_close) { on_close_ = std::move(on_close); }
    // Rebuilds the row of button prompts for player 0's device and profile.
    void refresh_prompts();

    bool is_open() const { return is_open_; }
    Element* get_frame() const { return frame_; }
    ConfigHeaderFooter* get_header() const { return header_; }
    Element* get_body() const { return body_; }
    Element* get_prompt_bar() const { return prompt_bar_; }
    ContextId get_context() const { return context_; }

protected:
    void process_event(const Event& event) override;

private:
    struct ActionEntry {
        std::function<void()> callback;
        std::string label;
    };
    // The device (0 controller, 1 keyboard, 2 none) and profile the prompts show.
    std::pair<int, int> prompt_source() const;

    bool is_open_ = false;
    Element* frame_ = nullptr;
    ConfigHeaderFooter* header_ = nullptr;
    ModalOverlay* overlay_ = nullptr;
    Element* body_ = nullptr;
    Element* prompt_bar_ = nullptr;
    std::function<void()> on_close_;
    std::unordered_map<std::uint32_t, ActionEntry> menu_actions_;
    int prompt_device_ = 2;
    int prompt_profile_ = -1;
    ContextId context_;
};

class TabbedModal : public Modal {
public:
    TabbedModal(ResourceId id, Document* parent, ContextId context, ModalType type);
    std::string_view get_type_name() const override { return "TabbedModal"; }

    void open() override;
    bool close() override;
    void add_tab(const std::string& name, const std::string& id, std::function<void(ContextId, Element*)> create_contents,
                 std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);
    void set_selected_tab_index(int index);
    void set_selected_tab(const std::string& id);
    void set_tab_enabled(const std::string& id, bool enabled);

    TabSet* get_tab_set() const { return tab_set_; }
    int get_selected_tab() const { return selected_tab_; }
    int get_shown_tab() const { return shown_tab_; }

protected:
    void initialize_tab(TabContext& tab);
    void process_event(const Event& event) override;

private:
    void on_tab_change(int index);
    void step_tab(int direction);
    int find_tab(const std::string& id) const;

    std::vector<TabContext> tabs_;
    TabSet* tab_set_ = nullptr;
    int shown_tab_ = -1;
    int selected_tab_ = -1;
};

// A new context holding a new modal; no context may be open on the thread.
TabbedModal* create_config_modal_context(ModalType type);
Modal* create_modal_context(ModalType type);

}  // namespace kestroui
