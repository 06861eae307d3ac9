#pragma once
// A TCP client socket for the web transfer: IPv4, non-blocking, every wait bounded so that the caller can give up
// between two waits. The posix back end is the real one; the null back end cannot open a socket (machines or tests
// without a network), and tests may hand the transfer a socket of their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vell {

enum class SocketWait { Ready, Timeout, Failed };

class NetSocket {
public:
    virtual ~NetSocket() = default;
    // A non-blocking TCP socket; false when none could be made.
    virtual bool Open() = 0;
    // Starts a connect to an IPv4 address (host byte order). True when it completed or is under way.
    virtual bool StartConnect(std::uint32_t address, int port) = 0;
    // Waits at most timeoutMs for the socket to become writable (forWrite) or readable. An error or exceptional
    // condition on the socket is Failed.
    virtual SocketWait Wait(bool forWrite, int timeoutMs) = 0;
    // After the connect's write wait: whether the connection was really made.
    virtual bool ConnectSucceeded() = 0;
    // Bytes sent (0 when the socket takes nothing now), -1 on failure. Never raises a signal on a closed peer.
    virtual long Send(const void* data, std::size_t size) = 0;
    // Bytes received, 0 when the peer closed, -1 on failure, -2 when nothing is waiting.
    virtual long Receive(void* data, std::size_t size) = 0;
    virtual void Close() = 0;
};

std::unique_ptr<NetSocket> CreatePosixSocket();
std::unique_ptr<NetSocket> CreateNullSocket();

// A dotted IPv4 address ("127.0.0.1") in host byte order; false when the text is not one.
bool ParseDottedAddress(const std::string& text, std::uint32_t& address);
// The first IPv4 address of a host name through the system resolver; false when it has none.
bool ResolveHostAddress(const std::string& host, std::uint32_t& address);

using HostResolver = std::function<bool(const std::string&, std::uint32_t&)>;

} // namespace Vell
