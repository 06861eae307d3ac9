// The debug channel on X11. Requests go to a thread of their own, which owns a connection of its own and may wait
// there as long as the server takes (a stopped server never answers). While the server answers, every request is
// sent: a burst beyond the backlog waits for room, as the server takes requests one by one. Once the thread has waited
// a second on one request, the server is taken as not answering: the oldest requests give way to new ones, and titles
// not sent yet to the newest for their window, so a stopped server holds the game at most that second. Requests are
// checked one by one, so a bad window id comes back as that request's error instead of reaching a process-wide error
// handler.
#include "engine/platform/DebugChannel.h"
#include "engine/platform/TextEncoding.h"
#include "engine/platform/x11/X11Connection.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <unistd.h>

namespace Vell {

namespace {

constexpr const char* kMessageType = "_VELL_SPY";
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxBacklog = 1024;
// A request the server has not taken within this time is taken as a server that does not answer.
constexpr Clock::duration kNoAnswer = std::chrono::seconds(1);
// What is still queued when the program ends is sent, waiting at most this long for a server that answers.
constexpr Clock::duration kExitFlush = std::chrono::seconds(1);

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// X window ids are 29-bit; 0 and anything outside names no window.
bool IsWindowId(std::int64_t window) { return window > 0 && window <= 0x1FFFFFFF; }

struct Request {
    xcb_window_t mWindow = XCB_NONE;
    bool mTitle = false;
    std::int32_t mFirst = 0, mSecond = 0;
    std::string mUtf8;
};

void SendValues(xcb_connection_t* connection, const Request& request) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = request.mWindow;
    event.type = Atom(connection, kMessageType);
    event.data.data32[0] = static_cast<std::uint32_t>(request.mFirst);
    event.data.data32[1] = static_cast<std::uint32_t>(request.mSecond);
    std::free(xcb_request_check(connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                                   reinterpret_cast<const char*>(&event))));
}

void SetTitle(xcb_connection_t* connection, const Request& request) {
    const xcb_atom_t utf8Type = Atom(connection, "UTF8_STRING");
    const auto length = static_cast<std::uint32_t>(request.mUtf8.size());
    for (const xcb_atom_t property : {xcb_atom_t(XCB_ATOM_WM_NAME), Atom(connection, "_NET_WM_NAME")}) {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, request.mWindow, property,
                                                    utf8Type, 8, length, request.mUtf8.data()));
        std::free(error);
        if (error) return;
    }
}

class Channel {
public:
    // Never destroyed: at exit its thread may still be waiting on a server that does not answer.
    static Channel& Get() {
        static Channel* channel = [] {
            auto* made = new Channel();
            std::atexit([] {
                // A forked child that exits has its parent's queue and lock but not its thread.
                if (Get().mOwner.load() == ::getpid()) Get().Flush(kExitFlush);
            });
            return made;
        }();
        return *channel;
    }

    void Post(Request request) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!StartThread()) return;
        // Each title is the monitor's to show while the server answers. One that does not answer could not show
        // them anyway, and only the newest is worth the room: the older ones not sent yet give way to it.
        if (request.mTitle && NotAnswering(Clock::now()))
            std::erase_if(mQueue, [&request](const Request& queued) {
                return queued.mTitle && queued.mWindow == request.mWindow;
            });
        while (mQueue.size() >= kMaxBacklog) {
            const Clock::time_point now = Clock::now();
            if (NotAnswering(now)) {
                // What a stalled server could not take in time is of no use later.
                mQueue.pop_front();
                break;
            }
            mSent.wait_until(lock, mBusy ? mBusySince + kNoAnswer : now + kNoAnswer);
        }
        mQueue.push_back(std::move(request));
        mWake.notify_one();
    }

    bool WaitUntilSent(int timeoutMs) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mSent.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return Idle(); });
    }

    // Waits at most `limit` for what is queued to be sent; not at all, or no longer, once the server does not answer.
    void Flush(Clock::duration limit) {
        std::unique_lock<std::mutex> lock(mMutex);
        const Clock::time_point deadline = Clock::now() + limit;
        while (!Idle()) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline || NotAnswering(now)) return;
            mSent.wait_until(lock, mBusy ? std::min(deadline, mBusySince + kNoAnswer) : deadline);
        }
    }

