// The launcher and the game mode menu on the renderer's device, with the
// runtime's game registry, start state and mod context, and a fake zenity on
// PATH that picks the ROM files the tests build.
#include <cstring>
#include <fstream>
#include <random>

#include "kestro/game_registry.h"
#include "kestro/mod_manifest.h"
#include "kestro/mods.h"
#include "kestro/rom.h"
#include "kestroui/config/config.h"
#include "kestroui/ui/elements/borders.h"
#include "kestroui/ui/elements/game_option.h"
#include "kestroui/ui/menus/game_mod_id.h"
#include "kestroui/ui/menus/game_mode_menu.h"
#include "kestroui/ui/menus/launcher.h"
#include "ui_frame_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kGameId = "launcher.test.n64";
constexpr const char* kModGameId = "launchertest";
constexpr const char* kInternalName = "VELMORAN TEST";

// A cartridge image in big-endian order: the byte-order mark, the header
// name at 0x20 and noise.
Bytes make_rom(const char* internal_name, std::uint32_t seed) {
    Bytes rom(0x10000);
    std::mt19937 rng(seed);
    for (auto& b : rom) b = static_cast<std::uint8_t>(rng());
    const std::uint8_t mark[] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(mark), std::end(mark), rom.begin());
    std::fill(rom.begin() + 0x20, rom.begin() + 0x34, ' ');
    std::copy(internal_name, internal_name + std::strlen(internal_name), rom.begin() + 0x20);
    return rom;
}

