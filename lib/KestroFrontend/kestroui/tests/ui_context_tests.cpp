// UI contexts: slot maps with versioned ids, opening per thread, resources
// and the fatal context errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestroui/program_config.h"
#include "kestroui/ui/core/context_id.h"
#include "kestroui/ui/core/document.h"
#include "kestroui/ui/core/element.h"
#include "kestroui/ui/core/slot_map.h"
#include "platform/message_box.h"
#include "uicore/element_document.h"

using kestroui::ContextId;
using kestroui::ResourceId;
using kestroui::SlotMap;

TEST(SlotMap, FreedSlotsWaitBehindSixtyFourOthersAndComeBackWithTheNextVersion) {
    SlotMap<int> map;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(*map.insert(i));
    EXPECT_EQ(ids[0], 0x00100000u);
    EXPECT_EQ(ids[99], 0x00100063u);

    // 64 frees: new values still get fresh slots.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(map.erase(ids[i]));
    EXPECT_EQ(*map.insert(7), 0x00100064u);
    // The 65th waiting id lets the oldest freed slot come back, version 2.
    ASSERT_TRUE(map.erase(ids[64]));
    const std::uint32_t reused = *map.insert(8);
    EXPECT_EQ(reused, 0x00200000u);
    EXPECT_EQ(*map.get(reused), 8);
    EXPECT_EQ(map.get(ids[0]), nullptr);  // the stale id no longer matches
    EXPECT_FALSE(map.erase(ids[0]));      // nor can it be freed twice
    EXPECT_EQ(map.live_count(), 100u - 65u + 2u);

    // Version 0 never matches, nor do ids past the handed-out range.
    EXPECT_EQ(map.get(ids[70] & 0xFFFFF), nullptr);
    EXPECT_FALSE(map.erase(ids[70] & 0xFFFFF));
    EXPECT_EQ(map.get(0x00100FFF), nullptr);

    std::vector<std::uint32_t> visited;
    map.for_each([&](std::uint32_t id, int&) { visited.push_back(id); });
    ASSERT_EQ(visited.size(), map.live_count());
    EXPECT_EQ(visited.front(), reused);  // index order
}

TEST(SlotMap, ASlotPastItsLastVersionIsRetired) {
    SlotMap<int> map;
    // Keep 65 ids waiting so that every insert reuses the oldest freed slot;
    // slot 0 comes round every 65 inserts and gains a version each time.
    std::vector<std::uint32_t> live;
    for (int i = 0; i < 65; ++i) live.push_back(*map.insert(i));
    std::uint32_t slot0 = live[0];
    for (const std::uint32_t id : live) map.erase(id);
    std::uint32_t last_version = 1;
    for (int round = 0; round < 1100 * 65 && last_version < 1023; ++round) {
        const std::uint32_t id = *map.insert(0);
        if ((id & 0xFFFFF) == 0) {
            slot0 = id;
            last_version = id >> 20;
        }
        map.erase(id);
    }
    ASSERT_EQ(last_version, 1023u);
    EXPECT_EQ(map.get(slot0), nullptr);  // freed at version 1023: retired
    // From now on slot 0 is never handed out again.
    for (int i = 0; i < 65 * 3; ++i) {
        const std::uint32_t id = *map.insert(1);
        EXPECT_NE(id & 0xFFFFF, 0u);
        map.erase(id);
    }
}

namespace {

// A document of the test's own, never shown: the contexts only wrap it.
Rml::ElementDocument* new_document() {
    static std::vector<std::unique_ptr<Rml::ElementDocument>> documents;
    return documents.emplace_back(std::make_unique<Rml::ElementDocument>("body")).get();
}

}  // namespace

// Every context starts its own resource map: its root takes index 0.
TEST(UiContext, TheFirstElementOfAFreshContextGetsIndexOne) {
    Rml::ElementDocument* document = new_document();
    const ContextId context = kestroui::create_context_from_document(document);
    EXPECT_EQ(kestroui::get_context_from_document(document), context);
    EXPECT_EQ(context.get_document(), document);
    EXPECT_EQ(context.get_root_element()->get_resource_id().slot_id, 0x00100000u);
    EXPECT_TRUE(context.captures_input());
    EXPECT_TRUE(context.captures_mouse());
    EXPECT_EQ(context.get_autofocus_element(), nullptr);

    context.open();
    EXPECT_EQ(kestroui::get_current_context(), context);
    EXPECT_FALSE(context.open_if_not_already());
    auto* child = document->AppendChild(std::make_unique<Rml::Element>("div"));
    kestroui::Element* element = context.create_element<kestroui::Element>(child);
    EXPECT_EQ(element->get_resource_id().slot_id, 0x40100001u);
    EXPECT_EQ(child->GetId(), "Element-1074790401");
    EXPECT_EQ(context.get_resource(element->get_resource_id()), element);
    EXPECT_NE(context.get_resource(ResourceId{0x00100000}), nullptr);  // the wrapper of the document

    // A plain style is stored without a name.
    const ResourceId style_id = context.create_resource_id(false);
    EXPECT_EQ(style_id.slot_id, 0x00100002u);
    kestroui::Style* style = context.add_resource(style_id, std::make_unique<kestroui::Style>(style_id));
    EXPECT_FALSE(style->is_element());
    context.set_autofocus_element(element);
    EXPECT_EQ(context.get_autofocus_element(), element);

    context.destroy_element(element);
    EXPECT_EQ(context.get_resource(ResourceId{0x40100001}), nullptr);
    EXPECT_EQ(kestroui::try_close_current_context(), context);
    EXPECT_EQ(kestroui::try_close_current_context(), ContextId::null());
    EXPECT_TRUE(context.open_if_not_already());
    context.close();

    // Unregistered documents and the placeholder have no context.
    Rml::ElementDocument other("body");
    EXPECT_EQ(kestroui::get_context_from_document(&other), ContextId::null());
    const ContextId without_document = kestroui::create_context_from_document(nullptr);
    EXPECT_NE(without_document, context);
    EXPECT_NE(without_document.get_document(), nullptr);
    EXPECT_EQ(kestroui::get_context_from_document(without_document.get_document()), ContextId::null());
    EXPECT_FALSE(ContextId{0x00F00000}.captures_input());  // no such context
}

