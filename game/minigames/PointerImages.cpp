#include "game/minigames/PointerImages.h"

#include "engine/display/DDImage.h"
#include "game/minigames/MiniGame.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"

#include <algorithm>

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
    std::fill(bits, bits + static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight), 0u);
    picture.MarkPixelsChanged();
}

int AlphaAt(Image* image, int u, int v) {
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (!memory || u < 0 || v < 0 || u >= memory->mWidth || v >= memory->mHeight)
        return 0;
    const uint32_t* bits = memory->GetPixels();
    if (!bits)
        return 0;
    return static_cast<int>(bits[static_cast<size_t>(v) * static_cast<size_t>(memory->mWidth) + static_cast<size_t>(u)] >> 24);
}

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

void OverPart(MemoryImage& picture, MemoryImage& source, int x, int y) {
    uint32_t* bits = picture.GetPixels();
    const uint32_t* from = source.GetPixels();
    if (!bits || !from)
        return;
    for (int v = 0; v < picture.mHeight; ++v) {
        const int sv = y + v;
        if (sv < 0 || sv >= source.mHeight)
            continue;
        for (int u = 0; u < picture.mWidth; ++u) {
            const int su = x + u;
            if (su < 0 || su >= source.mWidth)
                continue;
            const uint32_t s = from[static_cast<size_t>(sv) * static_cast<size_t>(source.mWidth) + static_cast<size_t>(su)];
            const uint32_t a = s >> 24;
            if (a == 0)
                continue;
            uint32_t& d = bits[static_cast<size_t>(v) * static_cast<size_t>(picture.mWidth) + static_cast<size_t>(u)];
            if (a == 255) {
                d = s;
                continue;
            }
            const auto mix = [a](uint32_t sc, uint32_t dc) { return (sc * a + dc * (255 - a) + 127) / 255; };
            const uint32_t da = d >> 24;
            const uint32_t outA = a + (da * (255 - a) + 127) / 255;
            d = (outA << 24) | (mix((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
                (mix((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | mix(s & 0xFF, d & 0xFF);
        }
    }
    picture.MarkPixelsChanged();
}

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
