// The web transfer's worker and its demo synchronisation.
#include "engine/foundation/HTTPTransfer.h"
#include "engine/platform/CrashSignals.h"
#include <chrono>
#include <cstdlib>

namespace Vell {

namespace {

// Every construction and every reset takes the next number, so a request's id depends on how many
// came before it in the process. The demo calls are given this id.
std::atomic<int> gNextTransferId{1};
std::atomic<WebDemoSync*> gWebDemoSync{nullptr};

void SleepBriefly(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

void SetWebDemoSync(WebDemoSync* sync) { gWebDemoSync = sync; }
WebDemoSync* GetWebDemoSync() { return gWebDemoSync.load(); }

std::string ParsedUrl::HostHeader() const { return mPort == 80 ? mHost : mHost + ":" + std::to_string(mPort); }

// Without "//" the scheme stays empty: "host:8080/a/b" is cut at the first slash into "host:8080"
// and "/a/b", then at the colon into host "host" and port 8080. Missing parts keep the defaults,
// port 80 and path "/".
ParsedUrl ParseUrl(const std::string& url) {
    ParsedUrl parsed;
    std::string rest = url;
    const std::size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        // The text before "//" less its colon.
        parsed.mScheme = url.substr(0, slashes > 0 ? slashes - 1 : 0);
        rest = url.substr(slashes + 2);
    }
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        parsed.mHost = rest.substr(0, slash);
        parsed.mPath = rest.substr(slash);
    } else {
        parsed.mHost = rest;
    }
    // Searched in the host part only, so a colon in the path is not taken for a port.
    const std::size_t colon = parsed.mHost.find(':');
    if (colon != std::string::npos) {
        parsed.mPort = std::atoi(parsed.mHost.c_str() + colon + 1);
        parsed.mHost.erase(colon);
    }
    return parsed;
}

HTTPTransfer::HTTPTransfer() : mTransferId(gNextTransferId++) {}

HTTPTransfer::~HTTPTransfer() {
    if (mThreadActive) Abort();
    // A worker that has ended is still joinable until joined, and destroying a joinable
    // std::thread terminates the program.
    if (mWorker.joinable()) mWorker.join();
}

void HTTPTransfer::SetLimits(std::size_t maxHeaderBytes, std::size_t maxBodyBytes) {
    mMaxHeaderBytes = maxHeaderBytes;
    mMaxBodyBytes = maxBodyBytes;
}

// Abort takes mStartLock itself, so the running worker is stopped and joined before the lock is
// taken below; the mutex is not recursive.
void HTTPTransfer::ResetState(bool keepPendingAbort) {
    if (mThreadStarted) {
        Abort();
        WaitFinished();
    }
    if (mWorker.joinable()) mWorker.join();
    {
        std::lock_guard<std::mutex> start(mStartLock);
        mThreadActive = false;
        mTransferId = gNextTransferId++;
        mResult = RESULT_NOT_STARTED;
        mRecordedResult = RESULT_NOT_STARTED;
        mStop = false;
        mAborted = false;
        if (!keepPendingAbort) mAbortPending = false;
    }
    mContentLength = 0;
    std::lock_guard<std::mutex> hold(mLock);
    mContent.clear();
    mUrl.clear();
    mRequest.clear();
    mParsed = ParsedUrl();
}

void HTTPTransfer::Reset() { ResetState(false); }

void HTTPTransfer::PrepareUrl(const std::string& url) {
    ResetState(true);
    // Set before the request exists, so a caller polling meanwhile sees a transfer under way, and
    // an Abort in that gap is kept as pending for StartThread.
    mResult = RESULT_NOT_COMPLETED;
    std::lock_guard<std::mutex> hold(mLock);
    mUrl = url;
    mParsed = ParseUrl(url);
}

void HTTPTransfer::SendRequest(const std::string& url, const std::string& request) {
    PrepareUrl(url);
    {
        // Stored only after PrepareUrl, whose reset clears mRequest.
        std::lock_guard<std::mutex> hold(mLock);
        mRequest = request;
    }
    StartThread();
}

void HTTPTransfer::StartThread() {
    std::lock_guard<std::mutex> start(mStartLock);
    mThreadActive = true;
    // An abort that came while the request was still being built ends it here.
    if (mAbortPending.exchange(false) || mAborted) {
        mAborted = true;
        mStop = true;
        mResult = RESULT_ABORTED;
        mThreadActive = false;
        return;
    }
    WebDemoSync* demo = GetWebDemoSync();
    // mThreadActive stays true on this path, so WaitFinished keeps polling until UpdateStatus
    // receives a final result.
    if (demo && demo->IsPlayingWeb()) return;  // the result comes from the demo stream
    if (mWorker.joinable()) mWorker.join();
    std::string host, request;
    int port;
    {
        // The worker gets its own copies and so never reads these members while the caller may
        // change them.
        std::lock_guard<std::mutex> hold(mLock);
        host = mParsed.mHost;
        port = mParsed.mPort;
        request = mRequest;
    }
    // Set before the thread exists; set afterwards, it could overwrite the false that a quick
    // worker stores as it ends.
    mThreadStarted = true;
    // Qualified because the member function of the same name hides the free one.
    mWorker = Vell::StartThread([this, host = std::move(host), port, request = std::move(request)]() mutable {
        WorkerThread(std::move(host), port, std::move(request));
    });
}

void HTTPTransfer::Abort() {
    std::lock_guard<std::mutex> start(mStartLock);
    mAborted = true;
    mStop = true;
    // Nothing running yet but a request on its way: it starts aborted. A finished transfer keeps its result.
    const int result = mResult;
    if (!mThreadActive && (result == RESULT_NOT_STARTED || result == RESULT_NOT_COMPLETED)) mAbortPending = true;
}

void HTTPTransfer::WaitFinished() {
    while (mThreadActive) {
        // Needed inside the loop: during playback only this call can clear mThreadActive.
        UpdateStatus();
        if (!mThreadActive) break;
        SleepBriefly(20);
    }
    if (mWorker.joinable()) mWorker.join();
}

// Raising mStop makes the worker's later steps fall through, so a failure needs no separate way
// out.
void HTTPTransfer::SetResult(int code) {
    mResult = code;
    mStop = true;
}

int HTTPTransfer::GetResultCode() {
    UpdateStatus();
    return mResult;
}

std::string HTTPTransfer::GetContent() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mContent;
}

