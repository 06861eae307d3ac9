// The scene's image table: images shared by path, private copies for objects that are drawn on, and the stand-ins
// for images that cannot be read.
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <vector>

namespace Vell {

namespace {

constexpr char kMissingImage[] = "images/404";
constexpr char kTableFull[] = "Warning: max number of bitmaps reached!";
constexpr int kPlaceholderSize = 32;

// A magenta and black checkerboard: what an object shows when neither its picture nor "images/404" can be read.
std::unique_ptr<MemoryImage> MakePlaceholder() {
    auto image = std::make_unique<MemoryImage>();
    if (!image->Create(kPlaceholderSize, kPlaceholderSize)) return nullptr;
    uint32_t* bits = image->GetPixels();
    if (!bits) return nullptr;
    for (int y = 0; y < kPlaceholderSize; ++y)
        for (int x = 0; x < kPlaceholderSize; ++x)
            bits[y * kPlaceholderSize + x] = ((x / 8 + y / 8) % 2) ? 0xFF000000u : 0xFFFF00FFu;
    image->MarkPixelsChanged();
    return image;
}

} // namespace

std::unique_ptr<MemoryImage> Quest::CopyImagePart(Image* source, const Rect& rect) {
    // Drawing blends; a part of a picture in memory is taken over pixel for pixel instead, and then not drawn first.
    auto* memory = dynamic_cast<MemoryImage*>(source);
    const uint32_t* bits = memory ? memory->GetPixels() : nullptr;
    const Rect inside = rect.Intersection(Rect(0, 0, source->GetWidth(), source->GetHeight()));
    const bool pixelCopy =
        bits && inside.mWidth == rect.mWidth && inside.mHeight == rect.mHeight && rect.mWidth > 0 && rect.mHeight > 0;
    std::unique_ptr<MemoryImage> copy;
    if (mApp) {
        copy = mApp->CopyImageRect(source, rect);
    } else {
        copy = std::make_unique<MemoryImage>();
        if (copy->Create(rect.mWidth, rect.mHeight) && !pixelCopy)
            Graphics(copy.get()).DrawImage(source, -rect.mX, -rect.mY);
    }
    if (copy && pixelCopy) {
        std::vector<uint32_t> part(static_cast<size_t>(rect.mWidth) * static_cast<size_t>(rect.mHeight));
        for (int y = 0; y < rect.mHeight; ++y)
            std::copy_n(bits + static_cast<size_t>(rect.mY + y) * static_cast<size_t>(source->GetWidth()) + rect.mX,
                        rect.mWidth, part.begin() + static_cast<std::ptrdiff_t>(y) * rect.mWidth);
        copy->SetPixels(part.data(), rect.mWidth, rect.mHeight, true);
    }
    return copy;
}

QuestImage* Quest::AddImageEntry(std::unique_ptr<Image> image, const std::string& name) {
    if (mImageCount >= kMaxImages) {
        ReportLoadError(kTableFull);
        return nullptr;
    }
    QuestImage& entry = mImages[static_cast<size_t>(mImageCount)];
    entry.mImage = std::move(image);
    entry.mName = name;
    ++mImageCount;
    if (mImageCount == kMaxImages) ReportLoadError(kTableFull);
    return &entry;
}

QuestImage* Quest::LoadImage(const std::string& path, bool textureHint) {
    for (int i = 0; i < mImageCount; ++i)
        if (mImages[static_cast<size_t>(i)].mName == path) return &mImages[static_cast<size_t>(i)];
    return LoadImageEntry(path, textureHint, path);
}

// A private image is entered under a name no path matches, so that no later load shares it and drawing into it
// changes only its own object.
QuestImage* Quest::LoadPrivateImage(const std::string& path, bool textureHint) {
    return LoadImageEntry(path, textureHint, "|own|" + path);
}

QuestImage* Quest::LoadImageEntry(const std::string& path, bool textureHint, const std::string& name) {
    if (mImageCount >= kMaxImages) {
        ReportLoadError(kTableFull);
        return nullptr;
    }
    std::unique_ptr<MemoryImage> image = mHost->LoadSceneImage(path);
    if (!image) {
        ReportImageNotLoaded(path);
        image = mHost->LoadSceneImage(kMissingImage);
        if (!image) {
            std::unique_ptr<MemoryImage> placeholder = MakePlaceholder();
            if (placeholder) image = CopyImagePart(placeholder.get(), Rect(0, 0, kPlaceholderSize, kPlaceholderSize));
        }
    }
    if (image) {
        image->ConvertToPalette();
        // Never a 16-bit texture for this image.
        if (textureHint) image->mD3DFlags |= 0x08;
    }
    return AddImageEntry(std::move(image), name);
}

void Quest::ReportImageNotLoaded(const std::string& path) {
    ReportError(StrFormat("Image %s %s.", path.c_str(), ImageLib::DescribeLoadFailure(path).c_str()));
}

} // namespace Vell
