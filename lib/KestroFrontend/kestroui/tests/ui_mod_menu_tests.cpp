// The mod menu of the settings' Mods tab and its details panel, on the
// renderer's device, with mods opened into the runtime's mod context.
#include <fstream>
#include <thread>

#include "kestro/mod_manifest.h"
#include "kestro/mods.h"
#include "kestroui/config/config.h"
#include "kestroui/ui/elements/mod_details_panel.h"
#include "kestroui/ui/menus/game_mod_id.h"
#include "kestroui/ui/menus/mod_menu.h"
#include "ui_frame_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kModGameId = "modmenutest";

std::vector<std::string> g_urls;
int record_url(const char* url) {
    g_urls.push_back(url);
    return 0;
}
std::vector<std::string> g_texture_packs;
void record_enable(const std::string& id) { g_texture_packs.push_back("on " + id); }
void record_disable(const std::string& id) { g_texture_packs.push_back("off " + id); }

template <class Work>
auto with_mods(Work&& work) {
    kestro::RuntimeState& s = kestro::runtime_state();
    std::lock_guard lock(s.mod_context_mutex);
    return work(s.mod_context);
}

// The settings with the Mods tab, read once per process.
void settings() {
    if (cfg::configs_loaded()) return;
    general_config();
    cfg::create_mods_tab("Mods");
    cfg::finalize();
}

struct ModEntry {
    std::string id;
    std::string name;
    std::vector<std::string> authors = {};
    std::vector<std::string> needs = {};
    bool texture_pack = false;
    Bytes thumbnail = {};
};

class ModMenuTest : public UiFrameTest {
protected:
    void SetUp() override {
        UiFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(folder_.path() / "mods");
        fs::create_directories(folder_.path() / "mod_config");
        with_mods([&](kestro::ModContext& c) {
            c.register_game_id(kModGameId);
            c.set_mod_list_path(folder_.path() / "mods.json");
            c.set_mod_config_folder(folder_.path() / "mod_config");
        });
        kestroui::update_game_mod_id(kModGameId);
        g_urls.clear();
        g_texture_packs.clear();
        kestroui::set_open_url_function(record_url);
        kestroui::set_texture_pack_hooks({record_enable, record_disable});
        settings();
        init_ui();
        state().mouse_active = false;
        target_ = make_target(1280, 720);
        draw_frame(target_);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestro::reset_start_state();
        kestroui::render_hook_deinit();
        with_mods([](kestro::ModContext& c) { c.reset(); });
        kestro::save_mod_list_and_wait();
        with_mods([](kestro::ModContext& c) {
            c.set_mod_list_path({});
            c.set_mod_config_folder({});
        });
        kestroui::set_open_url_function(nullptr);
        kestroui::set_texture_pack_hooks({});
        UiFrameTest::TearDown();
    }

