// The web transfer against a server on 127.0.0.1: replies sized by length or sent in chunks, error statuses, a
// closed port, aborts while connecting and while reading, a failing resolver, limits on hostile replies, the demo
// synchronisation and the reply parser on its own.
#include "engine/foundation/HTTPReply.h"
#include "engine/foundation/HTTPTransfer.h"
#include "tests/foundation/LocalHttpServer.h"
#include <chrono>
#include <gtest/gtest.h>

using namespace Vell;
using VellTest::LocalHttpServer;
using Clock = std::chrono::steady_clock;

namespace {

// All the tests send this request. It has no Content-Length, so LocalHttpServer::ReadRequest stops
// at the blank line that ends it; without that line the server would wait for more and never
// answer.
const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// Asks for the result every 2 ms until it is neither of the two unfinished codes. When limitMs
// runs out it returns the unfinished code instead of failing by itself, so the caller's comparison
// is what reports a transfer that hangs.
int WaitForResult(HTTPTransfer& transfer, int limitMs = 3000) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    int code = transfer.GetResultCode();
    while ((code == HTTPTransfer::RESULT_NOT_STARTED || code == HTTPTransfer::RESULT_NOT_COMPLETED) &&
           Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        code = transfer.GetResultCode();
    }
    return code;
}

} // namespace

// The rows fix the defaults: a missing scheme stays empty, a missing path becomes "/", and a
// missing port becomes 80, even for https. The host header names the port in the rows with 8080
// and 81 and leaves it out where the port is 80.
TEST(HTTPTransferTest, UrlsAreTakenApart) {
    struct Case {
        const char* mUrl;
        const char* mScheme;
        const char* mHost;
        int mPort;
        const char* mPath;
        const char* mHostHeader;
    } const cases[] = {
        {"http://srv:8080/a/b", "http", "srv", 8080, "/a/b", "srv:8080"},
        {"srv", "", "srv", 80, "/", "srv"},
        {"https://reports.example.org/x?y=1", "https", "reports.example.org", 80, "/x?y=1", "reports.example.org"},
        {"10.0.0.2:81", "", "10.0.0.2", 81, "/", "10.0.0.2:81"},
    };
    for (const Case& c : cases) {
        const ParsedUrl url = ParseUrl(c.mUrl);
        EXPECT_EQ(url.mScheme, c.mScheme) << c.mUrl;
        EXPECT_EQ(url.mHost, c.mHost) << c.mUrl;
        EXPECT_EQ(url.mPort, c.mPort) << c.mUrl;
        EXPECT_EQ(url.mPath, c.mPath) << c.mUrl;
        EXPECT_EQ(url.HostHeader(), c.mHostHeader) << c.mUrl;
    }
}

TEST(HTTPTransferTest, RepliesEndWithTheirResultAndContent) {
    struct Case {
        const char* mName;
        std::string mReply;
        // With KeepOpen the transfer must find the end from the reply itself. The 500 reply has
        // neither a length nor a close, so its status alone has to end the transfer before the
        // wait in WaitForResult runs out.
        LocalHttpServer::After mAfter;
        // The plain result number: 0 for a complete reply, 3 for the 404, 4 for the 500 and for a
        // chunk size that is not hexadecimal. The failures expect empty content, even though the
        // 404 brings a body of three bytes.
        int mResult;
        std::string mContent;
    } const cases[] = {
        // Sized replies end when the length is in, even while the server keeps the connection open; header names
        // are matched without regard to case.
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", LocalHttpServer::After::KeepOpen, 0, "hello"},
        {"lower-case length", "HTTP/1.1 200 OK\r\ncontent-length:5\r\n\r\nhello", LocalHttpServer::After::KeepOpen, 0,
         "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         LocalHttpServer::After::KeepOpen, 0, "hello world"},
        {"chunk extension", "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\n\r\n",
         LocalHttpServer::After::KeepOpen, 0, "hello"},
        {"to the close", "HTTP/1.1 200 OK\r\n\r\nuntil closed", LocalHttpServer::After::Close, 0, "until closed"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", LocalHttpServer::After::KeepOpen, 3,
         ""},
        {"server error", "HTTP/1.1 500 Oops\r\n\r\n", LocalHttpServer::After::KeepOpen, 4, ""},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n",
         LocalHttpServer::After::KeepOpen, 4, ""},
    };
    for (const Case& c : cases) {
        LocalHttpServer server;
        server.Serve(c.mReply, c.mAfter);
        HTTPTransfer transfer;
        transfer.SetWaitSliceMs(10);
        transfer.SendRequest(server.Url(), kGet);
        EXPECT_EQ(WaitForResult(transfer), c.mResult) << c.mName;
        EXPECT_EQ(transfer.GetContent(), c.mContent) << c.mName;
        // Request() waits until the server thread has read the whole request, so this comparison
        // does not run against a string that is still growing.
        EXPECT_EQ(server.Request(), kGet) << c.mName;  // sent byte for byte, nothing added
        // Reset has to drop the finished result, or a reused transfer would look done before its
        // next request was sent.
        transfer.Reset();
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_NOT_STARTED);
    }
}

