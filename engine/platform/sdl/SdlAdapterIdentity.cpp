#include <SDL.h>
#include <dlfcn.h>

#include "engine/platform/AdapterIdentity.h"

namespace Vell {

namespace {

std::string LibraryOf(const void* symbol) {
    Dl_info info{};
    if (!symbol || dladdr(symbol, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

} // namespace

AdapterIdentity QueryAdapterIdentity(const std::string& rendererName) {
    AdapterIdentity identity;
    if (rendererName.rfind("opengl", 0) == 0 && SDL_GL_GetCurrentContext()) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kRenderer = 0x1F01; // GL_RENDERER
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (getString) {
            if (const unsigned char* name = getString(kRenderer))
                identity.description = reinterpret_cast<const char*>(name);
            identity.driver = LibraryOf(reinterpret_cast<const void*>(getString));
        }
    }
    if (identity.description.empty()) {
        identity.description = rendererName;
        identity.driver = LibraryOf(reinterpret_cast<const void*>(&SDL_CreateRenderer));
    }
    return identity;
}

} // namespace Vell