    void add_mod(const ModEntry& mod) {
        kestro::mods::ModManifest manifest;
        manifest.mod_path = folder_.path() / "mods" / (mod.id + ".nkm");
        manifest.mod_id = mod.id;
        manifest.display_name = mod.name;
        manifest.short_description = "About " + mod.name;
        manifest.authors = mod.authors;
        manifest.version = {1, 2, 3, ""};
        manifest.mod_game_ids = {kModGameId};
        for (const std::string& need : mod.needs) {
            manifest.dependencies_by_id[need] = manifest.dependencies.size();
            manifest.dependencies.push_back({need, {-1, -1, -1, {}}, false});
        }
        kestro::config::Config config;
        config.set_id(mod.id);
        config.set_mod_version("1.2.3");
        if (mod.texture_pack)
            config.add_bool_option("_kestro_texture_pack_enabled", "HD textures", "Sharper pictures.", true, false);
        with_mods([&](kestro::ModContext& c) {
            c.add_opened_mod(std::move(manifest), std::move(config), {*c.get_game_index(kModGameId)}, {}, mod.thumbnail);
        });
    }
    // Opens the settings on the Mods tab and lets the page build.
    kestroui::ModMenu* open_mods() {
        cfg::set_tab("mods");
        cfg::open_modal();
        draw_frame(target_);
        draw_frame(target_);
        return menu();
    }
    kestroui::ModMenu* menu() {
        const ContextId modal = cfg::get_modal_context_id();
        modal.open();
        kestroui::ModMenu* current = kestroui::get_current_mod_menu();
        modal.close();
        return current;
    }
    kestroui::ModDetailsPanel* panel() { return menu()->get_details_panel(); }
    std::string text(kestroui::Element* element) { return text_of(element->get_rml_element()); }
    float opacity(std::size_t card) {
        return menu()->get_entry_buttons()[card]->get_view()->get_rml_element()->GetProperty<float>("opacity");
    }
    std::vector<std::string> order() {
        std::vector<std::string> ids;
        for (const auto& details : kestro::mods_get_mod_details_for_game(kModGameId)) ids.push_back(details.mod_id);
        return ids;
    }
    void in_modal(const std::function<void()>& work) {
        const ContextId modal = cfg::get_modal_context_id();
        modal.open();
        work();
        modal.close();
    }
    void mouse(Uint32 type, int x, int y) {
        queue_mouse(type, x, y);
        draw_frame(target_);
    }
    void click(kestroui::Element* element) {
        Rml::Element* rml = element->get_rml_element();
        const int x = int(rml->GetAbsoluteLeft() + rml->GetOffsetWidth() / 2);
        const int y = int(rml->GetAbsoluteTop() + rml->GetOffsetHeight() / 2);
        mouse(SDL_MOUSEMOTION, x, y);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    void press(SDL_Scancode scancode) {
        queue_key(scancode);
        draw_frame(target_);
    }
    // Drags the card by its middle through the given vertical offsets; the
    // drag starts at the first of them.
    void drag(std::size_t card, const std::vector<int>& offsets) {
        Rml::Element* rml = menu()->get_entry_buttons()[card]->get_rml_element();
        const int x = int(rml->GetAbsoluteLeft() + rml->GetOffsetWidth() / 2);
        const int y = int(rml->GetAbsoluteTop() + rml->GetOffsetHeight() / 2);
        mouse(SDL_MOUSEMOTION, x, y);
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        for (int offset : offsets) mouse(SDL_MOUSEMOTION, x, y + offset);
        mouse(SDL_MOUSEBUTTONUP, x, y + (offsets.empty() ? 0 : offsets.back()));
    }
    std::string mod_list_file() {
        kestro::save_mod_list_and_wait();
        return velmoran_test::read_file(folder_.path() / "mods.json");
    }

    Target target_;
};

}  // namespace

TEST_F(ModMenuTest, WithoutModsOnlyThePlaceholderThenTheFirstModIsSelected) {
    kestroui::ModMenu* page = open_mods();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->get_body()->get_display(), kestroui::Display::None);
    EXPECT_EQ(page->get_empty_placeholder()->get_display(), kestroui::Display::Flex);
    EXPECT_EQ(page->get_selected_index(), -1);

    add_mod({"alpha", "Alpha", {"Ann"}});
    add_mod({"beta", "Beta", {"Ann", "Bo"}});
    kestroui::request_mod_menu_refresh(false);
    draw_frame(target_);
    EXPECT_EQ(page->get_body()->get_display(), kestroui::Display::Flex);
    EXPECT_EQ(page->get_empty_placeholder()->get_display(), kestroui::Display::None);
    ASSERT_EQ(page->get_entry_buttons().size(), 2u);
    EXPECT_EQ(page->get_spacers().size(), 4u);
    EXPECT_EQ(page->get_selected_index(), 0);
    EXPECT_EQ(text(panel()->get_title_label()), "Alpha");
    EXPECT_EQ(text(panel()->get_version_label()), "1.2.3");
    EXPECT_EQ(text(panel()->get_authors_label()), "Authors: Ann");
    // No options: nothing to configure.
    EXPECT_FALSE(panel()->get_configure_button()->is_enabled());

    // The second card's focus selects it.
    in_modal([&] { page->get_entry_buttons()[1]->focus(); });
    draw_frame(target_);
    EXPECT_EQ(page->get_selected_index(), 1);
    EXPECT_EQ(text(panel()->get_authors_label()), "Authors: Ann, Bo");
    EXPECT_TRUE(page->get_entry_buttons()[1]->get_view()->is_style_enabled("checked"));
    EXPECT_FALSE(page->get_entry_buttons()[0]->get_view()->is_style_enabled("checked"));

    // A refresh with fewer mods starts again at the first.
    with_mods([](kestro::ModContext& c) { c.reset(); });
    add_mod({"gamma", "Gamma"});
    kestroui::request_mod_menu_refresh(false);
    draw_frame(target_);
    ASSERT_EQ(page->get_entry_buttons().size(), 1u);
    EXPECT_EQ(page->get_selected_index(), 0);
    EXPECT_EQ(text(panel()->get_title_label()), "Gamma");
}

