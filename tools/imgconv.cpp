// imgconv IN OUT.png: converts any image the engine reads (TGA, JPEG, PNG, GIF, JPEG 2000, with its "_" alpha
// image merged in) to a PNG file.
#include <cstdio>

#include "engine/graphics/ImageLib.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    using namespace Vell::ImageLib;
    if (const int status = ToolArgs::Check(argc, argv, "imgconv IN OUT.png", argc == 3); status >= 0) return status;
    LoadJpeg2000Codec();
    ImagePtr image = LoadImageFile(argv[1], true);
    if (!image) {
        std::fprintf(stderr, "imgconv: cannot read an image from %s\n", argv[1]);
        return 1;
    }
    if (!WritePNGImage(argv[2], *image)) {
        std::fprintf(stderr, "imgconv: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %d x %d\n", argv[2], image->mWidth, image->mHeight);
    FreeJpeg2000Codec();
    return 0;
}