ParsedUrl HTTPTransfer::GetUrl() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mParsed;
}

// Changes are noticed only when the caller polls. Playback stores the body before the result, so
// whoever sees the final code finds its content in place.
void HTTPTransfer::UpdateStatus() {
    WebDemoSync* demo = GetWebDemoSync();
    if (!demo) return;
    if (demo->IsPlayingWeb()) {
        int code = 0;
        std::string body;
        if (!demo->ReplayWebResult(mTransferId, code, body)) return;
        {
            std::lock_guard<std::mutex> hold(mLock);
            mContent = std::move(body);
        }
        mResult = code;
        mRecordedResult = code;
        // No worker runs during playback: the replayed final result is what ends the transfer.
        if (code != RESULT_NOT_COMPLETED) mThreadActive = false;
        return;
    }
    if (demo->IsRecordingWeb()) {
        const int code = mResult;
        // Compared with the last code written, so repeated polls record a result once.
        if (code == mRecordedResult) return;
        demo->RecordWebResult(mTransferId, code, code == RESULT_NOT_COMPLETED ? std::string() : GetContent());
        mRecordedResult = code;
    }
}

// False means stopped or failed. A failure has set its result here; an abort gets its code at the
// end of WorkerThread.
bool HTTPTransfer::WaitForSocket(NetSocket& socket, bool forWrite) {
    while (!Stopped()) {
        switch (socket.Wait(forWrite, mWaitSliceMs)) {
        case SocketWait::Ready: return true;
        case SocketWait::Failed: SetResult(RESULT_SOCKET_ERROR); return false;
        case SocketWait::Timeout: break;
        }
    }
    return false;
}

void HTTPTransfer::Receive(NetSocket& socket) {
    HTTPReplyParser reply(mMaxHeaderBytes, mMaxBodyBytes);
    // Count of body bytes already copied to mContent. If it is 200 and the reply now holds 456,
    // bytes 200 to 455 are appended.
    std::size_t shared = 0;
    char chunk[256];
    while (!Stopped() && !reply.Finished()) {
        if (!WaitForSocket(socket, false)) break;
        const long got = socket.Receive(chunk, sizeof chunk);
        // Taken as nothing to read yet, so the loop waits again; any other value below 1 closes
        // the reply.
        if (got == -2) continue;
        if (got < 1) reply.Close();
        else reply.Feed(chunk, static_cast<std::size_t>(got));
        if (reply.GetContent().size() > shared) {
            std::lock_guard<std::mutex> hold(mLock);
            mContent.append(reply.GetContent(), shared, std::string::npos);
            shared = reply.GetContent().size();
        }
        mContentLength = reply.GetContentLength();
    }
    // The parser's NOT_FOUND and BAD_REPLY equal RESULT_NOT_FOUND (3) and RESULT_HTTP_ERROR (4),
    // so the number passes unchanged. DONE is left for the worker's end to report.
    if (reply.Finished() && reply.GetOutcome() != HTTPReplyParser::DONE) SetResult(reply.GetOutcome());
}

void HTTPTransfer::WorkerThread(std::string host, int port, std::string request) {
    std::unique_ptr<NetSocket> socket = mSocketFactory ? mSocketFactory() : CreatePosixSocket();
    if (!socket || !socket->Open()) {
        SetResult(RESULT_SOCKET_ERROR);
    } else {
        std::uint32_t address = 0;
        if (!Stopped() && !ParseDottedAddress(host, address)) {
            const bool found = mResolver ? mResolver(host, address) : ResolveHostAddress(host, address);
            if (!found) SetResult(RESULT_INVALID_ADDR);
        }
        if (!Stopped()) {
            if (!socket->StartConnect(address, port)) SetResult(RESULT_CONNECT_FAIL);
            else if (!WaitForSocket(*socket, true) || !socket->ConnectSucceeded()) {
                // Replaces the RESULT_SOCKET_ERROR that a failed wait has just set.
                if (!mAborted) SetResult(RESULT_CONNECT_FAIL);
            }
        }
        std::size_t sent = 0;
        // Send may accept only part of the request, so each round continues after the bytes
        // already taken.
        while (sent < request.size() && !Stopped()) {
            if (!WaitForSocket(*socket, true)) break;
            const long count = socket->Send(request.data() + sent, request.size() - sent);
            if (count < 0) SetResult(RESULT_DISCONNECTED);
            else sent += static_cast<std::size_t>(count);
        }
        if (!Stopped()) Receive(*socket);
        socket->Close();
    }
    if (mAborted) mResult = RESULT_ABORTED;
    else {
        int pending = RESULT_NOT_COMPLETED;
        // Succeeds only while the result is still RESULT_NOT_COMPLETED, so a failure code set
        // earlier survives.
        mResult.compare_exchange_strong(pending, RESULT_DONE);
    }
    mThreadStarted = false;
    // Cleared last: once it is false WaitFinished stops polling, so the result must be final by
    // then.
    mThreadActive = false;
}

HTTPTransfer& GetHTTPTransfer() {
    static HTTPTransfer transfer;
    return transfer;
}

} // namespace Vell