// A press anywhere on a card (its name, its picture, its description)
// focuses the card itself, as the arrow keys do, and so selects its mod.
TEST_F(ModMenuTest, AClickAnywhereOnACardSelectsItsMod) {
    add_mod({"alpha", "Alpha"});
    add_mod({"beta", "Beta"});
    add_mod({"gamma", "Gamma"});
    kestroui::ModMenu* page = open_mods();
    ASSERT_EQ(page->get_entry_buttons().size(), 3u);
    ASSERT_EQ(page->get_selected_index(), 0);
    const struct {
        std::size_t card;
        const char* part;
        const char* title;
    } cases[] = {{1, "name", "Beta"}, {2, "picture", "Gamma"}, {0, "description", "Alpha"}, {2, "name", "Gamma"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " of card " + std::to_string(c.card));
        kestroui::ModEntryView* view = page->get_entry_buttons()[c.card]->get_view();
        kestroui::Element* part = view->get_description_label();
        if (std::string(c.part) == "name") part = view->get_name_label();
        if (std::string(c.part) == "picture") part = view->get_thumbnail();
        click(part);
        EXPECT_EQ(page->get_selected_index(), int(c.card));
        EXPECT_EQ(text(panel()->get_title_label()), c.title);
        EXPECT_EQ(focused(cfg::get_modal_context_id()), page->get_entry_buttons()[c.card]);
    }
}

TEST_F(ModMenuTest, SwitchingAModOnBringsWhatItNeedsAndLocksThoseMods) {
    add_mod({"pack", "Pack", {}, {"base"}});
    add_mod({"base", "Base"});
    add_mod({"other", "Other"});
    kestro::mods_enable_mod("other", true);
    kestroui::ModMenu* page = open_mods();
    EXPECT_EQ(opacity(0), 0.5f);
    EXPECT_EQ(opacity(1), 0.5f);
    EXPECT_EQ(opacity(2), 1.0f);
    kestroui::Toggle* toggle = panel()->get_enable_toggle();
    EXPECT_FALSE(toggle->is_checked());
    EXPECT_TRUE(toggle->is_enabled());
    EXPECT_EQ(panel()->get_note_label()->get_display(), kestroui::Display::None);

    click(toggle);
    EXPECT_TRUE(kestro::mods_is_mod_enabled("pack"));
    EXPECT_TRUE(kestro::mods_is_mod_auto_enabled("base"));
    EXPECT_EQ(opacity(0), 1.0f);
    EXPECT_EQ(opacity(1), 1.0f);
    EXPECT_NE(mod_list_file().find("\"pack\""), std::string::npos);

    // The mod that is needed: on, locked, and the note says why.
    in_modal([&] { page->get_entry_buttons()[1]->focus(); });
    draw_frame(target_);
    EXPECT_TRUE(toggle->is_checked());
    EXPECT_FALSE(toggle->is_enabled());
    EXPECT_EQ(panel()->get_note_label()->get_display(), kestroui::Display::Block);
    EXPECT_EQ(text(panel()->get_note_label()), "A currently enabled mod requires this mod");
    // A click on the locked switch changes nothing.
    click(toggle);
    EXPECT_FALSE(kestro::mods_is_mod_enabled("base"));
}

