// Reads an arbitrary die model file as the die's start does and draws what it read, with a small texture and a
// shadow, into a small picture at a few angles and heights taken from the input's first bytes.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MG3D.h"
#include "game/minigames/MiniGameSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

std::unique_ptr<Vell::MemoryImage> Picture(int side, uint32_t argb) {
    auto image = std::make_unique<Vell::MemoryImage>();
    image->Create(side, side);
    std::fill_n(image->GetPixels(), side * side, argb);
    image->GetPixels()[0] = 0xFF102030u;
    image->MarkPixelsChanged();
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Vell::DiceTriangle> model;
    Vell::ReadDiceModel(text, model);

    static Vell::MiniGameSet set;
    static Vell::MG3D die(set);
    die.SetModel(std::move(model));
    die.mTextures.clear();
    die.mTextures.push_back(Picture(2, 0xFFE0C040u));
    die.mTexture = die.mTextures.front().get();
    die.mShadow = Picture(8, 0x80000000u);

    Vell::MemoryImage screen;
    screen.Create(64, 48);
    std::fill_n(screen.GetPixels(), 64 * 48, 0xFF808080u);
    screen.MarkPixelsChanged();
    Vell::Graphics g(&screen);
    for (int pose = 0; pose < 3; ++pose) {
        const uint8_t b = size > static_cast<size_t>(pose) ? data[pose] : 0;
        die.mAngles = {static_cast<float>(b * 7), static_cast<float>(b * 13 % 360), static_cast<float>(pose * 90), 0};
        die.mPosition = {static_cast<float>(16 + pose * 16), 24, static_cast<float>(b % 200), 0};
        die.DrawForScene(&g);
    }
    return 0;
}
