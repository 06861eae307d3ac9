// The JPEG 2000 reader (code streams and JP2 files alike, told by their signature) on arbitrary bytes.
#include "fuzz/FuzzImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = Vell::ImageLib::LoadJpeg2000Codec();
    (void)loaded;
    return FuzzImage::Run(data, size, Vell::ImageLib::GetJPEG2000Image);
}