TEST_F(ModMenuTest, DraggingACardReordersTheModsAndSavesTheOrder) {
    for (const char* id : {"m0", "m1", "m2", "m3", "m4"}) add_mod({id, std::string("Mod ") + id});
    kestroui::ModMenu* page = open_mods();
    ASSERT_EQ(page->get_entry_buttons().size(), 5u);
    const float pitch = page->get_entry_buttons()[1]->get_rml_element()->GetAbsoluteTop() -
                        page->get_entry_buttons()[0]->get_rml_element()->GetAbsoluteTop();
    ASSERT_GT(pitch, 0.0f);

    // The third card up to the first place; the gap opens before the first card.
    Rml::Element* third = page->get_entry_buttons()[2]->get_rml_element();
    const int x = int(third->GetAbsoluteLeft() + third->GetOffsetWidth() / 2);
    const int y = int(third->GetAbsoluteTop() + third->GetOffsetHeight() / 2);
    mouse(SDL_MOUSEMOTION, x, y);
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    mouse(SDL_MOUSEMOTION, x, y - 6);  // the drag starts here
    mouse(SDL_MOUSEMOTION, x, y - int(2 * pitch));
    EXPECT_EQ(page->get_drag_target_index(), 0u);
    EXPECT_EQ(page->get_drag_ghost()->get_display(), kestroui::Display::Flex);
    EXPECT_TRUE(page->get_spacers()[0]->is_highlighted());
    EXPECT_EQ(page->get_spacers()[0]->get_target_height(), 128.0f);
    mouse(SDL_MOUSEBUTTONUP, x, y - int(2 * pitch));
    EXPECT_EQ(order(), (std::vector<std::string>{"m2", "m0", "m1", "m3", "m4"}));
    EXPECT_NE(mod_list_file().find("\"mod_order\": [\n        \"m2\",\n        \"m0\""), std::string::npos);
    EXPECT_EQ(page->get_selected_index(), 0);
    EXPECT_EQ(text(page->get_entry_buttons()[0]->get_view()->get_name_label()), "Mod m2");
    EXPECT_EQ(page->get_drag_ghost()->get_display(), kestroui::Display::None);
    EXPECT_EQ(page->get_spacers().back()->get_current_height(), 0.0f);

    // Past the last card: the last place.
    drag(1, {6, int(3 * pitch), int(8 * pitch)});
    EXPECT_EQ(order(), (std::vector<std::string>{"m2", "m1", "m3", "m4", "m0"}));
    EXPECT_EQ(page->get_selected_index(), 4);

    // Moved and brought back: the order stays, the mod stays selected.
    const std::string before = mod_list_file();
    drag(2, {6, 0});
    EXPECT_EQ(order(), (std::vector<std::string>{"m2", "m1", "m3", "m4", "m0"}));
    EXPECT_EQ(page->get_selected_index(), 2);
    EXPECT_EQ(mod_list_file(), before);
}

// The list scrolls to the card dropped in the last place as the UI's clock
// runs, not as fast as frames happen to be drawn.
// A dragged card follows the pointer only within the list: pulled far up it
// stays under the tab bar, pulled far down above the list's end.
TEST_F(ModMenuTest, ADraggedCardStaysInsideTheList) {
    for (const char* id : {"m0", "m1", "m2"}) add_mod({id, std::string("Mod ") + id});
    kestroui::ModMenu* page = open_mods();
    ASSERT_EQ(page->get_entry_buttons().size(), 3u);
    Rml::Element* card = page->get_entry_buttons()[1]->get_rml_element();
    const int x = int(card->GetAbsoluteLeft() + card->GetOffsetWidth() / 2);
    const int y = int(card->GetAbsoluteTop() + card->GetOffsetHeight() / 2);
    Rml::Element* list = page->get_list()->get_rml_element();
    Rml::Element* ghost = page->get_drag_ghost()->get_rml_element();
    Rml::Element* tabs = cfg::get_modal().get_tab_set()->get_rml_element();
    mouse(SDL_MOUSEMOTION, x, y);
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    for (const int offset : {-6, -400, -2000, 3000}) {
        SCOPED_TRACE(offset);
        mouse(SDL_MOUSEMOTION, x, y + offset);
        draw_frame(target_);
        ASSERT_EQ(page->get_drag_ghost()->get_display(), kestroui::Display::Flex);
        EXPECT_GE(ghost->GetAbsoluteTop(), list->GetAbsoluteTop() - 0.5f);
        EXPECT_GE(ghost->GetAbsoluteTop(), tabs->GetAbsoluteTop() + tabs->GetOffsetHeight() - 0.5f);
        EXPECT_LE(ghost->GetAbsoluteTop() + ghost->GetOffsetHeight(),
                  list->GetAbsoluteTop() + list->GetClientHeight() + 0.5f);
    }
    mouse(SDL_MOUSEBUTTONUP, x, y + 3000);
}

