#pragma once
// Every text the demo game draws, read as a player reads it: each line of a scene and each hover label, once it has
// settled on the screen, is measured on the scene drawn off-screen with and without it (a margin round the 800 x 600
// screen catches what falls outside it). The text must lie inside the screen, keep off the inventory bar (its
// colours are the bar's own, drawn by every scene that has one), and its colour must stand out from what is behind
// its letters by a contrast of at least 4.5:1.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DemoPlay {

using namespace Vell;

// WCAG relative luminance and contrast ratio of two opaque colours (0xAARRGGBB).
inline double TextLuminance(std::uint32_t argb) {
    double l = 0;
    const double weights[3] = {0.0722, 0.7152, 0.2126}; // blue, green, red from the low byte up
    for (int k = 0; k < 3; ++k) {
        const double c = static_cast<double>(argb >> (8 * k) & 0xFF) / 255.0;
        l += weights[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
}
inline double TextContrast(std::uint32_t a, std::uint32_t b) {
    const double la = TextLuminance(a), lb = TextLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class TextCheck {
public:
    static constexpr int kMargin = 100, kScreenW = 800, kScreenH = 600, kBarTop = 520;
    static constexpr int kSettle = 10; // updates a text must stand unchanged before it is read
    static constexpr double kMinContrast = 4.5;

    // Called on every update of a run: measures each text that has settled since it last changed.
    void Watch(Quest* scene, int update) {
        if (!scene || !scene->mVisible) return;
        for (int i = 0; i < scene->mStringCount; ++i) {
            const QuestString& s = scene->mStrings[static_cast<size_t>(i)];
            const bool shown = s.mOpacity >= 1 && !s.mText.empty() && s.mParentObject == -1 &&
                               (s.mTypingRate <= 0 || s.mShownChars >= static_cast<double>(s.mText.size()));
            Settled(scene->mSceneName + " " + s.mName, shown ? Key(s) : "", update, [&] { MeasureString(*scene, i); });
        }
        const bool label = !scene->mLabelText.empty() && scene->mLabelDelay <= 0.02;
        Settled(scene->mSceneName + " label", label ? scene->mLabelText : "", update, [&] { MeasureLabel(*scene); });
    }

    std::vector<std::string> mFaults;
    int mMeasured = 0;

private:
    struct Seen {
        std::string mKey;
        int mSince = 0;
        bool mDone = false;
    };
    static std::string Key(const QuestString& s) {
        return s.mText + "@" + std::to_string(s.mX) + "," + std::to_string(s.mY) + "/" +
               std::to_string(s.mColor.mRed) + "," + std::to_string(s.mColor.mGreen) + "," +
               std::to_string(s.mColor.mBlue);
    }
    // Runs MEASURE once KEY has stood still for kSettle updates (an empty key: nothing to read).
    void Settled(const std::string& slot, const std::string& key, int update, const std::function<void()>& measure) {
        Seen& seen = mSeen[slot];
        if (seen.mKey != key) seen = {key, update, false};
        if (key.empty() || seen.mDone || update - seen.mSince < kSettle) return;
        seen.mDone = true;
        if (mChecked.insert(slot + "=" + key).second) measure();
    }

    using Frame = std::unique_ptr<MemoryImage>;
    static Frame Draw(Quest& scene) {
        auto frame = std::make_unique<MemoryImage>();
        const int w = kScreenW + 2 * kMargin, h = kScreenH + 2 * kMargin;
        if (!frame->Create(w, h)) return nullptr;
        std::fill_n(frame->GetPixels(), static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
        frame->MarkPixelsChanged();
        Graphics g(frame.get());
        g.Translate(kMargin, kMargin);
        g.ClipRect(-kMargin, -kMargin, w, h);
        scene.Draw(&g);
        return frame;
    }
    // A frame's pixels, fetched once: a judgement reads each of its 800,000 pixels several times.
    struct Pixels {
        explicit Pixels(const Frame& f) : mBits(f->GetPixels()), mWidth(static_cast<size_t>(f->GetWidth())) {}
        std::uint32_t operator()(int x, int y) const {
            return mBits[static_cast<size_t>(y) * mWidth + static_cast<size_t>(x)] | 0xFF000000u;
        }
        const std::uint32_t* mBits;
        size_t mWidth;
    };
    static bool BarColour(std::uint32_t c) { return c == 0xFF3A2A20u || c == 0xFF1E140Eu || c == 0xFF4A3828u; }

    // WITH: the frame as drawn; RECOLOURED: the same with the letters in another colour, so that the pixels the
    // letters touch are those that differ; WITHOUT: with no trace of the text. What is behind the letters is read
    // from WITH beside them (within two pixels), where a text's paper shows when it has one. INK is the text's colour.
    void Judge(const std::string& what, const Frame& with, const Frame& recoloured, const Frame& without,
               std::uint32_t ink, bool mustShow) {
        const int w = with->GetWidth(), h = with->GetHeight();
        const Pixels withAt(with), recolouredAt(recoloured), withoutAt(without);
        std::vector<char> letter(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        int letters = 0, offScreen = 0, onBar = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool sx = x >= kMargin && x < kMargin + kScreenW, sy = y >= kMargin && y < kMargin + kScreenH;
                // The text with its paper must keep off the bar; its letters must stay on the screen (a paper
                // band may run across the whole screen and past its edges).
                if (withAt(x, y) != withoutAt(x, y) && sx && sy && y - kMargin >= kBarTop &&
                    BarColour(withoutAt(x, y)))
                    ++onBar;
                if (withAt(x, y) == recolouredAt(x, y)) continue;
                letter[static_cast<size_t>(y) * w + x] = 1, ++letters;
                offScreen += !sx || !sy;
            }
        const auto fault = [&](const std::string& text) { mFaults.push_back(what + ": " + text); };
        if (letters == 0) {
            if (mustShow) fault("nothing of it is drawn");
            return;
        }
        ++mMeasured;
        int behind = 0, poor = 0;
        double worst = 100;
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                if (letter[static_cast<size_t>(y) * w + x]) continue;
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx) near = letter[static_cast<size_t>(y + dy) * w + x + dx];
                if (!near) continue;
                ++behind;
                const double c = TextContrast(ink, withAt(x, y));
                worst = std::min(worst, c);
                poor += c < kMinContrast;
            }
        if (offScreen > 0) fault(std::to_string(offScreen) + " pixels fall outside the screen");
        if (onBar > 0) fault(std::to_string(onBar) + " pixels lie over the inventory bar");
        // A stray pixel (a spark passing beside a letter) is let through; the letters' ground is not.
        if (poor * 50 > behind)
            fault("contrast " + std::to_string(worst) + ":1 beside " + std::to_string(poor) + " of " +
                  std::to_string(behind) + " pixels round the letters");
    }

    static std::uint32_t Opaque(const Color& c) {
        return 0xFF000000u | static_cast<std::uint32_t>(c.mRed) << 16 | static_cast<std::uint32_t>(c.mGreen) << 8 |
               static_cast<std::uint32_t>(c.mBlue);
    }
    // A colour far from C: black for a light one, white for a dark one.
    static Color Far(const Color& c) {
        return TextLuminance(Opaque(c)) > 0.2 ? Color(0, 0, 0, c.mAlpha) : Color(255, 255, 255, c.mAlpha);
    }

    void MeasureString(Quest& scene, int index) {
        QuestString& s = scene.mStrings[static_cast<size_t>(index)];
        const Frame with = Draw(scene);
        const Color colour = s.mColor;
        s.mColor = Far(colour);
        const Frame recoloured = Draw(scene);
        s.mColor = colour;
        const double opacity = s.mOpacity;
        s.mOpacity = 0;
        const Frame without = Draw(scene);
        s.mOpacity = opacity;
        Judge(scene.mSceneName + " " + s.mName + " \"" + s.mText + "\"", with, recoloured, without, Opaque(colour),
              true);
    }

    // The label is white: its letters are the pixels that change when it goes. A label whose object has gone (or
    // that the scene does not draw) is not judged.
    void MeasureLabel(Quest& scene) {
        const Frame with = Draw(scene);
        const std::string label = scene.mLabelText;
        scene.mLabelText.clear();
        const Frame without = Draw(scene);
        scene.mLabelText = label;
        Judge(scene.mSceneName + " hover label \"" + label + "\"", with, without, without, 0xFFFFFFFFu, false);
    }

    std::map<std::string, Seen> mSeen;
    std::set<std::string> mChecked;
};

} // namespace DemoPlay