TEST(HTTPTransferTest, ClosedPortFailsToConnect) {
    int port = 0;
    {
        // The inner scope closes the listening socket again. What is left is a port number the
        // system handed out a moment ago with nothing listening behind it, so the connect is
        // refused.
        LocalHttpServer gone;
        port = gone.Port();
    }
    HTTPTransfer transfer;
    transfer.SetWaitSliceMs(10);
    transfer.SendRequest("http://127.0.0.1:" + std::to_string(port) + "/", kGet);
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_CONNECT_FAIL);
}

TEST(HTTPTransferTest, ResolverDecidesHostNames) {
    HTTPTransfer transfer;
    transfer.SetWaitSliceMs(10);
    std::string asked;
    // Returning false means the name is unknown, and the transfer must then end with
    // RESULT_INVALID_ADDR. The captured name is read only after the final code has been seen, when
    // the lookup is over.
    transfer.SetResolver([&asked](const std::string& host, std::uint32_t&) {
        asked = host;
        return false;
    });
    transfer.SendRequest("http://no-such-host.invalid/", kGet);
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_INVALID_ADDR);
    EXPECT_EQ(asked, "no-such-host.invalid");

    // A resolver that knows the name leads to the server.
    LocalHttpServer server;
    server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", LocalHttpServer::After::Close);
    transfer.SetResolver([](const std::string& host, std::uint32_t& address) {
        address = 0x7F000001;
        // The name has to match exactly, so the lookup succeeds only if the port was cut off
        // "reports:port" before the resolver was asked.
        return host == "reports";
    });
    // The same transfer is used again without a Reset. SendRequest has to replace the earlier
    // RESULT_INVALID_ADDR, since WaitForResult would otherwise return that old code at once.
    transfer.SendRequest("reports:" + std::to_string(server.Port()), kGet);
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(transfer.GetContent(), "ok");
}

// Runs the same abort against two kinds of stall: a connect that waits because the accept queue is
// full, and a read that waits because the server took the request and stays silent.
TEST(HTTPTransferTest, AbortEndsAStalledConnectOrRead) {
    for (const bool duringConnect : {true, false}) {
        LocalHttpServer server(duringConnect ? 0 : 4);
        // Nothing calls Serve in this branch, so the three filler connections are never accepted
        // and go on occupying the queue of the listener with backlog 0.
        if (duringConnect) server.FillBacklog(3);
        else server.Stall();
        HTTPTransfer transfer;
        transfer.SendRequest(server.Url(), kGet);
        // Gives the transfer time to get into the stalled step. The check that follows shows it is
        // still running, so the later result can be put down to the abort.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_NOT_COMPLETED) << duringConnect;
        // The server never answers, so only the abort can end the transfer.
        transfer.Abort();
        EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_ABORTED) << duringConnect;
        // The final code and the end of the thread are separate matters: the thread is checked
        // only after WaitFinished has returned.
        transfer.WaitFinished();
        EXPECT_FALSE(transfer.IsThreadActive());
    }
}