TEST_F(ModMenuTest, TheListScrollsToADroppedCardAsTheClockRuns) {
    for (const char* id : {"m0", "m1", "m2", "m3", "m4"}) add_mod({id, std::string("Mod ") + id});
    kestroui::ModMenu* page = open_mods();
    ASSERT_EQ(page->get_entry_buttons().size(), 5u);
    const float pitch = page->get_entry_buttons()[1]->get_rml_element()->GetAbsoluteTop() -
                        page->get_entry_buttons()[0]->get_rml_element()->GetAbsoluteTop();
    drag(1, {6, int(3 * pitch), int(8 * pitch)});
    ASSERT_EQ(page->get_selected_index(), 4);
    auto top = [&] { return menu()->get_entry_buttons()[4]->get_rml_element()->GetAbsoluteTop(); };
    const float dropped = top();
    draw_frame(target_);
    draw_frame(target_);
    EXPECT_EQ(top(), dropped);
    clock_.advance(2 * tidewright::kNsPerSecond);
    draw_frame(target_);
    const float scrolled = top();
    EXPECT_LT(scrolled, dropped);
    clock_.advance(2 * tidewright::kNsPerSecond);
    draw_frame(target_);
    EXPECT_EQ(top(), scrolled);
}

TEST_F(ModMenuTest, AfterTheGameStartsThereIsNoRescan) {
    add_mod({"alpha", "Alpha"});
    kestroui::ModMenu* page = open_mods();
    kestro::runtime_state().start_state.store(1);
    kestroui::queue_mod_menu_update();
    draw_frame(target_);
    EXPECT_FALSE(page->get_install_button()->is_enabled());
    EXPECT_FALSE(page->get_refresh_button()->is_enabled());
    // The mods folder is empty: a scan would find nothing.
    kestroui::request_mod_menu_refresh(true);
    draw_frame(target_);
    EXPECT_EQ(page->get_entry_buttons().size(), 1u);

    kestro::reset_start_state();
    kestroui::request_mod_menu_refresh(true);
    draw_frame(target_);
    EXPECT_TRUE(page->get_entry_buttons().empty());
}

TEST_F(ModMenuTest, AModsConfigPageIsSavedOnClosingAndSwitchesItsTexturePack) {
    add_mod({"hd", "HD Pack", {}, {}, true});
    open_mods();
    ASSERT_TRUE(panel()->get_configure_button()->is_enabled());
    click(panel()->get_configure_button());
    kestroui::Modal* modal = kestroui::get_mod_config_modal();
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(kestroui::is_context_shown(modal->get_context()));
    kestroui::Element* back = focused(modal->get_context());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(text(back), "Back");

    kestro::mods_get_mod_config("hd")->set_option_value("_kestro_texture_pack_enabled", false);
    // Back on a row moves the focus to "Back"; once more closes the page.
    modal->get_context().open();
    std::vector<Rml::Element*> stack = {modal->get_body()->get_rml_element()};
    Rml::Element* row_button = nullptr;
    while (!stack.empty() && row_button == nullptr) {
        Rml::Element* e = stack.back();
        stack.pop_back();
        if (e->GetTagName() == "button" || e->GetTagName() == "input") row_button = e;
        for (int i = 0; i < e->GetNumChildren(); i++) stack.push_back(e->GetChild(i));
    }
    modal->get_context().close();
    ASSERT_NE(row_button, nullptr);
    modal->get_context().open();
    ASSERT_TRUE(row_button->Focus(false));
    modal->get_context().close();
    EXPECT_NE(focused(modal->get_context()), back);
    press(SDL_SCANCODE_F15);
    EXPECT_EQ(focused(modal->get_context()), back);
    EXPECT_TRUE(kestroui::is_context_shown(modal->get_context()));
    press(SDL_SCANCODE_F15);
    EXPECT_FALSE(kestroui::is_context_shown(modal->get_context()));
    EXPECT_TRUE(fs::exists(folder_.path() / "mod_config" / "hd.json"));
    EXPECT_EQ(g_texture_packs, std::vector<std::string>{"off hd"});
}

