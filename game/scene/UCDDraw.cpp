// Drawing of a comic scene: screen fades, pictures and speech bubbles, the typed speech and the buttons over the game
// scene, and the characters' bodies and talking frames where the game scene's drawing order puts them.
#include "game/scene/UCD.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/NineCels.h"

namespace Vell {

namespace {

const Color kWhite(255, 255, 255, 255);
const Color kBlack(0, 0, 0, 255);

int Alpha(double level) { return std::clamp(static_cast<int>(level), 0, 255); }

// Draws with white colourisation at an opacity, then switches colourisation off.
template <typename Draw>
void AtOpacity(Graphics* g, int alpha, Draw draw) {
    g->SetColor(Color(255, 255, 255, alpha));
    g->SetColorizeImages(true);
    draw();
    g->SetColorizeImages(false);
}

} // namespace

void UCD::Draw(Graphics* g) {
    if (!mDrawn)
        return;
    mHasDrawContext = true;
    g->SetFont(mHost.DefaultFont());

    // The screen fade: "from" modes cover the screen and show the pictures through a growing opacity, "to_nothing"
    // lets them vanish; "to_white" and "to_black" lay a growing veil over the pictures afterwards.
    const bool fading = mFadeLength > 0;
    const double f = fading ? std::sin(mFadeTime / mFadeLength * std::numbers::pi / 2) : 0;
    int pictureAlpha = 255;
    if (fading) {
        if (mFadeMode == "from_white" || mFadeMode == "from_black") {
            g->SetColor(mFadeMode == "from_white" ? kWhite : kBlack);
            g->FillRect(0, 0, mWidth, mHeight);
        }
        if (mFadeMode == "from_white" || mFadeMode == "from_black" || mFadeMode == "from_nothing")
            pictureAlpha = Alpha(f * 255);
        else if (mFadeMode == "to_nothing")
            pictureAlpha = Alpha((1 - f) * 255);
    }

    const uint32_t now = mHost.Now();
    for (const Picture& p : mPictures) {
        MemoryImage* image = ImageOf(p.image);
        if (!image || p.opacity <= 0 || p.x >= kScreenWidth)
            continue;
        // A half-faded picture is drawn at its own opacity within the screen fade's, and the screen fade goes on
        // for the pictures after it.
        const int alpha = p.opacity < 1 ? Alpha(p.opacity * pictureAlpha) : pictureAlpha;
        g->SetColor(Color(255, 255, 255, alpha));
        g->SetColorizeImages(alpha != 255);
        if (p.bubbleWidth != 0 && p.bubbleHeight != 0) {
            DrawNineCels(g, image,
                         Rect(static_cast<int>(p.x), static_cast<int>(p.y), p.bubbleWidth, p.bubbleHeight));
        } else {
            double dx = 0, dy = 0;
            WobbleOffset(p, now, dx, dy);
            g->DrawImageF(image, static_cast<float>(p.x + dx), static_cast<float>(p.y + dy));
        }
    }
    g->SetColorizeImages(false);

    if (fading && (mFadeMode == "to_white" || mFadeMode == "to_black")) {
        Color veil = mFadeMode == "to_white" ? kWhite : kBlack;
        veil.mAlpha = Alpha(f * 255);
        g->SetColor(veil);
        g->FillRect(0, 0, mWidth, mHeight);
    }

    if (Font* font = g->GetFont()) {
        for (const Character& c : mCharacters) {
            if (c.speech.empty())
                continue;
            g->SetColor(Color(c.color[0], c.color[1], c.color[2], c.color[3]));
            g->SetColorizeImages(c.color[3] != 255);
            // Speech keeps its line ends as "\r\n"; the wrapper breaks at '\n' and would draw the '\r' as a glyph.
            std::string shown = c.speech;
            std::erase(shown, '\r');
            g->DrawWrappedTextAt(c.textX, c.textY + font->GetAscent(), shown, c.textWidth, c.lineSpacing, JUSTIFY_LEFT);
            g->SetColorizeImages(false);
        }
    }

    for (size_t i = 0; i < mButtons.size(); ++i) {
        const Button& b = mButtons[i];
        if (b.x >= kScreenWidth)
            continue;
        const bool pressed = static_cast<int>(i) == mPressed;
        g->DrawImage(ImageOf(b.image), b.x + (pressed ? b.pressedDx : 0), b.y + (pressed ? b.pressedDy : 0));
    }
}

void UCD::DrawCharacters(Graphics* g) {
    const int count = static_cast<int>(mCharacters.size());
    for (int i = 0; i < count; ++i) {
        const Character& c = mCharacters[i];
        if (c.turnLength <= c.turnTime) {
            DrawCharacterBody(i, false, g);
            continue;
        }
        // A turn cross-fades the body as it faces now into the body facing the other way.
        const double p = c.turnTime / c.turnLength;
        const int before = p <= 0.5 ? 253 : static_cast<int>(std::sin((1 - p) * std::numbers::pi) * 253);
        const int after = p <= 0.5 ? static_cast<int>(std::sin(p * std::numbers::pi) * 253) : 253;
        AtOpacity(g, before, [&] { DrawCharacterBody(i, false, g); });
        AtOpacity(g, after, [&] { DrawCharacterBody(i, true, g); });
    }
    for (int i = 0; i < count; ++i) {
        const Character& c = mCharacters[i];
        if (c.turnLength <= c.turnTime) {
            DrawCharacterFrames(i, g, false);
            continue;
        }
        const int b = static_cast<int>(c.turnTime * 253 / c.turnLength);
        AtOpacity(g, 255 - b, [&] { DrawCharacterFrames(i, g, false); });
        AtOpacity(g, b + 2, [&] { DrawCharacterFrames(i, g, true); });
    }
}

void UCD::DrawCharacterBody(int character, bool flip, Graphics* g) {
    if (character < 0 || character >= static_cast<int>(mCharacters.size()))
        return;
    const Character& c = mCharacters[character];
    MemoryImage* image = ImageOf(c.image);
    if (!image || c.x >= kScreenWidth || c.x <= -image->GetWidth())
        return;
    if (c.mirrored != flip)
        g->DrawImageMirror(image, static_cast<int>(c.x), static_cast<int>(c.y));
    else
        g->DrawImageF(image, static_cast<float>(c.x), static_cast<float>(c.y));
}

void UCD::DrawCharacterFrames(int character, Graphics* g, bool flip) {
    if (character < 0 || character >= static_cast<int>(mCharacters.size()))
        return;
    const Character& c = mCharacters[character];
    if (c.x >= kScreenWidth)
        return;
    const bool mirrored = c.mirrored != flip;
    const int bodyWidth = ImageWidth(c.image);
    for (const AnimFrame& f : c.frames) {
        MemoryImage* image = ImageOf(f.image);
        if (!image || f.period <= 0 || f.animation != c.animation || f.index != mAnimCounter % f.period + 1)
            continue;
        if (mirrored)
            g->DrawImageMirror(image, static_cast<int>(bodyWidth + c.x - image->GetWidth() - f.dx),
                               static_cast<int>(c.y + f.dy));
        else
            g->DrawImageF(image, static_cast<float>(c.x + f.dx), static_cast<float>(c.y + f.dy));
    }
}

} // namespace Vell
