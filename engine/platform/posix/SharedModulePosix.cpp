/*
 * Loads a shared library by plain file name from a given folder, or from the executable's own when
 * none is given, and unloads it when the SharedModule is destroyed.
 */
#include "engine/platform/SharedModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace Vell {

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length comes from n.
    std::string exe(path, size_t(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::unique_ptr<SharedModule> SharedModule::Open(std::string_view fileName, std::string_view folder) {
    if (fileName.empty() || fileName.find('/') != std::string_view::npos) return nullptr;
    std::string dir = folder.empty() ? ExecutableFolder() : std::string(folder);
    if (dir.empty() || dir.front() != '/') return nullptr; // only absolute paths reach dlopen
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
    void* handle = dlopen((dir + "/" + std::string(fileName)).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<SharedModule>(new SharedModule(handle));
}

// Pointers obtained from Symbol must not be used after this.
SharedModule::~SharedModule() { dlclose(mHandle); }

void* SharedModule::Symbol(const char* name) const { return dlsym(mHandle, name); }

} // namespace Vell
