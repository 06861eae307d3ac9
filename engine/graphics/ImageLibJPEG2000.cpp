// JPEG 2000 code streams (.j2k) and files (.jp2), decoded by the platform's decoder from the archive-aware file.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/graphics/Jpeg2000Header.h"
#include "engine/platform/Jpeg2000Decoder.h"
#include <atomic>
#include <cstdio>

namespace Vell::ImageLib {

namespace {

std::atomic<bool> gJpeg2000Loaded{false};

class PakJpeg2000Source final : public Platform::Jpeg2000Source {
public:
    explicit PakJpeg2000Source(PakFile* file) : mFile(file) {}
    size_t Read(void* buffer, size_t size) override { return PakRead(buffer, 1, size, mFile); }
    bool Seek(uint64_t position) override {
        return position <= 0x7FFFFFFF && PakSeek(mFile, long(position), SEEK_SET) == 0;
    }
    uint64_t Size() override {
        const long here = PakTell(mFile);
        if (PakSeek(mFile, 0, SEEK_END) != 0) return 0;
        const long size = PakTell(mFile);
        PakSeek(mFile, here, SEEK_SET);
        return size < 0 ? 0 : uint64_t(size);
    }

private:
    PakFile* mFile;
};

} // namespace

bool LoadJpeg2000Codec() {
    gJpeg2000Loaded = true;
    return true;
}

void FreeJpeg2000Codec() { gJpeg2000Loaded = false; }

ImagePtr GetJPEG2000Image(const std::string& path) {
    if (!gJpeg2000Loaded) return nullptr;
    PakFilePtr file = OpenImageFile(path);
    // A header the file cannot back, or one that would cost more than its picture, is refused before the decoder
    // sizes anything from it.
    if (!file) return nullptr;
    const Jpeg2000Check check = CheckJpeg2000Headers(file.get());
    if (check.mVerdict != Jpeg2000Verdict::kFits || PakSeek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    PakJpeg2000Source source(file.get());
    std::string error;
    // The decoder's error text is not shown anywhere: a failed image is simply not there.
    auto decoder = Platform::Jpeg2000Decoder::Open(
        source, {check.mTileSamples, check.mBlockSamples, check.mDecodedComponents}, error);
    if (!decoder) return nullptr;
    auto image = std::make_unique<Image>();
    // The decoder writes every pixel or the image is dropped, so nothing is zeroed first.
    if (!image->Allocate(decoder->GetWidth(), decoder->GetHeight(), false)) return nullptr;
    if (!decoder->Decode(image->GetBits(), image->mWidth)) return nullptr;
    return image;
}

} // namespace Vell::ImageLib
