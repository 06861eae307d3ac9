// The GIF reader on arbitrary bytes.
#include "fuzz/FuzzImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImage::Run(data, size, Vell::ImageLib::GetGIFImage);
}
