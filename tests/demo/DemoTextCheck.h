#pragma once
// Every text the demo game draws, read as a player reads it: each line of a scene, each hover label and the name
// being typed, once it has settled on the screen, is measured on the scene drawn off-screen with and without it (a
// margin round the 800 x 600 screen catches what falls outside it). The text must lie inside the screen with its box
// (a paper band may run past the sides, never off the top or the bottom), keep off the inventory bar (its colours
// are the bar's own, drawn by every scene that has one), and its colour must stand out from what is behind its
// letters by a contrast of at least 4.5:1. A hover label must also name what the player sees at the pointer, not
// something under another picture there.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/EditWidget.h"
#include "game/scene/QuestObject.h"
#include "game/scene/WInput.h"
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
    // A label is read whole once the pointer rests: a player who waits sees all of it, though the route moves on.
    static constexpr int kLabelSettle = 3;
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
        // Where a label lies is read as soon as the pointer rests; its colour against what is behind it once the
        // label has stood typed out.
        const bool label = scene->mHoverObject > 0 && !scene->mLabelText.empty();
        Settled(scene->mSceneName + " label", label ? LabelKey(*scene) : "", update,
                [&] { MeasureLabel(*scene, false); }, kLabelSettle);
        const bool typedOut = label && scene->mLabelDelay <= 0.02;
        Settled(scene->mSceneName + " label read", typedOut ? LabelKey(*scene) : "", update,
                [&] { MeasureLabel(*scene, true); });
        // An empty field is read with a name in it: the route types a whole name and Return at once.
        EditWidget* entry = scene->mInput ? scene->mInput->mEdit : nullptr;
        const bool open = entry && entry->mVisible;
        Settled(scene->mSceneName + " name entry", open ? EntryKey(*entry) : "", update,
                [&] { MeasureEntry(*scene, *entry); }, kLabelSettle);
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
    // The label where it stands, and the pictures over its object at the pointer: the same label is read again
    // when something comes to lie over what it names.
    static std::string LabelKey(const Quest& scene) {
        std::string key = scene.mLabelText + "@" + std::to_string(scene.mMouseX) + "," + std::to_string(scene.mMouseY);
        bool above = false;
        for (int k = 0; k < scene.mObjectCount; ++k) {
            const QuestObject* o = scene.mObjZBuf[static_cast<size_t>(k)];
            if (!o) continue;
            if (o->mIndex == scene.mHoverObject) above = true;
            else if (above && o->mVisible && o->ContainsPoint(scene.mMouseX, scene.mMouseY))
                key += "/" + std::to_string(o->mIndex);
        }
        return key;
    }
    static std::string EntryKey(const EditWidget& e) {
        const Color& c = e.GetColor(EditWidget::COLOR_TEXT);
        return e.mString + "@" + std::to_string(e.mX) + "," + std::to_string(e.mY) + "/" + std::to_string(c.mRed) +
               "," + std::to_string(c.mGreen) + "," + std::to_string(c.mBlue);
    }
    // Runs MEASURE once KEY has stood still for SETTLE updates (an empty key: nothing to read).
    void Settled(const std::string& slot, const std::string& key, int update, const std::function<void()>& measure,
                 int settle = kSettle) {
        Seen& seen = mSeen[slot];
        if (seen.mKey != key) seen = {key, update, false};
        if (key.empty() || seen.mDone || update - seen.mSince < settle) return;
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
               std::uint32_t ink, bool mustShow, bool contrast = true, bool offBar = true) {
        const int w = with->GetWidth(), h = with->GetHeight();
        const Pixels withAt(with), recolouredAt(recoloured), withoutAt(without);
        std::vector<char> letter(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        int letters = 0, offScreen = 0, onBar = 0, boxOff = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool sx = x >= kMargin && x < kMargin + kScreenW, sy = y >= kMargin && y < kMargin + kScreenH;
                // The text with its paper must keep off the bar; its letters must stay on the screen (a paper
                // band may run across the whole screen and past its edges).
                if (withAt(x, y) != withoutAt(x, y) && sx && sy && y - kMargin >= kBarTop &&
                    BarColour(withoutAt(x, y)))
                    ++onBar;
                boxOff += !sy && withAt(x, y) != withoutAt(x, y);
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
        if (boxOff > 0) fault(std::to_string(boxOff) + " pixels of its box run off the top or the bottom");
        if (offBar && onBar > 0) fault(std::to_string(onBar) + " pixels lie over the inventory bar");
        // A stray pixel (a spark passing beside a letter) is let through; the letters' ground is not.
        if (contrast && poor * 50 > behind)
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

    // The label is white: its letters are the pixels that change when it goes. It is drawn whole, without the
    // fading copy of one just left; a label the scene does not draw is not judged. Its object must show at the
    // pointer: hidden there, the pixels round the pointer stay as they are.
    void MeasureLabel(Quest& scene, bool contrast) {
        const double delay = scene.mLabelDelay, time = scene.mLabelTime;
        scene.mLabelDelay = 0.01;
        scene.mLabelTime = 0;
        const std::string label = scene.mLabelText;
        const std::string what = scene.mSceneName + " hover label \"" + label + "\"";
        if (scene.LabelCharsTyped() == static_cast<int>(label.size())) {
            const Frame with = Draw(scene);
            scene.mLabelText.clear();
            const Frame without = Draw(scene);
            QuestObject& named = scene.mObjects[static_cast<size_t>(scene.mHoverObject)];
            named.mVisible = false;
            const Frame hidden = Draw(scene);
            named.mVisible = true;
            scene.mLabelText = label;
            // A label follows the pointer, onto the bar too when the pointer is on a thing there (the hint bulb).
            Judge(what, with, without, without, 0xFFFFFFFFu, false, contrast, false);
            const Pixels withoutAt(without), hiddenAt(hidden);
            bool shows = false;
            for (int dy = -4; dy <= 4 && !shows; ++dy)
                for (int dx = -4; dx <= 4 && !shows; ++dx) {
                    const int x = std::clamp(kMargin + scene.mMouseX + dx, 0, kScreenW + 2 * kMargin - 1);
                    const int y = std::clamp(kMargin + scene.mMouseY + dy, 0, kScreenH + 2 * kMargin - 1);
                    shows = withoutAt(x, y) != hiddenAt(x, y);
                }
            if (!shows) mFaults.push_back(what + ": what it names lies under another picture at the pointer");
        }
        scene.mLabelDelay = delay;
        scene.mLabelTime = time;
    }

    // The name being typed: the scene with the entry field over it, where the game draws the field.
    static Frame DrawWithEntry(Quest& scene, EditWidget* entry) {
        Frame frame = Draw(scene);
        if (frame && entry) {
            Graphics g(frame.get());
            g.Translate(kMargin + entry->mX, kMargin + entry->mY);
            entry->Draw(&g);
        }
        return frame;
    }
    void MeasureEntry(Quest& scene, EditWidget& entry) {
        // The caret is a mark beside the letters, not what they stand on: it is left out while they are read.
        const std::string typed = entry.mString;
        const bool caret = entry.mShowingCursor;
        entry.mShowingCursor = false;
        if (typed.empty()) entry.mString = "Robin";
        const Color colour = entry.GetColor(EditWidget::COLOR_TEXT);
        const Frame with = DrawWithEntry(scene, &entry);
        entry.SetColor(EditWidget::COLOR_TEXT, Far(colour));
        const Frame recoloured = DrawWithEntry(scene, &entry);
        entry.SetColor(EditWidget::COLOR_TEXT, colour);
        const Frame without = DrawWithEntry(scene, nullptr);
        Judge(scene.mSceneName + " name entry \"" + entry.mString + "\"", with, recoloured, without, Opaque(colour),
              true);
        entry.mString = typed;
        entry.mShowingCursor = caret;
        EntryClearOfTexts(scene, entry);
    }

    // The field is drawn over the scene: where it lies on a line of text or its paper, it cuts into them. The scene's
    // texts are the pixels that change when every one of them goes.
    void EntryClearOfTexts(Quest& scene, const EditWidget& entry) {
        const Frame with = Draw(scene);
        std::vector<double> opacities;
        for (int i = 0; i < scene.mStringCount; ++i) {
            opacities.push_back(scene.mStrings[static_cast<size_t>(i)].mOpacity);
            scene.mStrings[static_cast<size_t>(i)].mOpacity = 0;
        }
        const Frame without = Draw(scene);
        for (int i = 0; i < scene.mStringCount; ++i)
            scene.mStrings[static_cast<size_t>(i)].mOpacity = opacities[static_cast<size_t>(i)];
        const Pixels withAt(with), withoutAt(without);
        int covered = 0;
        for (int y = std::max(entry.mY, -kMargin); y < std::min(entry.mY + entry.mHeight, kScreenH + kMargin); ++y)
            for (int x = std::max(entry.mX, -kMargin); x < std::min(entry.mX + entry.mWidth, kScreenW + kMargin); ++x)
                covered += withAt(kMargin + x, kMargin + y) != withoutAt(kMargin + x, kMargin + y);
        if (covered > 0)
            mFaults.push_back(scene.mSceneName + " name entry: it covers " + std::to_string(covered) +
                              " pixels of the scene's texts");
    }

    std::map<std::string, Seen> mSeen;
    std::set<std::string> mChecked;
};

} // namespace DemoPlay
