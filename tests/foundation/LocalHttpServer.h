#pragma once
// A one-connection web server on 127.0.0.1 for the transfer tests: it takes one request, answers with the bytes it
// was given (or nothing, to stall the reader), and then closes or keeps the connection open until the test ends.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <vector>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace VellTest {

class LocalHttpServer {
public:
    enum class After { Close, KeepOpen };

    // backlog 0 and no Serve: connections beyond the first one or two are never taken (a stalled connect).
    explicit LocalHttpServer(int backlog = 4) {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        ::listen(mListen, backlog);
    }
    ~LocalHttpServer() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        for (int fd : mFillers) ::close(fd);
        ::close(mListen);
    }

    int Port() const { return mPort; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/"; }

    // Answers one request. The reply is sent in pieces of the given size (0: all at once); a generator, when given,
    // keeps sending its text until the peer goes away.
    void Serve(std::string reply, After after, std::string endless = std::string()) {
        mThread = std::thread([this, reply, after, endless] {
            const int fd = Accept();
            if (fd < 0) return;
            ReadRequest(fd);
            mRequestDone = true;
            SendAll(fd, reply);
            while (!endless.empty() && !mStop && SendAll(fd, endless)) {
            }
            while (after == After::KeepOpen && !mStop) ::usleep(2000);
            ::close(fd);
        });
    }
    // Accepts and reads, never answers.
    void Stall() { Serve(std::string(), After::KeepOpen); }

    // Makes the accept queue full so that the next connect waits.
    void FillBacklog(int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(mPort));
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            mFillers.push_back(fd);
        }
        ::usleep(20000);
    }

    // Valid once the request was read.
    std::string Request() {
        while (!mRequestDone && !mStop && mThread.joinable()) ::usleep(1000);
        return mRequest;
    }
    bool Connected() const { return mConnected; }

private:
    int Accept() {
        while (!mStop) {
            pollfd entry{mListen, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) {
                mConnected = true;
                return ::accept(mListen, nullptr, nullptr);
            }
        }
        return -1;
    }
    void ReadRequest(int fd) {
        char chunk[4096];
        std::size_t wanted = std::string::npos;
        while (!mStop) {
            const std::size_t end = mRequest.find("\r\n\r\n");
            if (end != std::string::npos && wanted == std::string::npos) {
                wanted = end + 4;
                const std::size_t length = mRequest.find("Content-Length: ");
                if (length != std::string::npos && length < end) wanted += std::stoul(mRequest.substr(length + 16));
            }
            if (wanted != std::string::npos && mRequest.size() >= wanted) return;
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0) continue;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) return;
            mRequest.append(chunk, static_cast<std::size_t>(got));
        }
    }
    bool SendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size() && !mStop) {
            const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                ::usleep(1000);
                continue;
            }
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return sent == bytes.size();
    }

    int mListen = -1;
    int mPort = 0;
    std::vector<int> mFillers;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRequestDone{false};
    std::atomic<bool> mConnected{false};
    std::string mRequest;
};

} // namespace VellTest
