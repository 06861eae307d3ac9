#pragma once
// One prepared HTTP/1.1 request sent on a worker thread while the caller polls a result code. The request is sent
// byte for byte as given. Every network wait is a poll of at most 100 ms, so an abort is noticed quickly and the
// caller's thread never blocks on the network.
//
// The worker and the caller share the flags and the result through atomics and the texts through a lock. While a
// demo is recorded every change of the result is written to it with the body received; during playback no socket is
// opened and the recorded results come back instead (through the WebDemoSync the application installs).
#include "engine/foundation/HTTPReply.h"
#include "engine/platform/NetSocket.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Vell {

// What the transfer needs of the demo recorder.
class WebDemoSync {
public:
    virtual ~WebDemoSync() = default;
    virtual bool IsRecordingWeb() = 0;
    virtual bool IsPlayingWeb() = 0;
    virtual void RecordWebResult(int transferId, int code, const std::string& body) = 0;
    // The recorded result of this transfer when it is due now; false when none is.
    virtual bool ReplayWebResult(int transferId, int& code, std::string& body) = 0;
};

// The process-wide demo link (null: no application, nothing is recorded or replayed).
void SetWebDemoSync(WebDemoSync* sync);
WebDemoSync* GetWebDemoSync();

struct ParsedUrl {
    std::string mScheme;
    std::string mHost;
    int mPort = 80;
    std::string mPath = "/";
    // "host" or "host:port" when the port is not 80: what a Host header carries.
    std::string HostHeader() const;
};
ParsedUrl ParseUrl(const std::string& url);

class HTTPTransfer {
public:
    enum Result {
        RESULT_DONE = 0,
        RESULT_NOT_STARTED = 1,
        RESULT_NOT_COMPLETED = 2,
        RESULT_NOT_FOUND = 3,
        RESULT_HTTP_ERROR = 4,
        RESULT_ABORTED = 5,
        RESULT_SOCKET_ERROR = 6,
        RESULT_INVALID_ADDR = 7,
        RESULT_CONNECT_FAIL = 8,
        RESULT_DISCONNECTED = 9,
    };

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Resets, takes the address apart and starts the worker on the raw request.
    void SendRequest(const std::string& url, const std::string& request);
    void PrepareUrl(const std::string& url);
    void StartThread();
    // Makes the worker finish; it ends with RESULT_ABORTED within one wait. An abort given before the request is
    // handed over (while the caller is still building it) ends that request at once instead of being forgotten.
    void Abort();
    // Back to idle from any state; stops and waits for a running worker first. Forgets a pending abort.
    void Reset();
    void WaitFinished();
    void UpdateStatus();
    int GetResultCode();

    std::string GetContent() const;
    int GetContentLength() const { return mContentLength.load(); }
    int GetTransferId() const { return mTransferId.load(); }
    bool IsThreadActive() const { return mThreadActive.load(); }
    ParsedUrl GetUrl() const;

    // ----- test and set-up hooks
    void SetResolver(HostResolver resolver) { mResolver = std::move(resolver); }
    void SetSocketFactory(std::function<std::unique_ptr<NetSocket>()> factory) { mSocketFactory = std::move(factory); }
    void SetLimits(std::size_t maxHeaderBytes, std::size_t maxBodyBytes);
    // How long one socket wait lasts at most (100 ms by default).
    void SetWaitSliceMs(int ms) { mWaitSliceMs = ms; }

private:
    void ResetState(bool keepPendingAbort);
    void WorkerThread(std::string host, int port, std::string request);
    bool WaitForSocket(NetSocket& socket, bool forWrite);
    void SetResult(int code);
    void Receive(NetSocket& socket);
    bool Stopped() const { return mStop.load(); }

    std::atomic<int> mTransferId;
    std::atomic<int> mResult{RESULT_NOT_STARTED};
    int mRecordedResult = RESULT_NOT_STARTED;  // the caller's thread only
    std::atomic<bool> mThreadActive{false};
    std::atomic<bool> mThreadStarted{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAborted{false};
    std::atomic<bool> mAbortPending{false};
    std::atomic<int> mContentLength{0};

    // Orders an abort against the start of the worker, so that neither can slip between the other's steps.
    std::mutex mStartLock;
    mutable std::mutex mLock;  // guards the texts below
    std::string mContent;
    std::string mUrl;
    ParsedUrl mParsed;
    std::string mRequest;

    std::thread mWorker;
    HostResolver mResolver;
    std::function<std::unique_ptr<NetSocket>()> mSocketFactory;
    std::size_t mMaxHeaderBytes = HTTPReplyParser::kDefaultMaxHeaderBytes;
    std::size_t mMaxBodyBytes = HTTPReplyParser::kDefaultMaxBodyBytes;
    int mWaitSliceMs = 100;
};

// The one transfer of the program.
HTTPTransfer& GetHTTPTransfer();

} // namespace Vell
