/*
 * Reads and rewrites the 32-bit pixels of images held in memory, with alpha in the top byte and
 * rows packed one after another at the image's own width. Functions given an Image* narrow it with
 * a dynamic_cast, so a null pointer and an image of another kind are handled alike. Functions that
 * write a picture end with MarkPixelsChanged, except that LayOver can leave the mark to its
 * caller. Nothing is kept between calls; the last two functions only look up a scene object's
 * image and the pointer's position.
 */
#include "game/minigames/PointerImages.h"

#include "engine/display/DDImage.h"
#include "game/minigames/MiniGame.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <vector>

namespace Vell {

std::unique_ptr<MemoryImage> NewClearPicture(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto picture = std::make_unique<DDImage>();
    picture->Create(width, height);
    ClearPicture(*picture);
    return picture;
}

void ClearPicture(MemoryImage& picture) {
    uint32_t* bits = picture.GetPixels();
    if (!bits)
        return;
    // Both factors are widened first, so the pixel count is not computed in int.
    std::fill(bits, bits + static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight), 0u);
    picture.MarkPixelsChanged();
}

int AlphaAt(Image* image, int u, int v) {
    auto* memory = dynamic_cast<MemoryImage*>(image);
    // The bounds must hold before the index is formed: in a picture 100 wide, u = 100 would read
    // the first pixel of the next row.
    if (!memory || u < 0 || v < 0 || u >= memory->mWidth || v >= memory->mHeight)
        return 0;
    const uint32_t* bits = memory->GetPixels();
    if (!bits)
        return 0;
    return static_cast<int>(bits[static_cast<size_t>(v) * static_cast<size_t>(memory->mWidth) + static_cast<size_t>(u)] >> 24);
}

// A mask that is null or has no pixels counts as 0 by 0, so the whole picture turns transparent
// while its colour bits stay.
void TakeAlpha(MemoryImage& picture, Image* mask) {
    auto* memory = dynamic_cast<MemoryImage*>(mask);
    uint32_t* bits = picture.GetPixels();
    if (!bits)
        return;
    const uint32_t* maskBits = memory ? memory->GetPixels() : nullptr;
    const int mw = maskBits ? memory->mWidth : 0, mh = maskBits ? memory->mHeight : 0;
    for (int v = 0; v < picture.mHeight; ++v) {
        uint32_t* row = bits + static_cast<size_t>(v) * static_cast<size_t>(picture.mWidth);
        const uint32_t* maskRow = v < mh ? maskBits + static_cast<size_t>(v) * static_cast<size_t>(mw) : nullptr;
        for (int u = 0; u < picture.mWidth; ++u) {
            const uint32_t alpha = maskRow && u < mw ? (maskRow[u] & 0xFF000000u) : 0u;
            row[u] = (row[u] & 0x00FFFFFFu) | alpha;
        }
    }
    picture.MarkPixelsChanged();
}