void write_bytes(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The game the launcher shows; registered once per process (the registry
// keeps the first entry of an id).
const kestro::GameEntry& test_game() {
    static const kestro::GameEntry entry = [] {
        kestro::GameEntry e;
        e.rom_hash = kestro::hash_rom_image(make_rom(kInternalName, 1));
        e.internal_name = kInternalName;
        e.display_name = "Marrowind";
        e.game_id = kGameId;
        e.mod_game_id = kModGameId;
        e.save_type = 2;
        e.is_enabled = 1;
        kestro::register_game(e);
        return e;
    }();
    return entry;
}

// A page for the settings tabs that the tests add beside the real ones.
void placeholder_page(ContextId context, kestroui::Element* parent) {
    context.create_element<kestroui::Label>(parent, std::string("Placeholder"), kestroui::LabelStyle::Normal);
}

// The settings as the program registers them, and the Controls and Mods tabs
// (whose pages other code builds) as placeholders. Read once per process.
void settings() {
    if (cfg::configs_loaded()) return;
    general_config();
    cfg::create_graphics_tab("Graphics");
    cfg::register_tab("Controls", "controls", placeholder_page, {}, {});
    cfg::create_sound_tab("Sound");
    cfg::register_tab("Mods", "mods", placeholder_page, {}, {});
    cfg::finalize();
}

template <class Work>
auto with_mods(Work&& work) {
    kestro::RuntimeState& s = kestro::runtime_state();
    std::lock_guard lock(s.mod_context_mutex);
    return work(s.mod_context);
}

class LauncherTest : public UiFrameTest {
protected:
    void SetUp() override {
        UiFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        kestro::set_project_version({0, 1, 9, ""});
        kestroui::set_game_table({test_game()});
        with_mods([&](kestro::ModContext& c) { c.set_mod_list_path(folder_.path() / "mods.json"); });
        // The file dialog prints the path written in "choice"; without the file it is cancelled.
        fs::create_directories(folder_.path() / "bin");
        const fs::path zenity = folder_.path() / "bin" / "zenity";
        const std::string choice = "'" + (folder_.path() / "choice").string() + "'";
        std::ofstream(zenity) << "#!/bin/sh\n[ -f " << choice << " ] || exit 1\nexec cat " << choice << "\n";
        fs::permissions(zenity, fs::perms::owner_all);
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        setenv("PATH", ((folder_.path() / "bin").string() + ":" + old_path_).c_str(), 1);
        settings();
        if (stored_rom_) write_bytes(kestro::get_stored_rom_path(kGameId), make_rom(kInternalName, 1));
        kestro::check_stored_roms();
        before_ui();
        init_ui();
        state().mouse_active = false;
        target_ = make_target(1280, 720);
        draw_frame(target_);
        draw_frame(target_);
    }
    void TearDown() override {
        if (!have_display()) return;
        kestroui::set_game_table({});
        with_mods([](kestro::ModContext& c) {
            c.reset();
            c.set_latest_game_mode("");
        });
        kestro::save_mod_list_and_wait();
        with_mods([](kestro::ModContext& c) { c.set_mod_list_path({}); });
        setenv("PATH", old_path_.c_str(), 1);
        kestro::reset_start_state();
        kestro::runtime_state().exit_flag.store(0);
        UiFrameTest::TearDown();
    }
    // Runs after the settings and the ROM check, before the UI starts.
    virtual void before_ui() {}

    kestroui::LauncherMenu* launcher() { return kestroui::get_launcher_menu(); }
    ContextId launcher_context() { return kestroui::get_launcher_context_id(); }
    kestroui::GameOptionsMenu* menu() { return launcher()->get_game_options_menu(); }
    kestroui::GameOption* entry(const std::string& name) {
        for (kestroui::GameOption* option : menu()->get_options())
            if (option->get_name() == name) return option;
        ADD_FAILURE() << "no entry " << name;
        return nullptr;
    }
    std::vector<std::string> entry_names() {
        std::vector<std::string> names;
        for (kestroui::GameOption* option : menu()->get_options()) names.push_back(option->get_name());
        return names;
    }
    bool launcher_shown() { return kestroui::is_context_shown(launcher_context()); }
    kestroui::Element* launcher_focus() { return focused(launcher_context()); }

    // The dialog's next answer: a file, or a cancel (nullopt).
    void choose(const std::optional<fs::path>& file) {
        const fs::path choice = folder_.path() / "choice";
        if (file) std::ofstream(choice) << file->string() << "\n";
        else fs::remove(choice);
    }
    fs::path rom_file(const std::string& name, const Bytes& bytes) {
        const fs::path path = folder_.path() / name;
        write_bytes(path, bytes);
        return path;
    }

    // A click at the element's centre through SDL's mouse events, in one frame.
    void click(kestroui::Element* element) {
        ASSERT_NE(element, nullptr);
        click(element->get_rml_element());
    }
    // The launcher's menu is moved by a transform, which the element's box
    // does not show: the point is found along the box's middle row by asking
    // the UI core what lies under it.
    void click(Rml::Element* rml) {
        ASSERT_NE(rml, nullptr);
        const float y = rml->GetAbsoluteTop() + rml->GetOffsetHeight() / 2;
        const Rml::Context* core = state().rml_context;
        std::optional<int> x;
        for (int candidate = 0; candidate < target_.width && !x; candidate += 4) {
            for (Rml::Element* e = core->GetElementAtPoint({float(candidate), y}); e != nullptr; e = e->GetParentNode()) {
                if (e == rml) {
                    x = candidate;
                    break;
                }
            }
        }
        ASSERT_TRUE(x.has_value()) << "nothing of the element is under the pointer's reach";
        queue_mouse(SDL_MOUSEMOTION, *x + 2, int(y));
        queue_mouse(SDL_MOUSEBUTTONDOWN, *x + 2, int(y));
        queue_mouse(SDL_MOUSEBUTTONUP, *x + 2, int(y));
        draw_frame(target_);
    }
    void press(SDL_Scancode scancode) {
        queue_key(scancode);
        draw_frame(target_);
    }
    void close_settings() {
        ContextId modal = cfg::get_modal_context_id();
        modal.open();
        cfg::get_modal().close();
        modal.close();
        state().mouse_active = false;
        draw_frame(target_);
    }

    // One opened mod of the test game.
    void add_mod(const std::string& id, const std::string& name, bool game_mode, Bytes thumbnail = {},
                 std::vector<kestro::mods::ModDependency> dependencies = {}) {
        kestro::mods::ModManifest manifest;
        manifest.mod_path = folder_.path() / "mods" / (id + ".nkm");
        manifest.mod_id = id;
        manifest.display_name = name;
        manifest.version = {1, 0, 0, ""};
        manifest.custom_gamemode = game_mode;
        manifest.mod_game_ids = {kModGameId};
        for (std::size_t i = 0; i < dependencies.size(); i++) manifest.dependencies_by_id[dependencies[i].mod_id] = i;
        manifest.dependencies = std::move(dependencies);
        with_mods([&](kestro::ModContext& c) {
            const std::optional<std::size_t> game = c.get_game_index(kModGameId);
            ASSERT_TRUE(game.has_value());
            c.add_opened_mod(std::move(manifest), kestro::config::Config(name, id, false), {*game}, {},
                             std::move(thumbnail));
        });
    }
    // A square PNG of one colour.
    Bytes png(Rml::Colourb colour) {
        Rml::Image image;
        image.dimensions = {32, 32};
        for (int i = 0; i < 32 * 32; i++)
            image.pixels.insert(image.pixels.end(), {colour.red, colour.green, colour.blue, 255});
        const fs::path path = folder_.path() / "thumb.png";
        EXPECT_TRUE(Rml::SavePng(path.string(), image));
        return read_bytes(path);
    }

    bool stored_rom_ = false;
    Target target_;
    std::string old_path_;
};

class LauncherWithRomTest : public LauncherTest {
protected:
    void SetUp() override {
        stored_rom_ = true;
        LauncherTest::SetUp();
    }
};

}  // namespace

TEST_F(LauncherTest, IsTheFirstScreenWithTheProgramsVersion) {
    ASSERT_NE(launcher(), nullptr);
    EXPECT_TRUE(launcher_shown());
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(text_of(launcher()->get_version_label()->get_rml_element()), "v0.1.9");
    EXPECT_EQ(kestroui::get_game_mod_id(), kModGameId);
    EXPECT_EQ(launcher_focus(), entry("Load ROM"));
    // Down from "Exit" comes back to the first entry.
    launcher_context().open();
    entry("Exit")->focus();
    launcher_context().close();
    press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(launcher_focus(), entry("Load ROM"));
    EXPECT_TRUE(matches_golden(draw_frame(target_), "launcher_no_rom", 8, 300));
}

TEST_F(LauncherTest, LoadRomAsksUntilTheRightRomThenStartGameStarts) {
    const Bytes right = make_rom(kInternalName, 1);
    struct Case {
        const char* what;
        std::optional<fs::path> file;
        const char* message;  // null: none
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, nullptr},
        {"another game", rom_file("other.z64", make_rom("ANOTHER GAME", 2)), "This ROM is not the correct game."},
        {"not a ROM", rom_file("notes.txt", {'h', 'e', 'l', 'l', 'o'}), "This is not a valid ROM file."},
        {"another version", rom_file("v11.z64", make_rom(kInternalName, 3)),
         "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 version of the game."},
        {"unreadable", folder_.path() / "missing.z64", "Failed to open ROM file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes.clear();
        choose(c.file);
        click(entry("Load ROM"));
        EXPECT_EQ(g_boxes, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(menu()->get_options()[0]->get_name(), "Load ROM");
        EXPECT_FALSE(fs::exists(kestro::get_stored_rom_path(kGameId)));
        EXPECT_TRUE(launcher_shown());
    }

    // The right ROM in another byte order: stored, relabelled, not started.
    Bytes swapped = right;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    g_boxes.clear();
    choose(rom_file("game.v64", swapped));
    kestroui::GameOption* first = menu()->get_options()[0];
    click(first);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(menu()->is_rom_valid());
    EXPECT_EQ(first->get_name(), "Start Game");
    draw_frame(target_);
    EXPECT_EQ(text_of(first->get_label()->get_rml_element()), "Start Game");
    EXPECT_EQ(read_bytes(kestro::get_stored_rom_path(kGameId)), right);
    EXPECT_FALSE(kestro::is_game_started());

    // No game-mode mod: the game starts in its own mode and the launcher goes.
    click(first);
    EXPECT_TRUE(kestro::is_game_started());
    EXPECT_EQ(kestro::get_current_game_id(), kGameId);
    EXPECT_EQ(kestro::runtime_state().current_game_mode_id, "");
    draw_frame(target_);
    EXPECT_FALSE(launcher_shown());
    EXPECT_TRUE(state().shown_contexts.empty());
    EXPECT_EQ(kestro::mods_get_latest_game_mode(), "");
}

// Without zenity no file dialog can be shown: a prompt says so and how to
// give the ROM on the command line instead of nothing happening.
TEST_F(LauncherTest, LoadRomWithoutAFileDialogSaysHowToGiveTheRom) {
    fs::create_directories(folder_.path() / "empty");
    setenv("PATH", (folder_.path() / "empty").c_str(), 1);
    click(entry("Load ROM"));
    draw_frame(target_);
    const ContextId prompt = kestroui::get_prompt_context_id();
    ASSERT_TRUE(kestroui::is_context_shown(prompt));
    const std::string said = text_of(prompt.get_document());
    EXPECT_NE(said.find("The file dialog could not be opened"), std::string::npos) << said;
    EXPECT_NE(said.find("--rom"), std::string::npos) << said;
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(menu()->get_options()[0]->get_name(), "Load ROM");
    kestroui::close_prompt();
    draw_frame(target_);
}

// A build made without the supported ROM's hash refuses every ROM: the
// launcher says that it is the build's doing, not the ROM's version.
class LauncherWithoutRomHashTest : public LauncherTest {
protected:
    void before_ui() override {
        static const kestro::GameEntry entry = [] {
            kestro::GameEntry e = test_game();
            e.rom_hash = 0;
            e.game_id = "launcher.nohash.n64";
            kestro::register_game(e);
            return e;
        }();
        kestroui::set_game_table({entry});
    }
};

TEST_F(LauncherWithoutRomHashTest, ARefusedRomIsSaidToBeUncheckableByThisBuild) {
    for (const Bytes& rom : {make_rom(kInternalName, 1), make_rom("ANOTHER GAME", 2)}) {
        g_boxes.clear();
        choose(rom_file("game.z64", rom));
        click(entry("Load ROM"));
        EXPECT_EQ(
            g_boxes,
            (std::vector<std::string>{"This ROM can't be checked: this build was made without the supported ROM's hash."}));
        EXPECT_EQ(menu()->get_options()[0]->get_name(), "Load ROM");
    }
    // What is no ROM at all is still said to be so.
    g_boxes.clear();
    choose(rom_file("notes.txt", {'h', 'i'}));
    click(entry("Load ROM"));
    EXPECT_EQ(g_boxes, std::vector<std::string>{"This is not a valid ROM file."});
}

TEST_F(LauncherWithRomTest, AStoredRomMakesTheFirstEntryStartTheGame) {
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"Start Game", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_TRUE(matches_golden(draw_frame(target_), "launcher_rom", 8, 300));
}

TEST_F(LauncherTest, SettingsEntriesOpenTheModalOnTheirTabsAndTheLauncherComesBack) {
    const struct {
        const char* entry;
        const char* tab;
    } cases[] = {{"Controls", "controls"}, {"Settings", "general"}, {"Mods", "mods"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        kestroui::update_game_mod_id("");
        click(entry(c.entry));
        EXPECT_TRUE(kestroui::is_context_shown(cfg::get_modal_context_id()));
        EXPECT_FALSE(launcher_shown());
        EXPECT_EQ(kestroui::get_game_mod_id(), kModGameId);
        const int selected = cfg::get_modal().get_selected_tab();
        ASSERT_GE(selected, 0);
        EXPECT_EQ(cfg::get_tabs()[std::size_t(selected)].id, c.tab);
        close_settings();
        EXPECT_TRUE(launcher_shown());
        EXPECT_EQ(launcher_focus(), menu()->get_options()[0]);
    }
    EXPECT_FALSE(kestro::is_game_started());
}

// The keys that press a focused element, and a controller's button bound to
// the menu's Accept, open the settings from the focused entry and choose the
// focused tab, through the program's input path.
TEST_F(LauncherTest, AcceptKeysAndTheControllersAcceptPressTheFocusedEntryAndTab) {
    kestroui::UiInputQueries queries;
    queries.get_player_profile = [](int player, std::int32_t) { return player == 0 ? 0 : -1; };
    queries.get_binding_slot = [](int profile, int input, int slot) {
        const bool accept = profile == 0 && input == int(kestroui::kInputAcceptMenu) && slot == 0;
        return accept ? kestroui::UiBinding{3, SDL_CONTROLLER_BUTTON_A} : kestroui::UiBinding{};
    };
    kestroui::set_ui_input_queries(queries);
    auto press_accept = [&] {
        queue_controller_button_press(SDL_CONTROLLER_BUTTON_A);
        draw_frame(target_);
    };
    const struct {
        const char* name;
        std::function<void()> press;
    } presses[] = {
        {"Return", [&] { press(SDL_SCANCODE_RETURN); }},
        {"keypad Enter", [&] { press(SDL_SCANCODE_KP_ENTER); }},
        {"Space", [&] { press(SDL_SCANCODE_SPACE); }},
        {"controller Accept", press_accept},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        launcher_context().open();
        ASSERT_TRUE(entry("Settings")->focus());
        launcher_context().close();
        p.press();
        ASSERT_TRUE(kestroui::is_context_shown(cfg::get_modal_context_id()));
        EXPECT_FALSE(launcher_shown());

        const ContextId modal = cfg::get_modal_context_id();
        modal.open();
        const std::vector<kestroui::Tab*>& tabs = cfg::get_modal().get_tab_set()->get_tabs();
        const int sound = int(std::find_if(cfg::get_tabs().begin(), cfg::get_tabs().end(),
                                           [](const cfg::TabEntry& tab) { return tab.id == "sound"; }) -
                              cfg::get_tabs().begin());
        ASSERT_LT(std::size_t(sound), tabs.size());
        ASSERT_TRUE(tabs[std::size_t(sound)]->focus());
        modal.close();
        p.press();
        EXPECT_EQ(cfg::get_modal().get_selected_tab(), sound);
        close_settings();
        EXPECT_TRUE(launcher_shown());
    }
    kestroui::set_ui_input_queries({});
}

TEST_F(LauncherTest, ExitQuitsWithoutStarting) {
    click(entry("Exit"));
    EXPECT_EQ(kestro::runtime_state().exit_flag.load(), 1);
    EXPECT_EQ(kestro::runtime_state().start_state.load(), int(kestro::StartState::QuitBeforeStart));
}

// --- the entries ---------------------------------------------------------------------

TEST_F(LauncherTest, EntriesAlignByLayoutDimWhenDisabledAndPulseWhileFocused) {
    const ContextId context = launcher_context();
    context.open();
    const struct {
        kestroui::GameOptionsMenuLayout layout;
        const char* justify;
    } layouts[] = {{kestroui::GameOptionsMenuLayout::Left, "flex-start"},
                   {kestroui::GameOptionsMenuLayout::Center, "center"},
                   {kestroui::GameOptionsMenuLayout::Right, "flex-end"}};
    for (const auto& l : layouts) {
        auto* option = context.create_element<kestroui::GameOption>(
            launcher(), std::string("Entry"), [] {}, l.layout);
        const Rml::Property* justify = option->get_rml_element()->GetLocalProperty(Rml::PropertyId::JustifyContent);
        ASSERT_NE(justify, nullptr);
        EXPECT_EQ(justify->ToString(), l.justify);
        context.destroy_element(option);
    }
    kestroui::GameOption* settings = entry("Settings");
    settings->set_enabled(false);
    kestroui::GameOption* mods = entry("Mods");
    mods->set_name("Add-ons");
    context.close();

    // A disabled entry ignores the pointer and clicks.
    click(settings);
    EXPECT_FALSE(settings->is_style_enabled("hover"));
    EXPECT_EQ(settings->get_rml_element()->GetProperty<float>("opacity"), 0.5f);
    EXPECT_TRUE(launcher_shown());
    EXPECT_EQ(text_of(mods->get_label()->get_rml_element()), "Add-ons");

    // The focused entry's text pulses from the next frame on; without the
    // focus it is dim again (bright while the pointer is over it).
    const auto colour = [](kestroui::Element* e) { return e->get_rml_element()->GetProperty<Rml::Colourb>("color"); };
    const auto rgba = [](std::uint32_t c) {
        return Rml::Colourb(Rml::byte(c), Rml::byte(c >> 8), Rml::byte(c >> 16), Rml::byte(c >> 24));
    };
    const auto theme = [](kestroui::theme::Color c) {
        const auto& t = kestroui::theme::get_color(c);
        return Rml::Colourb(t.r, t.g, t.b, t.a);
    };
    state().mouse_active = false;
    kestroui::GameOption* exit = entry("Exit");
    context.open();
    exit->focus();
    context.close();
    clock_.advance(300'000'000);
    draw_frame(target_);
    EXPECT_EQ(colour(exit), rgba(kestroui::get_pulse_color(750)));
    clock_.advance(200'000'000);
    draw_frame(target_);
    EXPECT_EQ(colour(exit), rgba(kestroui::get_pulse_color(750)));
    context.open();
    entry("Controls")->focus();
    context.close();
    draw_frame(target_);
    EXPECT_EQ(colour(exit), theme(kestroui::theme::Color::TextDim));
}

// --- the game mode menu --------------------------------------------------------------

class GameModeMenuTest : public LauncherWithRomTest {
protected:
    kestroui::GameModeMenu* mode_menu() { return launcher()->get_game_mode_menu(); }
    std::vector<std::string> mode_ids() {
        std::vector<std::string> ids;
        for (kestroui::GameModeOption* option : mode_menu()->get_options()) ids.push_back(option->get_game_mode_id());
        return ids;
    }
    void open_mode_menu() {
        state().mouse_active = false;
        click(menu()->get_options()[0]);
        state().mouse_active = false;
        for (int i = 0; i < 3; i++) draw_frame(target_);
    }
    kestroui::Element* mode_focus() { return focused(launcher_context()); }
    // Leaves the menu, switches the mod off and opens the menu again.
    void close_and_switch_off(const std::string& mod_id) {
        press(SDL_SCANCODE_ESCAPE);
        kestro::mods_enable_mod(mod_id, false);
        open_mode_menu();
    }
    kestroui::GameModeOption* option(const std::string& id) {
        for (kestroui::GameModeOption* o : mode_menu()->get_options())
            if (o->get_game_mode_id() == id) return o;
        ADD_FAILURE() << "no entry for " << id;
        return nullptr;
    }
};

TEST_F(GameModeMenuTest, OnlyEnabledGameModeModsCount) {
    add_mod("plain", "Plain Mod", false);
    add_mod("arena", "Arena", true);
    kestro::mods_enable_mod("plain", true);
    // A game-mode mod that is installed but off does not count.
    click(menu()->get_options()[0]);
    EXPECT_TRUE(kestro::is_game_started());
    EXPECT_EQ(launcher()->get_game_mode_menu(), nullptr);
}

TEST_F(GameModeMenuTest, OffersTheGameAndEnabledOrNeededModsAndStartsTheChosenMode) {
    add_mod("arena", "Arena", true, png({200, 40, 40, 255}));
    add_mod("off", "Switched Off", true);
    add_mod("needed", "Needed Mode", true);
    add_mod("needs", "Needs a Mode", false, {}, {{"needed", {-1, -1, -1, {}}, false}});
    kestro::mods_enable_mod("arena", true);
    kestro::mods_enable_mod("needs", true);
    ASSERT_TRUE(kestro::mods_is_mod_auto_enabled("needed"));

    open_mode_menu();
    ASSERT_NE(mode_menu(), nullptr);
    EXPECT_FALSE(kestro::is_game_started());
    EXPECT_EQ(mode_ids(), (std::vector<std::string>{"", "arena", "needed"}));
    EXPECT_EQ(text_of(mode_menu()->get_options()[0]->get_name_label()->get_rml_element()), "Marrowind");
    EXPECT_EQ(mode_menu()->get_options()[0]->get_thumbnail_image()->get_rml_element()->GetAttribute<std::string>("src", ""),
              std::string("?/game/") + kGameId + "/thumb");
    // Only the thumbnails with bytes were handed over.
    EXPECT_EQ(mode_menu()->get_loaded_thumbnails(), std::unordered_set<std::string>{"?/mods/arena/thumb"});
    // Nothing started before: the game's own entry.
    EXPECT_EQ(mode_focus(), option(""));
    EXPECT_EQ(menu()->get_display(), kestroui::Display::None);

    click(option("arena"));
    EXPECT_TRUE(kestro::is_game_started());
    EXPECT_EQ(kestro::runtime_state().current_game_mode_id, "arena");
    EXPECT_EQ(kestro::mods_get_latest_game_mode(), "arena");
    EXPECT_TRUE(state().shown_contexts.empty());
    EXPECT_TRUE(mode_menu()->get_loaded_thumbnails().empty());
}

TEST_F(GameModeMenuTest, TheGamesOwnEntryStartsTheGameInItsOwnMode) {
    add_mod("arena", "Arena", true);
    kestro::mods_enable_mod("arena", true);
    with_mods([](kestro::ModContext& c) { c.set_latest_game_mode("arena"); });
    open_mode_menu();
    click(option(""));
    EXPECT_TRUE(kestro::is_game_started());
    EXPECT_EQ(kestro::runtime_state().current_game_mode_id, "");
    EXPECT_EQ(kestro::mods_get_latest_game_mode(), "");
}

TEST_F(GameModeMenuTest, TheLatestModeIsFocusedAndInViewAtOnce) {
    for (int i = 0; i < 8; i++) {
        const std::string id = "mode" + std::to_string(i);
        add_mod(id, "Mode " + std::to_string(i), true);
        kestro::mods_enable_mod(id, true);
    }
    with_mods([](kestro::ModContext& c) { c.set_latest_game_mode("mode7"); });
    open_mode_menu();
    kestroui::GameModeOption* latest = option("mode7");
    EXPECT_EQ(mode_focus(), latest);
    EXPECT_EQ(mode_menu()->get_focus_game_mode_id(), "mode7");
    // In view within the list's scroll area, without waiting for an animation.
    Rml::Element* area = latest->get_rml_element()->GetParentNode()->GetParentNode();
    const float top = latest->get_rml_element()->GetAbsoluteTop();
    const float bottom = top + latest->get_rml_element()->GetOffsetHeight();
    EXPECT_GT(area->GetScrollTop(), 0.0f);
    EXPECT_GE(top, area->GetAbsoluteTop() - 1);
    EXPECT_LE(bottom, area->GetAbsoluteTop() + area->GetClientHeight() + 1);

    // A mode that is no longer offered falls back to the game's own entry.
    close_and_switch_off("mode7");
    EXPECT_EQ(mode_focus(), option(""));
    EXPECT_EQ(mode_menu()->get_focus_game_mode_id(), "");
}

TEST_F(GameModeMenuTest, GoBackBackAndTheMenuKeyReturnToTheLaunchersMenu) {
    add_mod("arena", "Arena", true);
    kestro::mods_enable_mod("arena", true);
    // The button is clicked with the pointer already in use, so that no
    // switch to the mouse takes the focus away afterwards.
    const struct {
        const char* way;
        bool mouse;
        std::function<void()> back;
    } ways[] = {
        {"Go back", true, [&] { click(find_button(mode_menu()->get_rml_element(), "Go back")); }},
        {"Back", false, [&] { press(SDL_SCANCODE_F15); }},
        {"menu key", false, [&] { press(SDL_SCANCODE_ESCAPE); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        open_mode_menu();
        ASSERT_NE(mode_menu()->get_display(), kestroui::Display::None);
        state().mouse_active = w.mouse;
        w.back();
        EXPECT_EQ(mode_menu()->get_display(), kestroui::Display::None);
        EXPECT_NE(menu()->get_display(), kestroui::Display::None);
        EXPECT_EQ(launcher_focus(), menu()->get_options()[0]);
        EXPECT_FALSE(kestro::is_game_started());
        EXPECT_TRUE(launcher_shown());
    }
}

TEST_F(GameModeMenuTest, Picture) {
    add_mod("arena", "Arena", true, png({200, 40, 40, 255}));
    add_mod("tides", "Tides of Marrow", true, png({40, 90, 200, 255}));
    kestro::mods_enable_mod("arena", true);
    kestro::mods_enable_mod("tides", true);
    open_mode_menu();
    EXPECT_TRUE(matches_golden(draw_frame(target_), "game_mode_menu", 8, 300));
}