TEST(HTTPTransferTest, AbortBeforeTheRequestIsHandedOverIsKept) {
    LocalHttpServer server;
    server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", LocalHttpServer::After::Close);
    HTTPTransfer transfer;
    // The player aborts while the upload is still building its request.
    transfer.Abort();
    transfer.SendRequest(server.Url(), kGet);
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_ABORTED);
    // Leaves time for a connection made by mistake to reach the server's Accept, which would set
    // the flag read next. As none comes, the single Serve above is still waiting and can answer
    // the request sent after the Reset.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(server.Connected());
    // A finished transfer keeps its result when aborted late, and a reset forgets the abort.
    transfer.Abort();
    transfer.Reset();
    transfer.SendRequest(server.Url(), kGet);
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_DONE);
    transfer.Abort();
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_DONE);
}

// Except for the end of the connection nothing stops these servers, as they repeat mEndless until
// the peer goes away. The transfer has to give up by its own limits, and what it keeps must stay
// within them.
TEST(HTTPTransferTest, HostileRepliesEndWithAnError) {
    struct Case {
        const char* mName;
        std::string mReply;
        // Each row attacks a different count. The endless line never reaches a line end, so
        // counting finished lines would not catch it. The nine-digit chunk size is 68719476735,
        // which does not fit in 32 bits.
        std::string mEndless;
    } const cases[] = {
        {"endless header", "HTTP/1.1 200 OK\r\n", "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n"},
        {"endless line", "HTTP/1.1 200 OK\r\nX-Filler: ", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"endless body", "HTTP/1.1 200 OK\r\n\r\n", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"endless chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "10\r\n0123456789abcdef\r\n"},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n", "cc"},
        {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFF\r\n", "dd"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server;
        server.Serve(c.mReply, LocalHttpServer::After::KeepOpen, c.mEndless);
        HTTPTransfer transfer;
        transfer.SetWaitSliceMs(10);
        // Small limits are reached quickly. The second one bounds the content: an endless chunk
        // carries 0x10 = 16 bytes, so 512 of them make 8192 and the next one goes beyond.
        transfer.SetLimits(2048, 8192);
        transfer.SendRequest(server.Url(), kGet);
        EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::RESULT_HTTP_ERROR) << c.mName;
        EXPECT_LE(transfer.GetContent().size(), 8192u) << c.mName;
    }
}

namespace {

// The demo side as the application gives it, with the events in memory.
class FakeWebDemo : public WebDemoSync {
public:
    bool mRecording = false;
    bool mPlaying = false;
    struct Event {
        int mId, mCode;
        std::string mBody;
    };
    // Keeps every call in order, repeated ones too, so that a test can count how often a result
    // was recorded.
    std::vector<Event> mRecorded;
    // Results waiting to be played back. A test adds them by hand, and ReplayWebResult takes out
    // the one it delivers.
    std::vector<Event> mDue;

    bool IsRecordingWeb() override { return mRecording; }
    bool IsPlayingWeb() override { return mPlaying; }
    void RecordWebResult(int id, int code, const std::string& body) override { mRecorded.push_back({id, code, body}); }
    // Hands out the first waiting result with this id, and only once. On false, code and body are
    // left as they were.
    bool ReplayWebResult(int id, int& code, std::string& body) override {
        for (auto it = mDue.begin(); it != mDue.end(); ++it) {
            if (it->mId != id) continue;
            code = it->mCode;
            body = it->mBody;
            // Erasing invalidates the iterator, so both values are copied before it and the loop
            // is left right after.
            mDue.erase(it);
            return true;
        }
        return false;
    }
};

// Installs the demo side for one scope and removes it at the end, so later tests run without it.
// Declare it after the demo object: it is then destroyed first, and the pointer is cleared while
// the object still exists.
struct DemoLink {
    explicit DemoLink(WebDemoSync* sync) { SetWebDemoSync(sync); }
    ~DemoLink() { SetWebDemoSync(nullptr); }
};

} // namespace