TEST(UiContext, ASecondThreadWaitsUntilTheContextIsClosed) {
    const ContextId context = kestroui::create_context_from_document(new_document());
    context.open();
    std::atomic<bool> opened{false};
    std::thread other([&] {
        context.open();
        opened = true;
        context.close();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened);
    context.close();
    other.join();
    EXPECT_TRUE(opened);
}

namespace {

void box_to_stderr(const char* title, const char* text) { std::fprintf(stderr, "BOX %s: %s\n", title, text); }

// In the dying child: the box printed to stderr, and stdout joined to stderr
// so the "[ERROR]" line is seen in its place.
void prepare_to_die() {
    kestroui::programconfig::set_program_name("Velmoran");
    platform::set_message_box_func(box_to_stderr);
    std::fflush(stdout);
    dup2(2, 1);
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\.^$|()[]{}*+?").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string expected_report(const std::string& message) {
    const std::string line = "Fatal error in mod - " + message + ".";
    return "BOX Velmoran: " + escaped(line) + "\n\\[ERROR\\] " + escaped(line) +
           "\nExiting with exit status '1'\\. Function context_error, at file "
           "lib\\\\KestroFrontend\\\\kestroui\\\\src\\\\core\\\\ui_context:171\n";
}

}  // namespace

TEST(UiContextDeathTest, EveryErrorIsAFatalReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* messages[] = {
        "Attempted to open a UI context without closing another UI context",
        "Attempted to open an invalid UI context",
        "Attempted to close a UI context without one being open",
        "Attempted to close a different UI context than the one that's open",
        "Attempted to destroy an invalid UI element",
        "Attempted to get the current UI context with no UI context open",
        "Attempted to create a UI resource with no open UI context",
        "Attempted to create a UI resource in a different UI context than the one that's open",
        "Attempted to update a UI element with no open UI context",
        "Attempted to update a UI element in a different UI context than the one that's open",
        "Attempted to set the text of a UI element with no open UI context",
        "Attempted to set the text of a UI element in a different UI context than the one that's open",
        "Attempted to get a UI resource with no open UI context",
        "Failed to get a UI resource from the current open UI context",
        "Attempted to destroy a UI resource with no open UI context",
        "Attempted to destroy a UI resource in a different UI context than the one that's open",
        "Attempted to destroy a UI resource that doesn't exist in the current context",
        "Attempted to get the document of an invalid UI context",
        "Attempted to get the autofocus element of an invalid UI context",
        "Attempted to set the autofocus element of an invalid UI context",
        "Internal error in UI context",
        "Unknown UI context error",
    };
    for (std::uint32_t index = 0; index < std::size(messages); ++index) {
        EXPECT_EXIT((prepare_to_die(), kestroui::context_error(index)), testing::ExitedWithCode(1),
                    expected_report(messages[index]))
            << index;
    }

    // The operations that raise them.
    const ContextId a = kestroui::create_context_from_document(new_document());
    const ContextId b = kestroui::create_context_from_document(new_document());
    const ContextId invalid{0x00F00000};
    const struct {
        std::uint32_t index;
        std::function<void()> misuse;
    } cases[] = {
        {0,
         [&] {
             a.open();
             a.open();
         }},
        {0,
         [&] {
             a.open();
             b.open();
         }},
        {1, [&] { invalid.open(); }},
        {2, [&] { a.close(); }},
        {3,
         [&] {
             a.open();
             b.close();
         }},
        {5, [&] { kestroui::get_current_context(); }},
        {6, [&] { a.create_resource_id(true); }},
        {7,
         [&] {
             b.open();
             a.create_resource_id(true);
         }},
        {6, [&] { a.add_loose_element(nullptr); }},
        {14, [&] { a.destroy_resource(ResourceId{0x40100001}); }},
        {15,
         [&] {
             b.open();
             a.destroy_resource(ResourceId{0x40100001});
         }},
        {16,
         [&] {
             a.open();
             a.destroy_resource(ResourceId{0x40100005});
         }},
        {16,
         [&] {
             a.open();
             const ResourceId id = a.create_resource_id(false);
             a.add_resource(id, std::make_unique<kestroui::Style>(id));
             a.destroy_resource(id);
             a.destroy_resource(id);  // twice
         }},
        {8, [&] { a.queue_element_update(ResourceId{0x00100000}); }},
        {9,
         [&] {
             b.open();
             a.queue_element_update(ResourceId{0x00100000});
         }},
        {9,
         [&] {
             a.open();
             a.queue_element_update(ResourceId{0x40100009});
         }},  // no such element
        {10, [&] { a.queue_set_text(nullptr, "text"); }},
        {11,
         [&] {
             b.open();
             a.queue_set_text(nullptr, "text");
         }},
        {20, [&] { a.process_updates(); }},
        {20,
         [&] {
             b.open();
             a.process_updates();
         }},
        {17, [&] { invalid.get_document(); }},
        {17, [&] { invalid.get_root_element(); }},
        {18, [&] { invalid.get_autofocus_element(); }},
        {19, [&] { invalid.set_autofocus_element(nullptr); }},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT((prepare_to_die(), c.misuse()), testing::ExitedWithCode(1), expected_report(messages[c.index]))
            << c.index;
    }
}
