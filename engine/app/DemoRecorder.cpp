// Encoding, decoding, loading and saving of demo streams, and the checks that keep a replay on its recorded path.
#include "engine/app/DemoRecorder.h"
#include "engine/foundation/Common.h"
#include "engine/platform/FileSystem.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vell {

namespace {

// A little-endian reader over a byte range that reports running out instead of reading past it.
struct ByteReader {
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
    // The subtraction is unsigned, so mPos must never pass mSize.
    std::size_t Left() const { return mSize - mPos; }
    // On failure neither the position nor v changes, so mPos still points at the field that was
    // cut off. The low byte comes first: 78 EF BE 42 reads as 0x42BEEF78.
    bool U32(std::uint32_t& v) {
        if (Left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(mData[mPos + i]) << (8 * i);
        mPos += 4;
        return true;
    }
};

// Clamped at zero, so a read position past the end counts as nothing left.
std::int64_t BitsLeft(const Buffer& b) { return std::max<std::int64_t>(0, b.GetDataBitSize() - b.GetReadBitPos()); }

// A length field followed by that many bytes, refused when negative or longer than what remains.
bool ReadSizedBytes(Buffer& b, std::vector<std::uint8_t>& out, std::string& error) {
    if (BitsLeft(b) < 32) {
        error = "length cut off";
        return false;
    }
    const std::int32_t length = b.ReadInt32();
    // The length is checked before the resize, so a damaged one cannot cause a huge allocation. It
    // is widened first because 300000000 bytes times 8 no longer fits 32 bits.
    if (length < 0 || static_cast<std::int64_t>(length) * 8 > BitsLeft(b)) {
        error = "length " + std::to_string(length) + " beyond the data";
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    if (length > 0) b.ReadBytes(out.data(), length);
    return true;
}

void WriteSizedBytes(Buffer& b, const std::vector<std::uint8_t>& data) {
    b.WriteInt32(static_cast<std::int32_t>(data.size()));
    b.WriteBytes(data.data(), static_cast<int>(data.size()));
}

// Leaves only a short reason in error; ReadDemoEvent puts the event's name and bit offset in front
// of it when a payload fails.
bool NeedBits(const Buffer& b, std::int64_t bits, std::string& error) {
    if (BitsLeft(b) >= bits) return true;
    error = "event cut off";
    return false;
}

} // namespace

// Any id that five bits can hold gets a name, so messages can also describe events that are not in
// use.
std::string DemoEventName(bool isShort, int id) {
    if (isShort) return id == DEMO_MOUSE_RELATIVE ? "move" : "button";
    switch (id) {
    case DEMO_MOUSE_ABSOLUTE: return "move-abs";
    case DEMO_ACTIVE: return "active";
    case DEMO_MINIMISED: return "minimised";
    case DEMO_KEY_DOWN: return "key-down";
    case DEMO_KEY_UP: return "key-up";
    case DEMO_CHARACTER: return "char";
    case DEMO_CLOSE: return "close";
    case DEMO_MOUSE_ENTER: return "mouse-enter";
    case DEMO_MOUSE_LEAVE: return "mouse-leave";
    case DEMO_LOADING_COMPLETED: return "loading-completed";
    case DEMO_REGISTRY_READ: return "registry-read";
    case DEMO_REGISTRY_WRITE: return "registry-write";
    case DEMO_FILE_EXISTS: return "file-exists";
    case DEMO_FILE_READ: return "file-read";
    case DEMO_FILE_WRITE: return "file-write";
    case DEMO_WEB_RESULT: return "web-result";
    case DEMO_SYNC_DATA: return "data";
    case DEMO_WHEEL: return "wheel";
    case DEMO_DISPLAY_MODE: return "display";
    case DEMO_NO_OP: return "no-op";
    default: return "unused-" + std::to_string(id);
    }
}

bool ParseDemoFile(const std::uint8_t* data, std::size_t size, const std::string& expectedVersion, DemoHeader& header,
                   Buffer& events, std::string& error, std::size_t* brokenAt) {
    // The fields are read strictly in file order: magic, format version, seed, product version,
    // marker block from version 2 on, total updates, events. The header is filled along the way,
    // so after a failure it may hold only the first part.
    ByteReader in{data, size};
    // The loader's one text for every damage; the byte where the header broke goes to those who ask (the dump).
    const auto invalid = [&](std::size_t at) {
        error = "Invalid demo file.";
        if (brokenAt) *brokenAt = at;
        return false;
    };
    std::uint32_t magic = 0;
    if (!in.U32(magic) || magic != kDemoMagic) return invalid(in.mPos);
    header = DemoHeader();
    if (!in.U32(header.mVersion) || !in.U32(header.mSeed) || in.Left() < 2) return invalid(in.mPos);
    // A 16-bit little-endian length, of which at most 255 bytes are taken; BuildDemoFile writes no
    // longer name.
    const std::size_t n = std::min<std::size_t>(255, data[in.mPos] | (data[in.mPos + 1] << 8));
    in.mPos += 2;
    if (in.Left() < n) return invalid(in.mPos);
    header.mProductVersion.assign(reinterpret_cast<const char*>(data + in.mPos), n);
    in.mPos += n;
    // A file for another product version is not damaged, so brokenAt stays untouched here.
    if (!expectedVersion.empty() && header.mProductVersion != expectedVersion) {
        error = "This demo file appears to be for '" + header.mProductVersion + "'";
        return false;
    }
    // Version 1 files have no marker block; their total update count follows the product version
    // directly.
    if (header.mVersion >= 2) {
        std::uint32_t blockLength = 0;
        // The length is taken signed: a negative marker block is damage, not a huge one.
        if (!in.U32(blockLength) || static_cast<std::int32_t>(blockLength) < 0 || blockLength + 4 > in.Left())
            return invalid(in.mPos);
        Buffer block;
        block.SetData(data + in.mPos, static_cast<int>(blockLength));
        const std::size_t blockStart = in.mPos;
        // Turns the block's bit position into a byte offset in the whole file for brokenAt. With a
        // block at byte 21, bit 32, just after the count, gives byte 25.
        const auto inBlock = [&] { return blockStart + static_cast<std::size_t>(block.GetReadBitPos() / 8); };
        // Reading goes on after the stated block length, however much of the block the markers
        // use.
        in.mPos += blockLength;
        const std::int32_t count = BitsLeft(block) >= 32 ? block.ReadInt32() : -1;
        if (count < 0) return invalid(blockStart);
        // Nothing is reserved from the count. Each marker takes at least 48 bits, so an inflated
        // count fails as soon as the block runs out.
        for (std::int32_t i = 0; i < count; ++i) {
            if (BitsLeft(block) < 16) return invalid(inBlock());
            const std::size_t at = inBlock();
            const std::int16_t length = block.ReadInt16();
            // The name and the 32-bit update count after it must both fit: a 5-letter name needs
            // 40 + 32 = 72 bits.
            if (length < 0 || static_cast<std::int64_t>(length) * 8 + 32 > BitsLeft(block)) return invalid(at);
            DemoMarker marker;
            marker.mName.resize(static_cast<std::size_t>(length));
            if (length > 0) block.ReadBytes(marker.mName.data(), length);
            marker.mUpdate = block.ReadInt32();
            header.mMarkers.push_back(std::move(marker));
        }
    }
    std::uint32_t total = 0;
    // At least one byte of events must follow the total.
    if (!in.U32(total) || in.Left() < 1) return invalid(in.mPos);
    header.mTotalUpdates = static_cast<std::int32_t>(total);
    events.Clear();
    // The buffer takes its size as an int, so the size is capped at the largest one.
    events.SetData(data + in.mPos, static_cast<int>(std::min<std::size_t>(in.Left(), 0x7FFFFFFF)));
    events.RewindRead();
    return true;
}

std::vector<std::uint8_t> BuildDemoFile(const DemoHeader& header, const Buffer& events) {
    std::vector<std::uint8_t> out;
    AppendLittleEndian32(out, kDemoMagic);
    AppendLittleEndian32(out, kDemoVersion);
    AppendLittleEndian32(out, header.mSeed);
    const std::size_t n = std::min<std::size_t>(255, header.mProductVersion.size());
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(0);
    out.insert(out.end(), header.mProductVersion.begin(), header.mProductVersion.begin() + static_cast<long>(n));
    // The markers go into a buffer of their own first, because their byte length has to be written
    // ahead of them.
    Buffer block;
    block.WriteInt32(static_cast<std::int32_t>(header.mMarkers.size()));
    for (const DemoMarker& marker : header.mMarkers) {
        block.WriteString(marker.mName);
        block.WriteInt32(marker.mUpdate);
    }
    AppendLittleEndian32(out, static_cast<std::uint32_t>(block.GetByteSize()));
    if (block.GetData()) out.insert(out.end(), block.GetData(), block.GetData() + block.GetByteSize());
    AppendLittleEndian32(out, static_cast<std::uint32_t>(header.mTotalUpdates));
    if (events.GetData()) out.insert(out.end(), events.GetData(), events.GetData() + events.GetByteSize());
    return out;
}

bool LoadDemoFile(const std::string& path, const std::string& expectedVersion, DemoHeader& header, Buffer& events,
                  std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!FileSystem::ReadWholeFile(path, bytes)) {
        error = "Demo file not found: " + path;
        return false;
    }
    return ParseDemoFile(bytes.data(), bytes.size(), expectedVersion, header, events, error);
}

// Deletes at most one file per call. With files 3, 4 and 7 and a limit of 3, number 3 goes and 7
// is returned. The result comes from the list made before the deletion, so it still counts a file
// that was just removed.
int RotateDemoFiles(const std::string& folder, const std::string& prefix, int limit, bool remove) {
    std::vector<FileSystem::FoundFile> found;
    FileSystem::FindFiles(folder + prefix + "*.dmo", found);
    std::vector<int> numbers;
    for (const auto& file : found) {
        if (file.mIsFolder || file.mName.size() <= prefix.size() + 4) continue;
        const std::string middle = file.mName.substr(prefix.size(), file.mName.size() - prefix.size() - 4);
        // Up to nine digits fit an int, so atoi below cannot overflow.
        if (middle.empty() || middle.size() > 9 ||
            !std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // The name must be exactly the numbered form, so "run007.dmo" and "run7.dmo" are not both number 7.
        const int number = std::atoi(middle.c_str());
        if (number <= 0 || std::to_string(number) != middle) continue;
        numbers.push_back(number);
    }
    if (numbers.empty()) return 0;
    // Sorted as numbers, so 10 comes after 9, which an order by name would not give.
    std::sort(numbers.begin(), numbers.end());
    if (remove && static_cast<int>(numbers.size()) >= limit)
        FileSystem::DeleteFile(folder + prefix + std::to_string(numbers.front()) + ".dmo");
    return numbers.back();
}

// The field widths here must match those of the Write methods and Record bit for bit. The stream
// has no marks between events, so one wrong width shifts everything after it.
bool ReadDemoPayload(Buffer& b, DemoEvent& e, std::string& error) {
    if (e.mShort) {
        if (e.mId == DEMO_MOUSE_RELATIVE) {
            if (!NeedBits(b, 12, error)) return false;
            e.mX = b.ReadBits(6, true);
            e.mY = b.ReadBits(6, true);
        } else {
            if (!NeedBits(b, 4, error)) return false;
            e.mSuccess = b.ReadBits(1, false) != 0;
            // Signed, so three bits carry click codes from -4 to 3.
            e.mValue = b.ReadBits(3, true);
        }
        return true;
    }
    switch (e.mId) {
    case DEMO_MOUSE_ABSOLUTE:
        if (!NeedBits(b, 24, error)) return false;
        // Signed: a drag that leaves the window has negative coordinates.
        e.mX = b.ReadBits(12, true);
        e.mY = b.ReadBits(12, true);
        return true;
    case DEMO_ACTIVE:
    case DEMO_REGISTRY_WRITE:
    case DEMO_FILE_EXISTS:
    case DEMO_FILE_WRITE:
        if (!NeedBits(b, 1, error)) return false;
        e.mSuccess = b.ReadBits(1, false) != 0;
        // The flag is also put into the value, so either field can be read for these kinds.
        e.mValue = e.mSuccess;
        return true;
    case DEMO_MINIMISED:
    case DEMO_KEY_DOWN:
    case DEMO_KEY_UP:
        if (!NeedBits(b, 8, error)) return false;
        e.mValue = b.ReadBits(8, false);
        return true;
    case DEMO_WHEEL:
        if (!NeedBits(b, 8, error)) return false;
        // Signed, unlike the key codes above, so turning the wheel the other way comes back
        // negative.
        e.mValue = b.ReadBits(8, true);
        return true;
    case DEMO_CHARACTER: {
        if (!NeedBits(b, 1, error)) return false;
        // One bit chooses the width: 0 for an 8-bit character, 1 for a 16-bit one. WriteLongValue
        // writes only the 8-bit form.
        const int width = b.ReadBits(1, false) + 1;
        if (!NeedBits(b, width * 8, error)) return false;
        e.mValue = b.ReadBits(width * 8, false);
        return true;
    }
    case DEMO_REGISTRY_READ:
        if (!NeedBits(b, 1, error)) return false;
        e.mSuccess = b.ReadBits(1, false) != 0;
        e.mData.clear();
        if (e.mSuccess) {
            if (!NeedBits(b, 32, error)) return false;
            const std::int32_t type = b.ReadInt32();
            std::vector<std::uint8_t> value;
            if (!ReadSizedBytes(b, value, error)) return false;
            // Puts the type back in front of the value as four bytes, low byte first, so the data
            // has the shape Record was given: type 1 becomes 01 00 00 00.
            for (int i = 0; i < 4; ++i) e.mData.push_back(static_cast<std::uint8_t>(type >> (8 * i)));
            e.mData.insert(e.mData.end(), value.begin(), value.end());
        }
        return true;
    case DEMO_FILE_READ:
        if (!NeedBits(b, 1, error)) return false;
        e.mSuccess = b.ReadBits(1, false) != 0;
        e.mData.clear();
        // A failed read has no length field, so nothing more may be read for it.
        return !e.mSuccess || ReadSizedBytes(b, e.mData, error);
    case DEMO_WEB_RESULT:
        // 32 bits of transfer id and 8 of code.
        if (!NeedBits(b, 40, error)) return false;
        e.mValue = b.ReadInt32();
        e.mCode = b.ReadByte();
        // Bodies are often longer than a 16-bit length holds, so the body carries a 32-bit one.
        return ReadSizedBytes(b, e.mData, error);
    case DEMO_SYNC_DATA:
        e.mSuccess = true;
        return ReadSizedBytes(b, e.mData, error);
    case DEMO_DISPLAY_MODE:
        if (!NeedBits(b, 16, error)) return false;
        // A braced list is evaluated from left to right, so the windowed byte is read first and
        // the refresh rate second.
        e.mData = {b.ReadByte(), b.ReadByte()};
        e.mSuccess = true;
        return true;
    default:
        // Close, enter, leave, loading completed, no-op and the unused ids carry nothing.
        return true;
    }
}

// A header is 4 bits of update delta, 1 bit for short or long, and 1 or 5 bits of id. The smallest
// whole event takes 10 bits, a long one without payload or a short button, so fewer than 8 bits
// can only be padding.
bool ReadDemoEvent(Buffer& b, std::int32_t& tick, DemoEvent& e, std::string& error) {
    error.clear();
    if (BitsLeft(b) < 8) return false;  // the last byte's padding is no event
    e = DemoEvent();
    e.mBitOffset = b.GetReadBitPos();
    // Stamps are differences from the previous event, so events must be decoded in order with the
    // same tick carried along.
    tick += b.ReadBits(4, false);
    e.mUpdate = tick;
    e.mShort = b.ReadBits(1, false) == 1;
    // Only 8 bits were certain at the start and 5 are used, so a long id can still be cut off
    // here.
    if (!NeedBits(b, e.mShort ? 1 : 5, error)) return false;
    e.mId = b.ReadBits(e.mShort ? 1 : 5, false);
    if (!ReadDemoPayload(b, e, error)) {
        error = "damaged " + DemoEventName(e.mShort, e.mId) + " event at bit " + std::to_string(e.mBitOffset) +
                ": " + error;
        return false;
    }
    return true;
}

// ----- recorder

void DemoRecorder::StartRecording(std::uint32_t seed, const std::string& productVersion) {
    mRecording = true;
    mPlaying = false;
    mEnded = false;
    mHeader = DemoHeader();
    mHeader.mSeed = seed;
    mHeader.mProductVersion = productVersion;
    mEvents.Clear();
    mTick = 0;
    // Counting starts at -1, so the count is the zero-based index of the latest event, with no-ops
    // included.
    mEventCount = -1;
}

void DemoRecorder::StartPlayback(const DemoHeader& header, const Buffer& events) {
    mRecording = false;
    mPlaying = true;
    mEnded = false;
    mFailure.clear();
    mHeader = header;
    mEvents = events;
    // The copied buffer may have been read before, and playback has to start at its first bit.
    mEvents.RewindRead();
    mHeaderNeeded = true;
    mTick = 0;
    mEventCount = -1;
}

void DemoRecorder::EndPlayback(const std::string& failure) {
    // The first end wins: a later call cannot turn a normal end into a failure or replace the
    // message. IsPlaying stays true after the end; only Stop or a new recording clears it.
    if (mEnded) return;
    mEnded = true;
    if (mFailure.empty()) mFailure = failure;
}

void DemoRecorder::WriteRawHeader(int delta, bool isShort, int id) {
    mEvents.WriteBits(delta, 4);
    mEvents.WriteBits(isShort ? 1 : 0, 1);
    mEvents.WriteBits(id, isShort ? 1 : 5);
    ++mEventCount;
}

// The delta field holds at most 15, so longer gaps are bridged with no-ops. From tick 100 to
// update 140, no-ops at 115 and 130 leave a delta of 10 for the next event.
void DemoRecorder::WriteTick() {
    const int now = Now();
    while (now - mTick > 15) {
        WriteRawHeader(15, false, DEMO_NO_OP);
        mTick += 15;
    }
}

// Every event's header must go through here, before its payload, so that mTick stays the stamp of
// the last event written. The update count must not run backwards, since the delta has no sign.
void DemoRecorder::WriteHeader(bool isShort, int id) {
    WriteTick();
    const int now = Now();
    WriteRawHeader(now - mTick, isShort, id);
    mTick = now;
}

void DemoRecorder::WriteMouse(int x, int y) {
    if (!mRecording || (x == mMouseX && y == mMouseY)) return;
    const int dx = x - mMouseX;
    const int dy = y - mMouseY;
    // Six signed bits hold the steps from -31 to 31 allowed here. From (100, 100), a move to (131,
    // 90) is relative, while one to (132, 100) is absolute.
    if (std::abs(dx) < 32 && std::abs(dy) < 32) {
        WriteHeader(true, DEMO_MOUSE_RELATIVE);
        mEvents.WriteBits(dx, 6);
        mEvents.WriteBits(dy, 6);
    } else {
        WriteHeader(false, DEMO_MOUSE_ABSOLUTE);
        mEvents.WriteBits(x, 12);
        mEvents.WriteBits(y, 12);
    }
    // The next relative move starts from this position, just as TakeDue adds it to the position it
    // has rebuilt.
    mMouseX = x;
    mMouseY = y;
}

// The position is not stored with a button. Playback gives it the last recorded mouse position, so
// a move has to be written before the button.
void DemoRecorder::WriteButton(bool down, int clickCode) {
    if (!mRecording) return;
    WriteHeader(true, DEMO_MOUSE_BUTTON);
    mEvents.WriteBits(down ? 1 : 0, 1);
    mEvents.WriteBits(clickCode, 3);
}

void DemoRecorder::WriteLong(int id) {
    if (!mRecording) return;
    WriteHeader(false, id);
}

void DemoRecorder::WriteLongValue(int id, int value) {
    if (!mRecording) return;
    WriteHeader(false, id);
    switch (id) {
    case DEMO_ACTIVE: mEvents.WriteBits(value ? 1 : 0, 1); break;
    case DEMO_CHARACTER:
        mEvents.WriteBits(0, 1);
        mEvents.WriteBits(value & 0xFF, 8);
        break;
    // Minimised, keys and wheel share these 8 bits; a wheel value of -1 is stored as 255 and read
    // back signed as -1.
    default: mEvents.WriteBits(value, 8); break;
    }
}

void DemoRecorder::WriteWebResult(int transferId, int code, const std::string& body) {
    if (!mRecording) return;
    WriteHeader(false, DEMO_WEB_RESULT);
    mEvents.WriteInt32(transferId);
    mEvents.WriteByte(static_cast<std::uint8_t>(code));
    // The copy turns the body into the byte vector that the length-prefixed writer takes.
    WriteSizedBytes(mEvents, std::vector<std::uint8_t>(body.begin(), body.end()));
}

void DemoRecorder::Record(DemoEventId id, bool success, const std::vector<std::uint8_t>& data) {
    if (!mRecording) return;
    WriteHeader(false, id);
    switch (id) {
    case DEMO_REGISTRY_READ: {
        // Data too short to hold the four type bytes is recorded as a failed read.
        const bool ok = success && data.size() >= 4;
        mEvents.WriteBits(ok ? 1 : 0, 1);
        if (ok) {
            mEvents.WriteBytes(data.data(), 4);
            WriteSizedBytes(mEvents, std::vector<std::uint8_t>(data.begin() + 4, data.end()));
        }
        break;
    }
    case DEMO_FILE_READ:
        mEvents.WriteBits(success ? 1 : 0, 1);
        if (success) WriteSizedBytes(mEvents, data);
        break;
    case DEMO_SYNC_DATA: WriteSizedBytes(mEvents, data); break;
    case DEMO_DISPLAY_MODE:
        // Missing bytes become zero, so the payload keeps the fixed 16 bits the reader expects.
        mEvents.WriteByte(data.size() > 0 ? data[0] : 0);
        mEvents.WriteByte(data.size() > 1 ? data[1] : 0);
        break;
    // The remaining answers are a single success bit; any data passed with them is not recorded.
    default: mEvents.WriteBits(success ? 1 : 0, 1); break;
    }
}

// An event already read but not yet taken still counts, even when the stream behind it is empty.
bool DemoRecorder::Exhausted() const { return mHeaderNeeded && BitsLeft(mEvents) < 8; }

// Can be called repeatedly in one update: the event stays in mNext until TakeDue or Replay asks
// for a new header. No-ops are handed out like other events.
bool DemoRecorder::NextDue() {
    if (!mPlaying || mEnded) return false;
    if (mHeaderNeeded) {
        std::string error;
        if (!ReadDemoEvent(mEvents, mTick, mNext, error)) {
            // Running out is the normal end of a playback; anything else is a damaged file.
            EndPlayback(error.empty() ? std::string() : "Demo playback stopped: " + error);
            return false;
        }
        ++mEventCount;
        mHeaderNeeded = false;
    }
    // Exact equality, so each event has to be taken during its own update; once the count has
    // moved on, it is no longer due.
    return mNext.mUpdate == Now();
}

bool DemoRecorder::TakeDue(DemoEvent& event) {
    if (!NextDue()) return false;
    mHeaderNeeded = true;
    event = mNext;
    // Relative steps are added to the last position, so callers get absolute coordinates: (-10, 5)
    // from (100, 100) becomes (90, 105).
    if (event.mShort && event.mId == DEMO_MOUSE_RELATIVE) {
        mMouseX += event.mX;
        mMouseY += event.mY;
    } else if (!event.mShort && event.mId == DEMO_MOUSE_ABSOLUTE) {
        mMouseX = event.mX;
        mMouseY = event.mY;
    }
    event.mX = mMouseX;
    event.mY = mMouseY;
    // Moves and buttons keep the pointer position; other long events report (0, 0).
    if (!event.mShort && event.mId != DEMO_MOUSE_ABSOLUTE) event.mX = event.mY = 0;
    return true;
}

// Answers a synchronised operation with its recorded result. Input events ahead of it in the
// stream must have been taken already, or the order no longer matches and playback ends. On false,
// success and data are left as they were.
bool DemoRecorder::Replay(DemoEventId id, bool& success, std::vector<std::uint8_t>& data) {
    if (!mPlaying || mEnded) return false;
    const bool due = NextDue();
    // NextDue may just have ended the playback, and then mNext holds no event to compare or
    // report.
    if (mEnded) return false;
    if (!due || mNext.mShort || mNext.mId != id) {
        EndPlayback("Demo playback out of step at update " + std::to_string(Now()) + ": the run asked for " +
                    DemoEventName(false, id) + ", the recording has " + DemoEventName(mNext.mShort, mNext.mId) +
                    " at update " + std::to_string(mNext.mUpdate));
        return false;
    }
    mHeaderNeeded = true;
    success = mNext.mSuccess;
    data = mNext.mData;
    return true;
}

std::vector<std::uint8_t> DemoRecorder::SaveBytes() const {
    // Works on a copy, so saving does not change the recorder and can be done while recording goes
    // on. The total becomes the update count at this moment.
    DemoHeader header = mHeader;
    header.mVersion = kDemoVersion;
    header.mTotalUpdates = Now();
    return BuildDemoFile(header, mEvents);
}

} // namespace Vell