// A mod's config page covers the settings behind it: its frame looks the
// same whether the settings are drawn under it or not.
TEST_F(ModMenuTest, AModsConfigPageHidesTheSettingsBehindIt) {
    add_mod({"hd", "HD Pack", {}, {}, true});
    open_mods();
    click(panel()->get_configure_button());
    kestroui::Modal* modal = kestroui::get_mod_config_modal();
    ASSERT_NE(modal, nullptr);
    ASSERT_TRUE(kestroui::is_context_shown(modal->get_context()));
    const Rml::Image over_settings = draw_frame(target_);
    kestroui::hide_context(cfg::get_modal_context_id());
    const Rml::Image alone = draw_frame(target_);
    kestroui::show_context(cfg::get_modal_context_id());
    ASSERT_EQ(over_settings.dimensions, alone.dimensions);

    modal->get_context().open();
    Rml::Element* frame = modal->get_frame()->get_rml_element();
    const int left = int(frame->GetAbsoluteLeft()) + 8, top = int(frame->GetAbsoluteTop()) + 8;
    const int right = left + int(frame->GetOffsetWidth()) - 16, bottom = top + int(frame->GetOffsetHeight()) - 16;
    modal->get_context().close();
    int differing = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, alone.dimensions.y); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, alone.dimensions.x); ++x) {
            const std::size_t i = (std::size_t(y) * std::size_t(alone.dimensions.x) + std::size_t(x)) * 4;
            for (std::size_t c = 0; c < 3; ++c) differing += std::abs(over_settings.pixels[i + c] - alone.pixels[i + c]) > 3;
        }
    }
    EXPECT_EQ(differing, 0) << "the settings show through the page";
}

TEST_F(ModMenuTest, OpenModsFolderHandsTheFoldersUrlToTheSystem) {
    kestroui::ModMenu* page = open_mods();
    click(page->get_open_folder_button());
    EXPECT_EQ(g_urls, std::vector<std::string>{"file://" + fs::absolute(kestro::get_mods_folder()).string()});
}

TEST_F(ModMenuTest, RefreshRequestsFromAnotherThreadWhileTabsSwitch) {
    add_mod({"alpha", "Alpha"});
    open_mods();
    std::atomic<bool> done{false};
    std::thread asker([&] {
        while (!done.load()) {
            kestroui::request_mod_menu_refresh(false);
            kestroui::queue_mod_menu_update();
        }
    });
    for (int i = 0; i < 10; i++) {
        cfg::set_tab(i % 2 == 0 ? "general" : "mods");
        draw_frame(target_);
    }
    done = true;
    asker.join();
    cfg::set_tab("mods");
    draw_frame(target_);
    draw_frame(target_);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->get_entry_buttons().size(), 1u);
}

TEST_F(ModMenuTest, Picture) {
    Rml::Image image;
    image.dimensions = {32, 32};
    for (int i = 0; i < 32 * 32; i++) image.pixels.insert(image.pixels.end(), {40, 160, 90, 255});
    const fs::path png = folder_.path() / "thumb.png";
    ASSERT_TRUE(Rml::SavePng(png.string(), image));
    const std::string bytes = velmoran_test::read_file(png);
    add_mod({"pack", "Texture Pack", {"Ann"}, {"base"}, false, Bytes(bytes.begin(), bytes.end())});
    add_mod({"base", "Base Library"});
    add_mod({"off", "Switched Off"});
    kestro::mods_enable_mod("pack", true);
    open_mods();
    draw_frame(target_);
    EXPECT_TRUE(matches_golden(draw_frame(target_), "mod_menu", 8, 400));
}