TEST(HTTPTransferTest, RecordingWritesEachChangeOnce) {
    FakeWebDemo demo;
    demo.mRecording = true;
    DemoLink link(&demo);
    LocalHttpServer server;
    server.Serve("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", LocalHttpServer::After::Close);
    HTTPTransfer transfer;
    transfer.SetWaitSliceMs(10);
    transfer.SendRequest(server.Url(), kGet);
    EXPECT_EQ(WaitForResult(transfer), 0);
    // Asking again for a finished result must not record it again; the count of final events below
    // relies on these two extra calls.
    transfer.GetResultCode();
    transfer.GetResultCode();
    // An assertion rather than an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(demo.mRecorded.empty());
    const FakeWebDemo::Event& last = demo.mRecorded.back();
    EXPECT_EQ(last.mCode, 0);
    EXPECT_EQ(last.mBody, "hello");
    EXPECT_EQ(last.mId, transfer.GetTransferId());
    int finals = 0;
    for (const auto& event : demo.mRecorded) finals += event.mCode == 0;
    EXPECT_EQ(finals, 1);
    // Polls made while the transfer was running may have been recorded as well. Those entries must
    // not carry a body yet.
    for (const auto& event : demo.mRecorded)
        if (event.mCode == HTTPTransfer::RESULT_NOT_COMPLETED) {
            EXPECT_TRUE(event.mBody.empty());
        }
}

TEST(HTTPTransferTest, PlaybackTakesTheRecordedResultAndEnds) {
    FakeWebDemo demo;
    demo.mPlaying = true;
    DemoLink link(&demo);
    HTTPTransfer transfer;
    // No socket is opened: an unreachable address would fail at once if it were.
    transfer.SendRequest("http://127.0.0.1:1/", kGet);
    // During playback the transfer reports itself active until its recorded result arrives, as
    // callers would see it with a real transfer.
    EXPECT_TRUE(transfer.IsThreadActive());
    EXPECT_EQ(transfer.GetResultCode(), HTTPTransfer::RESULT_NOT_COMPLETED);
    demo.mDue.push_back({transfer.GetTransferId() + 1, 4, "other"});  // another transfer's result stays
    demo.mDue.push_back({transfer.GetTransferId(), 0, "recorded body"});
    // The call for the result is also what fetches it: the one before found mDue empty, and this
    // one skips the other id and takes its own entry.
    EXPECT_EQ(transfer.GetResultCode(), 0);
    EXPECT_EQ(transfer.GetContent(), "recorded body");
    EXPECT_FALSE(transfer.IsThreadActive());
    transfer.WaitFinished();  // returns: nothing runs
    EXPECT_EQ(demo.mDue.size(), 1u);
}

TEST(HTTPReplyParserTest, ReplyFedByteByByteGivesTheSameContent) {
    const std::string reply =
        "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: chunked\r\n\r\n3\r\nabc\r\n00000002\r\nde\r\n0\r\n\r\n";
    HTTPReplyParser whole, bytes;
    whole.Feed(reply.data(), reply.size());
    // Single bytes put a break at every possible place, such as between a carriage return and its
    // line feed or inside a chunk size. The address is that of the loop's copy, so each byte must
    // be used during the call.
    for (char c : reply) bytes.Feed(&c, 1);
    for (const HTTPReplyParser* parser : {&whole, &bytes}) {
        EXPECT_EQ(parser->GetOutcome(), HTTPReplyParser::DONE);
        EXPECT_EQ(parser->GetContent(), "abcde");
    }
    // A connection closed before the announced length still ends the reply with what came.
    HTTPReplyParser partial;
    const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
    partial.Feed(cut.data(), cut.size());
    EXPECT_FALSE(partial.Finished());
    partial.Close();
    EXPECT_EQ(partial.GetOutcome(), HTTPReplyParser::DONE);
    EXPECT_EQ(partial.GetContent(), "abc");
    // The announced length stays at 10 although only 3 bytes came, so comparing it with the
    // content's size reveals the cut.
    EXPECT_EQ(partial.GetContentLength(), 10);
}
