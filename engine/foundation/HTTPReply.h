#pragma once
// The reply side of a web transfer: header lines, then a body sized by its length header, sent in chunks, or running
// to the close of the connection. Fed the bytes as they arrive; it keeps nothing beyond the limits it is given, so a
// hostile or endless reply ends with an error instead of growing without bound.
#include <cstddef>
#include <string>

namespace Vell {

class HTTPReplyParser {
public:
    // The transfer's result codes the reply can lead to.
    enum Outcome { RUNNING = -1, DONE = 0, NOT_FOUND = 3, BAD_REPLY = 4 };

    static constexpr std::size_t kDefaultMaxHeaderBytes = 64 * 1024;
    static constexpr std::size_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;

    explicit HTTPReplyParser(std::size_t maxHeaderBytes = kDefaultMaxHeaderBytes,
                             std::size_t maxBodyBytes = kDefaultMaxBodyBytes)
        : mMaxHeaderBytes(maxHeaderBytes), mMaxBodyBytes(maxBodyBytes) {}

    // Takes the next received bytes and parses as far as they go. Does nothing once the outcome is known.
    void Feed(const char* data, std::size_t size);
    // The connection closed (or failed): a reply still running ends as received so far.
    void Close();

    Outcome GetOutcome() const { return mOutcome; }
    bool Finished() const { return mOutcome != RUNNING; }
    const std::string& GetContent() const { return mContent; }
    int GetContentLength() const { return mContentLength; }
    bool IsChunked() const { return mChunked; }

private:
    enum class Phase { Headers, ChunkSize, ChunkData, ChunkEnd, Body };

    void Parse();
    bool TakeLine(std::string& line);
    void HeaderLine(const std::string& line);
    void Finish(Outcome outcome);
    bool AppendBody(std::size_t count);

    std::size_t mMaxHeaderBytes;
    std::size_t mMaxBodyBytes;
    std::string mPending;    // received bytes not yet parsed
    std::size_t mPos = 0;    // parse position in mPending
    std::size_t mHeaderBytes = 0;
    Phase mPhase = Phase::Headers;
    Outcome mOutcome = RUNNING;
    bool mChunked = false;
    bool mHasLength = false;
    int mContentLength = 0;
    std::size_t mChunkLeft = 0;
    std::string mContent;
};

} // namespace Vell