void LayOver(MemoryImage& picture, MemoryImage& source, int dx, int dy, bool markChanged) {
    uint32_t* bits = picture.GetPixels();
    const uint32_t* from = source.GetPixels();
    if (!bits || !from)
        return;
    // Only where the two overlap.
    const int u0 = std::max(0, dx), v0 = std::max(0, dy);
    // With a picture 100 wide and a source 40 wide, dx = 80 fills columns 80 to 99 from source
    // columns 0 to 19, and dx = -10 fills 0 to 29 from 10 to 39. A source wholly outside gives an
    // empty range.
    const int u1 = std::min(picture.mWidth, dx + source.mWidth), v1 = std::min(picture.mHeight, dy + source.mHeight);
    for (int v = v0; v < v1; ++v) {
        uint32_t* row = bits + static_cast<size_t>(v) * static_cast<size_t>(picture.mWidth);
        const uint32_t* srcRow = from + static_cast<size_t>(v - dy) * static_cast<size_t>(source.mWidth);
        for (int u = u0; u < u1; ++u) {
            const uint32_t s = srcRow[u - dx];
            const uint32_t a = s >> 24;
            if (a == 0)
                continue;
            uint32_t& d = row[u];
            if (a == 255) {
                d = s;
                continue;
            }
            // Adding 127 before dividing by 255 rounds to the nearest value instead of down.
            const auto mix = [a](uint32_t sc, uint32_t dc) { return (sc * a + dc * (255 - a) + 127) / 255; };
            const uint32_t da = d >> 24;
            // The source covers a, and what the picture had fills its share of the rest: 128 over
            // 128 gives 128 + 64 = 192. The sum cannot pass 255, so the shift below loses nothing.
            const uint32_t outA = a + (da * (255 - a) + 127) / 255;
            d = (outA << 24) | (mix((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
                (mix((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | mix(s & 0xFF, d & 0xFF);
        }
    }
    if (markChanged)
        picture.MarkPixelsChanged();
}

// The offsets change sign because LayOver places the source in the picture: x = 30 brings source
// column 30 to picture column 0.
void OverPart(MemoryImage& picture, MemoryImage& source, int x, int y) { LayOver(picture, source, -x, -y, true); }

// Unlike OverPart, every pixel is overwritten, so nothing of the picture's earlier content shows
// through.
bool CopyPart(MemoryImage& picture, Image* source, int x, int y) {
    auto* memory = dynamic_cast<MemoryImage*>(source);
    uint32_t* bits = picture.GetPixels();
    const uint32_t* from = memory ? memory->GetPixels() : nullptr;
    if (!bits || !from)
        return false;
    for (int v = 0; v < picture.mHeight; ++v) {
        uint32_t* row = bits + static_cast<size_t>(v) * static_cast<size_t>(picture.mWidth);
        const int sv = y + v;
        for (int u = 0; u < picture.mWidth; ++u) {
            const int su = x + u;
            row[u] = sv >= 0 && su >= 0 && sv < memory->mHeight && su < memory->mWidth
                         ? from[static_cast<size_t>(sv) * static_cast<size_t>(memory->mWidth) + static_cast<size_t>(su)]
                         : 0u;
        }
    }
    picture.MarkPixelsChanged();
    return true;
}

bool StretchPart(MemoryImage& picture, Image* source, const Rect& part) {
    auto* memory = dynamic_cast<MemoryImage*>(source);
    uint32_t* bits = picture.GetPixels();
    const uint32_t* from = memory ? memory->GetPixels() : nullptr;
    if (!bits || !from || part.mWidth <= 0 || part.mHeight <= 0)
        return false;
    // The source column depends on u alone, so it is worked out once here rather than again for
    // each row. A part 2 wide at mX = 10 stretched over 4 columns gives 10, 10, 11, 11; the
    // product is taken in 64 bits.
    std::vector<int> columns(static_cast<size_t>(picture.mWidth));
    for (int u = 0; u < picture.mWidth; ++u)
        columns[static_cast<size_t>(u)] = part.mX + static_cast<int>(static_cast<int64_t>(u) * part.mWidth / picture.mWidth);
    for (int v = 0; v < picture.mHeight; ++v) {
        uint32_t* row = bits + static_cast<size_t>(v) * static_cast<size_t>(picture.mWidth);
        const int sv = part.mY + static_cast<int>(static_cast<int64_t>(v) * part.mHeight / picture.mHeight);
        const bool inside = sv >= 0 && sv < memory->mHeight;
        // For a row outside the source the pointer falls back to the first row and is not read,
        // since inside is tested first below.
        const uint32_t* srcRow = from + (inside ? static_cast<size_t>(sv) * static_cast<size_t>(memory->mWidth) : 0);
        for (int u = 0; u < picture.mWidth; ++u) {
            const int su = columns[static_cast<size_t>(u)];
            row[u] = inside && su >= 0 && su < memory->mWidth ? srcRow[su] : 0u;
        }
    }
    picture.MarkPixelsChanged();
    return true;
}

// Slot 0 is the null object, so it is refused along with slots past the count.
Image* ObjectImage(Quest& scene, int object) {
    if (object <= 0 || object >= scene.mObjectCount)
        return nullptr;
    return scene.mObjects[static_cast<size_t>(object)].mImage;
}

void PointerPosition(const MiniGame& game, int& x, int& y) {
    if (game.mApp) {
        game.mApp->GetMousePosition(x, y);
        return;
    }
    const Quest* scene = game.CurrentScene();
    x = scene ? scene->mMouseX : 0;
    y = scene ? scene->mMouseY : 0;
}

} // namespace Vell
