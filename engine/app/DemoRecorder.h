#pragma once
// The demo stream: a recording of one run (seed, every handled input message, every answer of the outside world),
// each event stamped with the update count at which it happened, packed as a bit stream. The recorder writes it
// while recording; during playback it hands the recorded events back in order and checks that each synchronised
// operation asks for exactly the event that comes next, so a replay that leaves the recorded path stops loudly.
#include "engine/app/DemoSync.h"
#include "engine/foundation/Buffer.h"
#include <cstdint>
#include <string>
#include <vector>

namespace Vell {

constexpr std::uint32_t kDemoMagic = 0x42BEEF78;
constexpr std::uint32_t kDemoVersion = 2;

// Long-event ids besides the synchronised ones of DemoSync.h.
enum DemoInputId {
    DEMO_MOUSE_ABSOLUTE = 0,
    DEMO_ACTIVE = 1,
    DEMO_MINIMISED = 2,
    DEMO_KEY_DOWN = 3,
    DEMO_KEY_UP = 4,
    DEMO_CHARACTER = 5,
    DEMO_CLOSE = 6,
    DEMO_MOUSE_ENTER = 7,
    DEMO_MOUSE_LEAVE = 8,
    DEMO_LOADING_COMPLETED = 9,
    DEMO_WEB_RESULT = 17,
    DEMO_WHEEL = 21,
    DEMO_NO_OP = 31,
};
// Short-event sub-kinds.
enum DemoShortId { DEMO_MOUSE_RELATIVE = 0, DEMO_MOUSE_BUTTON = 1 };

struct DemoMarker {
    std::string mName;
    std::int32_t mUpdate = 0;
};

struct DemoHeader {
    std::uint32_t mVersion = kDemoVersion;
    std::uint32_t mSeed = 0;
    std::string mProductVersion;
    std::vector<DemoMarker> mMarkers;
    std::int32_t mTotalUpdates = 0;
};

// One decoded event. Which fields hold what depends on the kind: moves use x and y; buttons the success bit (down)
// and the value (click code); keys, characters, wheel notches, the minimised byte and web transfer ids the value;
// answers the success bit and the data (a registry read's data starts with the four type bytes; the display event's
// data is the windowed byte and the refresh-rate byte); a web result the value (transfer id), the code and the data.
struct DemoEvent {
    std::int32_t mUpdate = 0;
    bool mShort = false;
    int mId = 0;
    int mX = 0;
    int mY = 0;
    int mValue = 0;
    int mCode = 0;
    bool mSuccess = false;
    std::vector<std::uint8_t> mData;
    std::int64_t mBitOffset = 0;  // where the event's header starts in the stream
};

// The name of an event kind for messages and dumps.
std::string DemoEventName(bool isShort, int id);

// Reads a whole demo file image. An empty expected version accepts any. False with the loader's text on error, and
// with the byte offset where the header breaks in brokenAt when asked.
bool ParseDemoFile(const std::uint8_t* data, std::size_t size, const std::string& expectedVersion, DemoHeader& header,
                   Buffer& events, std::string& error, std::size_t* brokenAt = nullptr);
std::vector<std::uint8_t> BuildDemoFile(const DemoHeader& header, const Buffer& events);
bool LoadDemoFile(const std::string& path, const std::string& expectedVersion, DemoHeader& header, Buffer& events,
                  std::string& error);

// Numbered demo files prefix + N + ".dmo" in a folder: returns the largest N (0 when none). With remove set and at
// least limit files present, the one with the smallest N is deleted. Only that folder is searched or touched.
int RotateDemoFiles(const std::string& folder, const std::string& prefix, int limit, bool remove);

// Reads the payload of the event whose header (already read into event) precedes the read position. False with a
// message when the payload cannot be whole: a length beyond the bits that remain, or a negative one.
bool ReadDemoPayload(Buffer& stream, DemoEvent& event, std::string& error);
// Reads header and payload of the next event; tick carries the running update count. False at the end of the stream
// (error empty) or on damage (error set, with the bit offset).
bool ReadDemoEvent(Buffer& stream, std::int32_t& tick, DemoEvent& event, std::string& error);

class DemoRecorder : public DemoSync {
public:
    // The recorder stamps events with the update count it is given (the application's).
    explicit DemoRecorder(const int* updateCount) : mUpdateCount(updateCount) {}

    void StartRecording(std::uint32_t seed, const std::string& productVersion);
    void StartPlayback(const DemoHeader& header, const Buffer& events);
    // Ends the playback: nothing more is replayed. With a message the end is a failure the application reports.
    void EndPlayback(const std::string& failure = std::string());
    // Nothing more is recorded or replayed (a crash closed the demo).
    void Stop() {
        mRecording = false;
        mPlaying = false;
    }

    bool IsRecording() const override { return mRecording; }
    bool IsPlaying() const override { return mPlaying; }
    bool PlaybackEnded() const override { return mEnded; }
    void Record(DemoEventId id, bool success, const std::vector<std::uint8_t>& data) override;
    bool Replay(DemoEventId id, bool& success, std::vector<std::uint8_t>& data) override;

    // ----- recording
    void WriteTick();
    void WriteMouse(int x, int y);  // a move (relative or absolute) unless the position is unchanged
    void WriteButton(bool down, int clickCode);
    void WriteLong(int id);  // an event without payload (close, enter, leave, loading completed, no-op)
    void WriteLongValue(int id, int value);  // active (1 bit), minimised (byte), keys, character, wheel
    void WriteWebResult(int transferId, int code, const std::string& body);
    std::vector<std::uint8_t> SaveBytes() const;

    // ----- playback
    // True when the next event is due at the current update count; reads the next header once.
    bool NextDue();
    // The next due event, whole; the caller replays it. False when none is due (or the stream failed).
    bool TakeDue(DemoEvent& event);
    bool Exhausted() const;
    // The event NextDue read (valid after it returned true).
    const DemoEvent& Peek() const { return mNext; }

    const std::string& Failure() const { return mFailure; }
    DemoHeader& Header() { return mHeader; }
    const Buffer& Events() const { return mEvents; }
    int LastMouseX() const { return mMouseX; }
    int LastMouseY() const { return mMouseY; }
    std::int64_t EventCount() const { return mEventCount; }

private:
    void WriteHeader(bool isShort, int id);
    void WriteRawHeader(int delta, bool isShort, int id);
    int Now() const { return mUpdateCount ? *mUpdateCount : 0; }

    const int* mUpdateCount;
    bool mRecording = false;
    bool mPlaying = false;
    bool mEnded = false;
    std::string mFailure;
    DemoHeader mHeader;
    Buffer mEvents;
    int mMouseX = 0;
    int mMouseY = 0;
    // Reader state: the next header is read once and kept until its event is taken.
    bool mHeaderNeeded = true;
    std::int32_t mTick = 0;
    DemoEvent mNext;
    std::int64_t mEventCount = -1;
};

} // namespace Vell
