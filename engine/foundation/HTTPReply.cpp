// Reply parsing for the web transfer. Header names are matched without regard to case, as the protocol defines
// them; sizes from the peer are checked against the limits before anything is kept.
#include "engine/foundation/HTTPReply.h"
#include "engine/foundation/Common.h"
#include <algorithm>
#include <cstdlib>

namespace Vell {

namespace {

// The value of a header line when its name (without regard to case) is the given one; false otherwise.
bool HeaderValue(const std::string& line, std::string_view name, std::string& value) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon != name.size()) return false;
    if (StringCompareNoCase(std::string_view(line).substr(0, colon), name) != 0) return false;
    value = TrimString(std::string_view(line).substr(colon + 1));
    return true;
}

// A chunk-size line: hexadecimal digits, optionally followed by extensions after ';' that carry nothing we need.
bool ParseChunkSize(std::string line, std::size_t limit, std::size_t& size) {
    const std::size_t semicolon = line.find(';');
    if (semicolon != std::string::npos) line.erase(semicolon);
    line = TrimString(line);
    const std::size_t first = line.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : line.substr(first);
    // More than eight digits would wrap in the 32-bit reading below and pass for a small size.
    if (line.empty() || digits.size() > 8) return false;
    int value = 0;
    if (!StringToInt("0x" + digits, value)) return false;
    const auto unsignedValue = static_cast<std::size_t>(static_cast<unsigned>(value));
    if (unsignedValue > limit) return false;
    size = unsignedValue;
    return true;
}

} // namespace

void HTTPReplyParser::Feed(const char* data, std::size_t size) {
    if (Finished() || size == 0) return;
    mPending.append(data, size);
    Parse();
    // What has been parsed is dropped, so the pending text never holds more than one unfinished line or chunk.
    if (mPos > 0) {
        mPending.erase(0, mPos);
        mPos = 0;
    }
}

void HTTPReplyParser::Close() {
    if (!Finished()) Finish(DONE);
}

void HTTPReplyParser::Finish(Outcome outcome) {
    mOutcome = outcome;
    mPending.clear();
    mPos = 0;
}

bool HTTPReplyParser::TakeLine(std::string& line) {
    const std::size_t end = mPending.find("\r\n", mPos);
    if (end == std::string::npos) {
        // A line that never ends must not grow without bound either.
        if (mPending.size() - mPos > mMaxHeaderBytes) Finish(BAD_REPLY);
        return false;
    }
    line.assign(mPending, mPos, end - mPos);
    mPos = end + 2;
    return true;
}

bool HTTPReplyParser::AppendBody(std::size_t count) {
    if (mContent.size() + count > mMaxBodyBytes) {
        Finish(BAD_REPLY);
        return false;
    }
    mContent.append(mPending, mPos, count);
    mPos += count;
    return true;
}

void HTTPReplyParser::HeaderLine(const std::string& line) {
    std::string value;
    if (line.compare(0, 7, "HTTP/1.") == 0) {
        const std::string status = line.size() >= 12 ? line.substr(9, 3) : std::string();
        if (status == "404") Finish(NOT_FOUND);
        else if (status != "200") Finish(BAD_REPLY);
    } else if (HeaderValue(line, "Transfer-Encoding", value)) {
        mChunked = StringCompareNoCase(value, "identity") != 0;
    } else if (HeaderValue(line, "Content-Length", value)) {
        int length = 0;
        if (!StringToInt(value, length) || length < 0 ||
            static_cast<std::size_t>(length) > mMaxBodyBytes) {
            Finish(BAD_REPLY);
            return;
        }
        mContentLength = length;
        mHasLength = true;
    }
}

void HTTPReplyParser::Parse() {
    std::string line;
    while (!Finished()) {
        switch (mPhase) {
        case Phase::Headers: {
            const std::size_t before = mPos;
            if (!TakeLine(line)) return;
            mHeaderBytes += mPos - before;
            if (mHeaderBytes > mMaxHeaderBytes) {
                Finish(BAD_REPLY);
                return;
            }
            if (!line.empty()) {
                HeaderLine(line);
                break;
            }
            if (mChunked) mPhase = Phase::ChunkSize;
            else if (mHasLength && mContentLength == 0) Finish(DONE);
            else mPhase = Phase::Body;
            break;
        }
        case Phase::ChunkSize:
            if (!TakeLine(line)) return;
            if (!ParseChunkSize(line, mMaxBodyBytes, mChunkLeft)) {
                Finish(BAD_REPLY);
                return;
            }
            if (mChunkLeft == 0) Finish(DONE);
            else mPhase = Phase::ChunkData;
            break;
        case Phase::ChunkData: {
            const std::size_t count = std::min(mChunkLeft, mPending.size() - mPos);
            if (count == 0) return;
            if (!AppendBody(count)) return;
            mChunkLeft -= count;
            if (mChunkLeft == 0) mPhase = Phase::ChunkEnd;
            break;
        }
        case Phase::ChunkEnd:
            if (mPending.size() - mPos < 2) return;
            if (mPending.compare(mPos, 2, "\r\n") != 0) {
                Finish(BAD_REPLY);
                return;
            }
            mPos += 2;
            mPhase = Phase::ChunkSize;
            break;
        case Phase::Body: {
            std::size_t count = mPending.size() - mPos;
            if (mHasLength) count = std::min(count, static_cast<std::size_t>(mContentLength) - mContent.size());
            if (count == 0) return;
            if (!AppendBody(count)) return;
            if (mHasLength && mContent.size() == static_cast<std::size_t>(mContentLength)) Finish(DONE);
            break;
        }
        }
    }
}

} // namespace Vell
