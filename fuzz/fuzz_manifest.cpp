// Reads an arbitrary file as a resource manifest: the reader must end with its records or an error, never crash or
// hang; releasing everything afterwards must cope with whatever was defined.
#include "engine/foundation/ResourceManager.h"
#include "engine/foundation/StandaloneResourceHost.h"
#include "fuzz/FuzzTempFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::StandaloneResourceHost host;
    Vell::ResourceManager manager(&host);
    manager.ParseResourcesFile(Vell::Fuzz::WriteInput(data, size));
    (void)manager.GetErrorText();
    manager.DeleteResources("");
    return 0;
}
