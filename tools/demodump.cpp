// demodump FILE: prints a demo file's header, its markers and one line per event (the update it is due at, its kind
// and its fields). A damaged file is reported with the byte (and, inside the event stream, the bit) where it breaks,
// and the dump exits with 1.
#include "engine/app/DemoRecorder.h"
#include "engine/platform/FileSystem.h"
#include "tools/ToolArgs.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// A short printable preview of a payload: control and high bytes as \xNN, at most 24 bytes.
std::string Preview(const std::vector<std::uint8_t>& data) {
    std::string out = "\"";
    for (std::size_t i = 0; i < data.size() && i < 24; ++i) {
        const std::uint8_t c = data[i];
        // A quote or backslash in the data is written in hex too, so a bare quote always marks an
        // end of the preview: the bytes 61 22 62 print as "a\x22b".
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    // The dots stand outside the closing quote, so they can't be taken for data. Exactly 24 bytes
    // print without them, 25 bytes with them.
    return out + (data.size() > 24 ? "\"..." : "\"");
}

// Short events are settled first and never reach the switch, which reads mId as one of the long
// kinds. A long kind without a case yields an empty string, so its line in the dump ends after the
// name.
std::string Fields(const DemoEvent& e) {
    // The text starts with a space so that it can follow another field directly; DEMO_SYNC_DATA,
    // which has nothing before it, cuts that space off.
    const auto bytes = [&] { return " bytes=" + std::to_string(e.mData.size()) + " " + Preview(e.mData); };
    if (e.mShort) {
        if (e.mId == DEMO_MOUSE_RELATIVE) return "dx=" + std::to_string(e.mX) + " dy=" + std::to_string(e.mY);
        // Every short event other than a relative mouse move lands here, with mSuccess telling a
        // press from a release.
        return std::string(e.mSuccess ? "down" : "up") + " code=" + std::to_string(e.mValue);
    }
    switch (e.mId) {
    case DEMO_MOUSE_ABSOLUTE: return "x=" + std::to_string(e.mX) + " y=" + std::to_string(e.mY);
    case DEMO_ACTIVE:
    case DEMO_REGISTRY_WRITE:
    case DEMO_FILE_EXISTS:
    case DEMO_FILE_WRITE: return "flag=" + std::to_string(e.mSuccess ? 1 : 0);
    case DEMO_MINIMISED: return "minimised=" + std::to_string(e.mValue);
    case DEMO_KEY_DOWN:
    case DEMO_KEY_UP: return "key=" + std::to_string(e.mValue);
    case DEMO_CHARACTER: return "char=" + std::to_string(e.mValue);
    case DEMO_WHEEL: return "notches=" + std::to_string(e.mValue);
    case DEMO_REGISTRY_READ: {
        // The payload opens with a four-byte type. Testing for it here also keeps size() - 4 below
        // from wrapping round to a huge number.
        if (!e.mSuccess || e.mData.size() < 4) return "ok=0";
        // The lowest byte comes first: 04 00 00 00 61 prints as type=4 bytes=1 "a". The top byte
        // is made unsigned before its shift so that a value of 0x80 or more doesn't run into an
        // int's sign bit.
        const unsigned type = e.mData[0] | (e.mData[1] << 8) | (e.mData[2] << 16) | (unsigned(e.mData[3]) << 24);
        return "ok=1 type=" + std::to_string(type) + " bytes=" + std::to_string(e.mData.size() - 4) + " " +
               Preview(std::vector<std::uint8_t>(e.mData.begin() + 4, e.mData.end()));
    }
    case DEMO_FILE_READ: return e.mSuccess ? "ok=1" + bytes() : "ok=0";
    case DEMO_WEB_RESULT: return "transfer=" + std::to_string(e.mValue) + " code=" + std::to_string(e.mCode) + bytes();
    case DEMO_SYNC_DATA: return bytes().substr(1);
    case DEMO_DISPLAY_MODE:
        // A payload too short to hold a field shows that field as 0 instead of reading past the
        // end.
        return "windowed=" + std::to_string(e.mData.size() > 0 ? e.mData[0] : 0) +
               " refresh=" + std::to_string(e.mData.size() > 1 ? e.mData[1] : 0);
    default: return std::string();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = ToolArgs::Check(argc, argv, "demodump FILE", argc == 2); status >= 0) return status;
    std::vector<std::uint8_t> bytes;
    if (!FileSystem::ReadWholeFile(argv[1], bytes)) {
        std::fprintf(stderr, "demodump: cannot read %s\n", argv[1]);
        return 1;
    }
    DemoHeader header;
    Buffer events;
    std::string error;
    std::size_t brokenAt = 0;
    if (!ParseDemoFile(bytes.data(), bytes.size(), std::string(), header, events, error, &brokenAt)) {
        std::fprintf(stderr, "demodump: %s (the header breaks at file byte %zu)\n", error.c_str(), brokenAt);
        return 1;
    }
    std::printf("version %u\nseed %u\nproduct \"%s\"\nupdates %d\nmarkers %zu\n", header.mVersion, header.mSeed,
                header.mProductVersion.c_str(), header.mTotalUpdates, header.mMarkers.size());
    for (const DemoMarker& marker : header.mMarkers)
        std::printf("marker %d \"%s\"\n", marker.mUpdate, marker.mName.c_str());
    // The event stream is taken to be the tail of the file, so its start is the file size less the
    // stream's size: 1000 bytes with a 900-byte stream give 100. An error at stream bit 20 is then
    // reported at file byte 100 + 20 / 8 = 102.
    const std::size_t streamStart = bytes.size() - static_cast<std::size_t>(events.GetByteSize());
    std::int32_t tick = 0;
    DemoEvent event;
    long count = 0;
    // The loop ends both at the end of the stream and at damage; only the error text tells them
    // apart afterwards. Events read before the damage have been printed by then, but the closing
    // count is left out.
    while (ReadDemoEvent(events, tick, event, error)) {
        ++count;
        std::printf("%d %s %s\n", event.mUpdate, DemoEventName(event.mShort, event.mId).c_str(), Fields(event).c_str());
    }
    if (!error.empty()) {
        std::fprintf(stderr, "demodump: %s (event stream bit %lld, file byte %zu)\n", error.c_str(),
                     static_cast<long long>(event.mBitOffset),
                     streamStart + static_cast<std::size_t>(event.mBitOffset / 8));
        return 1;
    }
    std::printf("events %ld\n", count);
    return 0;
}
