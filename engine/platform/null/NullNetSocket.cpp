// A socket that cannot be opened: the transfer then ends with its socket error, as on a machine without a network.
#include "engine/platform/NetSocket.h"

namespace Vell {

namespace {

class NullNetSocket : public NetSocket {
public:
    bool Open() override { return false; }
    bool StartConnect(std::uint32_t, int) override { return false; }
    SocketWait Wait(bool, int) override { return SocketWait::Failed; }
    bool ConnectSucceeded() override { return false; }
    long Send(const void*, std::size_t) override { return -1; }
    long Receive(void*, std::size_t) override { return -1; }
    void Close() override {}
};

} // namespace

std::unique_ptr<NetSocket> CreateNullSocket() { return std::make_unique<NullNetSocket>(); }

} // namespace Vell
