// A Config shared by threads: one edits and saves it while others read it,
// as the UI, the renderer and the audio output do.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kestro/app_folder.h"
#include "kestroui/config/config.h"
#include "velmoran_test/files.h"

using kestro::config::Config;
using kestro::config::ConfigValue;

TEST(ConfigThreads, ReadersSeeWholeValuesWhileAnotherThreadEditsAndSaves) {
    velmoran_test::TempFolder folder("velmoran-config-threads");
    kestro::set_app_folder(folder.path());
    Config config("Graphics", "graphics", true);
    config.add_enum_option("res_option", "Resolution", "", {{0, "Original", "Original"}, {2, "Auto", "Auto"}}, 2, false);
    config.add_enum_option("ds_option", "Downsampling", "description", {{0, "Off", "Off"}, {4, "4x", "4x"}}, 0, false);
    config.add_option_disable_dependency("ds_option", "res_option", 2u);
    config.add_option_change_callback("res_option", [&config](ConfigValue value, ConfigValue, auto) {
        // Callbacks run under the config's lock and may call back into it.
        config.set_option_status_text("ds_option", std::get<std::uint32_t>(value) == 2 ? "Not at Auto" : "Rendered");
    });
    ASSERT_TRUE(config.load_config());

    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            config.set_option_value("res_option", (i % 2) ? 0u : 2u);
            config.set_option_description("ds_option", "description " + std::to_string(i));
            if (i % 20 == 0 && config.save_config()) ++saves;
        }
        done = true;
    });
    const auto reader = [&](bool drains_queue) {
        while (!done) {
            const ConfigValue res = config.get_temp_option_value("res_option");
            const std::uint32_t value = std::get<std::uint32_t>(res);
            EXPECT_TRUE(value == 0 || value == 2);
            const std::string status = config.get_option_status_text(1);
            EXPECT_TRUE(status.empty() || status == "Not at Auto" || status == "Rendered") << status;
            EXPECT_EQ(config.get_option_description(1).rfind("description", 0), 0u);
            config.is_option_disabled(1);
            if (drains_queue) {
                for (const auto& entry : config.take_pending_option_updates()) EXPECT_LT(entry.option_index, 2u);
            }
        }
    };
    std::thread page([&] { reader(true); });
    reader(false);
    writer.join();
    page.join();
    EXPECT_EQ(saves, 10);
    EXPECT_EQ(config.get_option_value("res_option"), ConfigValue(2u));  // the last save applied the value of i = 180
}
