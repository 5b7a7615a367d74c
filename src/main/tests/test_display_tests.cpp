// The virtual X display the test runner starts is shared by every test that
// opens a window, many at once. It must keep running as it is when its last
// client leaves: a server that resets then drops the connections other tests
// are opening at that moment, and their video start-up fails.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kMarkName = "VELMORAN_TEST_DISPLAY_MARK";

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_window_t root_of(xcb_connection_t* connection) { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root; }

// Our end stops sending; the server then closes the client down and its end,
// which reads here as the end of the stream. Only then is the client gone.
void leave_and_wait_until_gone(xcb_connection_t* connection) {
    const int fd = xcb_get_file_descriptor(connection);
    ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
    char buffer[256];
    for (;;) {
        pollfd readable = {fd, POLLIN, 0};
        ASSERT_GE(poll(&readable, 1, -1), 0);
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        ASSERT_TRUE(got > 0 || errno == EAGAIN || errno == EINTR) << std::strerror(errno);
    }
}

TEST(TestDisplay, KeepsItsStateWhenItsLastClientLeaves) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: the test runner starts one with xvfb-run";
    const std::uint32_t mark = std::uint32_t(getpid());
    xcb_connection_t* first = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(first), 0);
    Reply<xcb_intern_atom_reply_t> made(
        xcb_intern_atom_reply(first, xcb_intern_atom(first, 0, std::uint16_t(std::strlen(kMarkName)), kMarkName), nullptr));
    ASSERT_NE(made, nullptr);
    xcb_change_property(first, XCB_PROP_MODE_REPLACE, root_of(first), made->atom, XCB_ATOM_INTEGER, 32, 1, &mark);
    Reply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(first, xcb_get_input_focus(first), nullptr));
    ASSERT_NE(synced, nullptr);
    leave_and_wait_until_gone(first);
    xcb_disconnect(first);

    // When no other test had the display open, a resetting server has now
    // forgotten the name and the root window's property with it.
    xcb_connection_t* second = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(second), 0);
    Reply<xcb_intern_atom_reply_t> found(xcb_intern_atom_reply(
        second, xcb_intern_atom(second, 1, std::uint16_t(std::strlen(kMarkName)), kMarkName), nullptr));
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found->atom, XCB_ATOM_NONE) << "the display reset when its last client left";
    if (found->atom != XCB_ATOM_NONE) {
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            second, xcb_get_property(second, 1, root_of(second), found->atom, XCB_ATOM_INTEGER, 0, 1), nullptr));
        ASSERT_NE(property, nullptr);
        ASSERT_EQ(xcb_get_property_value_length(property.get()), 4);
        EXPECT_EQ(*static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())), mark);
    }
    xcb_disconnect(second);
}

}  // namespace
