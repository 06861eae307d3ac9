#pragma once
// A shared module loaded at run time from the running executable's own folder, never from the working folder or a
// library search path, so a file dropped elsewhere cannot stand in for it.
#include <memory>
#include <string>
#include <string_view>

namespace Vell {

class SharedModule {
public:
    ~SharedModule();
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;

    // `fileName` must be a plain file name (no folders); null when it is not there or will not load. `folder`
    // empty means the executable's folder.
    static std::unique_ptr<SharedModule> Open(std::string_view fileName, std::string_view folder = {});
    // The entry point's address, or null.
    void* Symbol(const char* name) const;

private:
    explicit SharedModule(void* handle) : mHandle(handle) {}
    void* mHandle;
};

// The folder holding the running executable, with no trailing slash; empty when unknown.
std::string ExecutableFolder();

} // namespace Vell