private:
    bool Idle() const { return mQueue.empty() && !mBusy; }
    bool NotAnswering(Clock::time_point now) const { return mBusy && now - mBusySince >= kNoAnswer; }

    bool StartThread() {
        if (mStarted) return true;
        try {
            std::thread([this] { Run(); }).detach();
        } catch (const std::system_error&) {
            return false;
        }
        mStarted = true;
        mOwner = ::getpid();
        return true;
    }

    void Run() {
        for (;;) {
            Request request;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [this] { return !mQueue.empty(); });
                request = std::move(mQueue.front());
                mQueue.pop_front();
                mBusy = true;
                mBusySince = Clock::now();
            }
            if (xcb_connection_t* connection = Connection())
                request.mTitle ? SetTitle(connection, request) : SendValues(connection, request);
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mBusy = false;
            }
            mSent.notify_all();
        }
    }

    // Made on first use and again after the server dropped it.
    xcb_connection_t* Connection() {
        if (mConnection && !xcb_connection_has_error(mConnection)) return mConnection;
        if (mConnection) xcb_disconnect(mConnection);
        xcb_window_t root = XCB_NONE;
        xcb_visualid_t visual = 0;
        mConnection = ConnectX11(root, visual);
        return mConnection;
    }

    std::mutex mMutex;
    std::condition_variable mWake, mSent;
    std::deque<Request> mQueue;
    bool mStarted = false, mBusy = false;
    std::atomic<pid_t> mOwner{0};  // the process the thread runs in
    Clock::time_point mBusySince;  // when the thread took the request it is sending
    xcb_connection_t* mConnection = nullptr;  // the thread's own
};

} // namespace

void SendDebugChannelValues(std::int64_t window, std::int32_t first, std::int32_t second) {
    if (!IsWindowId(window)) return;
    Request request;
    request.mWindow = static_cast<xcb_window_t>(window);
    request.mFirst = first;
    request.mSecond = second;
    Channel::Get().Post(std::move(request));
}

void SetDebugChannelTitle(std::int64_t window, const std::string& text) {
    if (!IsWindowId(window)) return;
    Request request;
    request.mWindow = static_cast<xcb_window_t>(window);
    request.mTitle = true;
    request.mUtf8 = Utf8From1252(text);
    Channel::Get().Post(std::move(request));
}

bool WaitForDebugChannel(int timeoutMs) { return Channel::Get().WaitUntilSent(timeoutMs); }

struct DebugChannelProbe::State {
    xcb_connection_t* mConnection = nullptr;
    xcb_window_t mWindow = XCB_NONE;
    xcb_atom_t mType = XCB_ATOM_NONE, mTitle = XCB_ATOM_NONE;
    std::deque<std::pair<std::int32_t, std::int32_t>> mValues;
    int mTitleChanges = 0;

    // Takes in what the server has sent until `done` holds; false when it does not within a few seconds.
    template <class Done>
    bool Receive(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
                const auto kind = event->response_type & 0x7F;
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (kind == XCB_CLIENT_MESSAGE && message->type == mType)
                    mValues.emplace_back(static_cast<std::int32_t>(message->data.data32[0]),
                                         static_cast<std::int32_t>(message->data.data32[1]));
                if (kind == XCB_PROPERTY_NOTIFY &&
                    reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == mTitle)
                    ++mTitleChanges;
                std::free(event);
            }
            if (done()) return true;
            pollfd wait{xcb_get_file_descriptor(mConnection), POLLIN, 0};
            ::poll(&wait, 1, 50);
        }
        return true;
    }
};

DebugChannelProbe::DebugChannelProbe() : mState(std::make_unique<State>()) {
    xcb_window_t root = XCB_NONE;
    xcb_visualid_t visual = 0;
    xcb_connection_t* connection = ConnectX11(root, visual);
    if (!connection) return;
    mState->mConnection = connection;
    mState->mWindow = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, mState->mWindow, root, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_EVENT_MASK, &events);
    mState->mType = Atom(connection, kMessageType);
    mState->mTitle = Atom(connection, "_NET_WM_NAME");
}

DebugChannelProbe::~DebugChannelProbe() {
    if (mState->mConnection) xcb_disconnect(mState->mConnection);
}

std::int64_t DebugChannelProbe::WindowId() const { return mState->mConnection ? mState->mWindow : 0; }

bool DebugChannelProbe::NextValues(std::int32_t& first, std::int32_t& second) {
    if (!mState->mConnection || !mState->Receive([this] { return !mState->mValues.empty(); })) return false;
    std::tie(first, second) = mState->mValues.front();
    mState->mValues.pop_front();
    return true;
}

int DebugChannelProbe::TitleChanges(int atLeast) {
    if (mState->mConnection) mState->Receive([this, atLeast] { return mState->mTitleChanges >= atLeast; });
    return mState->mTitleChanges;
}

std::string DebugChannelProbe::Title() {
    if (!mState->mConnection) return std::string();
    xcb_connection_t* connection = mState->mConnection;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, mState->mWindow, mState->mTitle, XCB_ATOM_ANY, 0, 4096),
        nullptr);
    std::string title;
    if (reply)
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return title;
}

} // namespace Vell
