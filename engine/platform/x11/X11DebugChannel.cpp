// The debug channel on X11. Requests are checked one by one, so a bad window id comes back as that request's error
// instead of reaching a process-wide error handler.
#include "engine/platform/DebugChannel.h"
#include "engine/platform/TextEncoding.h"
#include "engine/platform/x11/X11Connection.h"
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace Vell {

namespace {

constexpr const char* kMessageType = "_VELL_SPY";

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// X window ids are 29-bit; 0 and anything outside names no window.
bool IsWindowId(std::int64_t window) { return window > 0 && window <= 0x1FFFFFFF; }

} // namespace

void SendDebugChannelValues(std::int64_t window, std::int32_t first, std::int32_t second) {
    xcb_connection_t* connection = IsWindowId(window) ? SharedX11Connection() : nullptr;
    if (!connection) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = Atom(connection, kMessageType);
    event.data.data32[0] = static_cast<std::uint32_t>(first);
    event.data.data32[1] = static_cast<std::uint32_t>(second);
    std::free(xcb_request_check(connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                                   reinterpret_cast<const char*>(&event))));
}

void SetDebugChannelTitle(std::int64_t window, const std::string& text) {
    xcb_connection_t* connection = IsWindowId(window) ? SharedX11Connection() : nullptr;
    if (!connection) return;
    const std::string utf8 = Utf8From1252(text);
    const xcb_atom_t utf8Type = Atom(connection, "UTF8_STRING");
    const auto length = static_cast<std::uint32_t>(utf8.size());
    for (const xcb_atom_t property : {xcb_atom_t(XCB_ATOM_WM_NAME), Atom(connection, "_NET_WM_NAME")}) {
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE,
                                                                      static_cast<xcb_window_t>(window), property,
                                                                      utf8Type, 8, length, utf8.data()));
        std::free(error);
        if (error) return;
    }
}

struct DebugChannelProbe::State {
    xcb_connection_t* mConnection = nullptr;
    xcb_window_t mWindow = XCB_NONE;
    xcb_atom_t mType = XCB_ATOM_NONE;
};

DebugChannelProbe::DebugChannelProbe() : mState(std::make_unique<State>()) {
    xcb_window_t root = XCB_NONE;
    xcb_visualid_t visual = 0;
    xcb_connection_t* connection = ConnectX11(root, visual);
    if (!connection) return;
    mState->mConnection = connection;
    mState->mWindow = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, mState->mWindow, root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, 0, nullptr);
    mState->mType = Atom(connection, kMessageType);
}

DebugChannelProbe::~DebugChannelProbe() {
    if (mState->mConnection) xcb_disconnect(mState->mConnection);
}

std::int64_t DebugChannelProbe::WindowId() const { return mState->mConnection ? mState->mWindow : 0; }

bool DebugChannelProbe::NextValues(std::int32_t& first, std::int32_t& second) {
    if (!mState->mConnection) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(mState->mConnection)) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            const bool ours = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->type == mState->mType;
            if (ours) {
                first = static_cast<std::int32_t>(message->data.data32[0]);
                second = static_cast<std::int32_t>(message->data.data32[1]);
            }
            std::free(event);
            if (ours) return true;
        }
        pollfd wait{xcb_get_file_descriptor(mState->mConnection), POLLIN, 0};
        ::poll(&wait, 1, 50);
    }
    return false;
}

std::string DebugChannelProbe::Title() {
    if (!mState->mConnection) return std::string();
    xcb_connection_t* connection = mState->mConnection;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, mState->mWindow, Atom(connection, "_NET_WM_NAME"), XCB_ATOM_ANY, 0, 4096),
        nullptr);
    std::string title;
    if (reply)
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return title;
}

} // namespace Vell
