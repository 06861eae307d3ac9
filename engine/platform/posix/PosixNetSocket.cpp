// The web transfer's socket on POSIX sockets. Non-blocking from the start, so no call here waits longer than the
// time-out it is given; MSG_NOSIGNAL keeps a peer that went away from ending the process with SIGPIPE.
#include "engine/platform/NetSocket.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Vell {

namespace {

class PosixNetSocket : public NetSocket {
public:
    ~PosixNetSocket() override { Close(); }

    bool Open() override {
        Close();
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        return mFd >= 0;
    }

    bool StartConnect(std::uint32_t address, int port) override {
        if (mFd < 0 || port <= 0 || port > 65535) return false;
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<std::uint16_t>(port));
        target.sin_addr.s_addr = htonl(address);
        int result;
        do {
            result = ::connect(mFd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        } while (result < 0 && errno == EINTR);
        return result == 0 || errno == EINPROGRESS;
    }

    SocketWait Wait(bool forWrite, int timeoutMs) override {
        if (mFd < 0) return SocketWait::Failed;
        pollfd entry{mFd, static_cast<short>((forWrite ? POLLOUT : POLLIN) | POLLPRI), 0};
        const int result = ::poll(&entry, 1, timeoutMs);
        if (result < 0) return errno == EINTR ? SocketWait::Timeout : SocketWait::Failed;
        if (result == 0) return SocketWait::Timeout;
        // A refused connect or a closed peer shows as an error or hang-up: the caller's SO_ERROR check or its next
        // receive tells what happened. Only urgent data alone (the exceptional condition) or a bad descriptor fail.
        if (entry.revents & POLLNVAL) return SocketWait::Failed;
        if (entry.revents & ((forWrite ? POLLOUT : POLLIN) | POLLERR | POLLHUP)) return SocketWait::Ready;
        return SocketWait::Failed;
    }

    bool ConnectSucceeded() override {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
        return error == 0;
    }

    long Send(const void* data, std::size_t size) override {
        const ssize_t sent = ::send(mFd, data, size, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<long>(sent);
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }

    long Receive(void* data, std::size_t size) override {
        const ssize_t got = ::recv(mFd, data, size, 0);
        if (got >= 0) return static_cast<long>(got);
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
    }

    void Close() override {
        if (mFd >= 0) ::close(mFd);
        mFd = -1;
    }

private:
    int mFd = -1;
};

} // namespace

std::unique_ptr<NetSocket> CreatePosixSocket() { return std::make_unique<PosixNetSocket>(); }

bool ParseDottedAddress(const std::string& text, std::uint32_t& address) {
    in_addr parsed{};
    if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool ResolveHostAddress(const std::string& host, std::uint32_t& address) {
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (const addrinfo* entry = found; entry && !ok; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET) continue;
        address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        ok = true;
    }
    ::freeaddrinfo(found);
    return ok;
}

} // namespace Vell
