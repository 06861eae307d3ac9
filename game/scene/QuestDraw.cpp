// Scene drawing: the background, the objects in drawing order with their particles and attached texts, the flights
// into the inventory, the inventory bar with its hover animation, free texts, the hint, the hover label, the
// animated cursor and the interface overlay. Everything is read from the boxes and totals the update computed.
#include "engine/display/DDImage.h"
#include "engine/graphics/DrawnAreaImage.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/Transform2D.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameApp.h"
#include "game/scene/Spot.h"
#include "game/scene/GameConfig.h"
#include "engine/widgets/FlashWidget.h"
#include "game/scene/NineCels.h"
#include "game/scene/UCD.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Vell {

namespace {

int AlphaOf(double opacity) { return std::clamp(static_cast<int>(std::lround(opacity * 255.0)), 0, 255); }

bool ParticlesVisible(const QuestObject& o) {
    if (o.mParticleLifetime == -1 && o.mVisible)
        return true;
    if (!o.mParticles->IsEmitting() && o.mParticles->HasLiveParticles())
        return true;
    return o.mParticleLifetime != -1 && o.mEmissionCountdown != -1;
}

bool RightAngle(double degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270; }

// Where texel (u, v) of a picture lands when it is turned by `turns` quarters (counter-clockwise on the screen, as
// the rotated blit turns it), relative to where texel (0, 0) lands.
void QuarterTurnPoint(int turns, int u, int v, int& x, int& y) {
    x = turns == 1 ? v : turns == 2 ? -u : -v;
    y = turns == 1 ? -u : turns == 2 ? -v : u;
}

// A picture turned by a right angle, drawn texel for texel on the object's box. The rotated blit leaves out the
// picture's outermost texels (its filter may not read past the picture) and, at a right angle, lands a pixel off
// the box on one side: quarter-turned tiles laid side by side, as the road game lays its pieces, show seams. A right
// angle at whole pixels needs no filter, so such a picture is drawn from a turned copy, kept on the object while the
// picture is unchanged. False when the picture is not one the copy can be made of (the caller draws it as before).
bool DrawQuarterTurned(Graphics* g, QuestObject& o, Image* image, const Transform2D& t, double midX, double midY) {
    const int turns = o.mTotalRotation == 90 ? 1 : o.mTotalRotation == 180 ? 2 : o.mTotalRotation == 270 ? 3 : 0;
    auto* source = dynamic_cast<MemoryImage*>(image);
    if (turns == 0 || !source || t.mComplex || t.mHaveScale || !t.mHaveRot) return false;
    const int w = source->GetWidth(), h = source->GetHeight();
    const uint32_t* texels = w > 0 && h > 0 ? source->GetPixels() : nullptr;
    if (!texels) return false;
    const int tw = turns == 2 ? w : h, th = turns == 2 ? h : w;
    QuestObject::QuarterTurned& copy = o.mQuarterTurned;
    if (!copy.mImage || copy.mFrom != image || copy.mTurns != turns || copy.mVersion != source->mBitsChangedCount) {
        std::unique_ptr<MemoryImage> turned;
        if (DDImage::GetDefaultDisplay()) turned = std::make_unique<DDImage>();
        else turned = std::make_unique<MemoryImage>();
        uint32_t* out = turned->Create(tw, th) ? turned->GetPixels() : nullptr;
        if (!out) return false;
        int farX = 0, farY = 0; // the far texel, relative to texel (0, 0): the copy starts at the smaller of each
        QuarterTurnPoint(turns, w - 1, h - 1, farX, farY);
        const int shiftX = std::min(farX, 0), shiftY = std::min(farY, 0);
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                int x = 0, y = 0;
                QuarterTurnPoint(turns, u, v, x, y);
                out[static_cast<size_t>(y - shiftY) * static_cast<size_t>(tw) + static_cast<size_t>(x - shiftX)] =
                    texels[static_cast<size_t>(v) * static_cast<size_t>(w) + static_cast<size_t>(u)];
            }
        turned->MarkPixelsChanged();
        copy.mImage = std::move(turned);
        copy.mFrom = image;
        copy.mTurns = turns;
        copy.mVersion = source->mBitsChangedCount;
    }
    g->DrawImage(copy.mImage.get(), static_cast<int>(std::floor(midX - tw / 2.0 + 0.5)),
                 static_cast<int>(std::floor(midY - th / 2.0 + 0.5)));
    return true;
}

// The object's alpha taken from the blue channel of the mask source's picture where the two overlap. Only a real
// change marks the pixels changed, so a still mask costs no re-analysis of the picture every frame.
void ApplyMaskSource(MemoryImage& target, const Image* sourceImage, int offsetX, int offsetY) {
    const MemoryImage* source = dynamic_cast<const MemoryImage*>(sourceImage);
    uint32_t* bits = target.GetPixels();
    if (!bits)
        return;
    const int w = target.mWidth, h = target.mHeight;
    const bool palette = source && source->IsPalettised();
    const bool hasPixels = source && (palette || source->mBits);
    bool changed = false;
    for (int y = 0; y < h; ++y) {
        const int sy = y + offsetY;
        for (int x = 0; x < w; ++x) {
            const int sx = x + offsetX;
            uint32_t alpha = 0;
            if (hasPixels && sx >= 0 && sy >= 0 && sx < source->mWidth && sy < source->mHeight) {
                const size_t at = static_cast<size_t>(sy) * static_cast<size_t>(source->mWidth) + static_cast<size_t>(sx);
                alpha = (palette ? source->mColorTable[source->mColorIndices[at]] : source->mBits[at]) & 0xFF;
            }
            uint32_t& pixel = bits[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            const uint32_t updated = (pixel & 0x00FFFFFF) | (alpha << 24);
            if (updated != pixel) {
                pixel = updated;
                changed = true;
            }
        }
    }
    if (changed)
        target.MarkPixelsChanged();
}


} // namespace

void Quest::IndexObjectTexts() {
    // A counting sort by parent: stable, so each object's texts keep their order.
    const size_t objects = static_cast<size_t>(std::max(mObjectCount, 0));
    mObjectTextStart.assign(objects + 1, 0);
    mObjectTexts.resize(static_cast<size_t>(std::max(mStringCount, 0)));
    auto parentOf = [&](int i) { return mStrings[static_cast<size_t>(i)].mParentObject; };
    for (int i = 0; i < mStringCount; ++i)
        if (const int p = parentOf(i); p >= 0 && p < mObjectCount)
            ++mObjectTextStart[static_cast<size_t>(p) + 1];
    for (size_t i = 0; i < objects; ++i)
        mObjectTextStart[i + 1] += mObjectTextStart[i];
    std::vector<int> fill(mObjectTextStart.begin(), mObjectTextStart.end() - 1);
    for (int i = 0; i < mStringCount; ++i)
        if (const int p = parentOf(i); p >= 0 && p < mObjectCount)
            mObjectTexts[static_cast<size_t>(fill[static_cast<size_t>(p)]++)] = i;
    mObjectTextsBuilt = true;
}

namespace {

// FNV-1a over the values, a machine word at a time: a changed value changes the digest (each step is one to one in
// the digest so far), and equal states give equal digests.
class Digest {
public:
    template <typename T> Digest& operator<<(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof(T));
        return *this;
    }
    Digest& operator<<(const std::string& text) {
        *this << text.size();
        Bytes(text.data(), text.size());
        return *this;
    }
    Digest& Picture(const Image* image) {
        *this << reinterpret_cast<std::uintptr_t>(image);
        // A picture drawn into keeps its address: its pixels' change count tells.
        if (const auto* memory = dynamic_cast<const MemoryImage*>(image))
            *this << memory->mBitsChangedCount;
        return *this;
    }
    std::uint64_t Value() const { return mHash | 1; }

private:
    void Bytes(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t at = 0; at < size; at += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + at, std::min(sizeof(word), size - at));
            mHash = (mHash ^ word) * 0x100000001B3ull;
        }
    }

    std::uint64_t mHash = 0xCBF29CE484222325ull;
};

} // namespace

int Quest::LabelCharsTyped() const {
    const GameConfig& config = Config();
    const double labelSpan = config.mLabelDelay - config.mLabelWait;
    if (!mLabelFont || mScreenshotMode || mHoverObject <= 0 || mHoverObject >= mObjectCount || labelSpan <= 0)
        return -1;
    const QuestObject& hovered = mObjects[static_cast<size_t>(mHoverObject)];
    if ((hovered.mCursorMode == 0 && !hovered.mInInventory) || !hovered.mVisible || mLabelDelay >= labelSpan)
        return -1;
    const double typed = (1 - (mLabelDelay - 0.01) / labelSpan) * static_cast<double>(mLabelText.size());
    return std::clamp(TruncToInt(typed), 0, static_cast<int>(mLabelText.size()));
}

int Quest::LabelFadeAlpha() const {
    const double span = Config().mLabelTime;
    if (!mLabelFont || !(mLabelTime > 0) || !(span > 0))
        return -1;
    return std::clamp(TruncToInt(mLabelTime / span * 255), 0, 255);
}

std::uint64_t Quest::DrawnStateDigest(bool particlesApart) const {
    // A logic game draws into the scene's pictures from its own state, which no digest of the scene sees.
    if (mCursorAnimating || mEditorMode != 0 || mEditorBoxes || (mMiniGames && mMiniGames->AnyRunning()) ||
        mLogicGame != nullptr)
        return 0;
    if (mHintTimer > 0 && mHint >= 0 && mHint < mObjectCount)
        return 0;
    if ((mApp && mApp->mFlightCount > 0) || (mHost->ComicPlayer() && mHost->ComicPlayer()->Visible()))
        return 0;
    // A picture masked by another object is cut by that object's place and picture even while the mask is hidden.
    std::vector<bool> maskSource(static_cast<size_t>(std::max(mObjectCount, 0)), false);
    for (int i = 0; i < mObjectCount; ++i)
        if (const int source = mObjects[static_cast<size_t>(i)].mAlphaSource; source > 0 && source < mObjectCount)
            maskSource[static_cast<size_t>(source)] = true;
    Digest d;
    for (int i = 0; i < mObjectCount; ++i) {
        const QuestObject& o = mObjects[static_cast<size_t>(i)];
        // A system that neither emits nor has a particle left draws nothing, however long it stays.
        if ((!particlesApart && o.mParticles && (o.mParticles->IsEmitting() || o.mParticles->HasLiveParticles())) ||
            (o.mFlash && o.mFlashShown) ||
            (o.mSpecialKind == MG_SCENE_CHARS && mHost->ComicPlayer() && !mHost->ComicPlayer()->Characters().empty()))
            return 0;
        if (particlesApart && o.mParticles)
            d << i << o.mParticles->GetX() << o.mParticles->GetY() << o.mParticlesOnTop << o.mParticlesBehind
              << o.mParticleFastStretch << ParticlesVisible(o);
        // What a hidden object does (a looping fade, a slide) shows nowhere, nor does a group or a hint while no
        // hint is up; the die is drawn whatever its flags.
        if ((!o.mVisible || o.mKind != 0) && !maskSource[static_cast<size_t>(i)] && o.mSpecialKind != MG_3D_DICE) {
            d << i << o.mVisible << o.mKind;
            continue;
        }
        d.Picture(o.mImage).Picture(o.mHoverImage).Picture(o.mPressedImage);
        d << o.mVisible << o.mInInventory << o.mKind << o.mSpecialKind << o.mFocused << o.mPressed << o.mToggled << o.mParent
          << o.mAlphaSource << o.mDrawQuality << o.mWidth << o.mHeight << o.mWorldX << o.mWorldY << o.mX << o.mY
          << o.mPivotX << o.mPivotY << o.mTotalOpacity << o.mTotalRotation << o.mTotalScaleX << o.mTotalScaleY
          << o.mStretchX << o.mStretchY << o.mStretching << o.mFrame << o.mAnimated << o.mScrollOffsetX
          << o.mScrollOffsetY << o.mScrolling << o.mScroller << o.mPathActive << o.mPressShiftX << o.mPressShiftY
          << o.mFlightTime << o.mReturnTime << o.mBlinking << o.mCursorMode << o.mDrawOffsetX << o.mDrawOffsetY;
        for (const QuestPoint& corner : o.mCorners)
            d << corner.mX << corner.mY;
    }
    for (int i = 0; i < mObjectCount; ++i)
        d << mObjZBuf[static_cast<size_t>(i)];
    for (int i = 0; i < mStringCount; ++i) {
        const QuestString& t = mStrings[static_cast<size_t>(i)];
        d.Picture(t.mPadImage);
        d << t.mText << t.mX << t.mY << t.mWrapWidth << t.mJustify << t.mLineSpacing << t.mOpacity << t.mFontNumber
          << t.mColor.mRed << t.mColor.mGreen << t.mColor.mBlue << t.mColor.mAlpha << t.mShownChars << t.mTypingRate
          << t.mAnchor << t.mMargin << t.mParentObject << t.mParentOffsetX << t.mParentOffsetY;
    }
    if (mBackground > 0 && mBackground <= mImageCount)
        d.Picture(mImages[static_cast<size_t>(mBackground - 1)].mImage.get());
    d.Picture(mCandyImage);
    d << mObjectCount << mStringCount << mBackground << mMouseX << mMouseY << mHoverObject << mHoveredSlot << mDraggedObject << mLabelText << mLabelOnRight
      << LabelCharsTyped() << LabelFadeAlpha() << mScreenshotMode;
    for (const double shift : mApp ? mApp->mInvSlotShift : mOwnSlotShift)
        d << shift;
    if (mApp)
        d << mApp->IsMuted() << (mApp->mSpot != nullptr);
    d << mX << mY << mWidth << mHeight;
    return d.Value();
}

namespace {

Rect RectBounds(const Rect& a, const Rect& b) {
    const int left = std::min(a.mX, b.mX), top = std::min(a.mY, b.mY);
    return Rect(left, top, std::max(a.mX + a.mWidth, b.mX + b.mWidth) - left,
                std::max(a.mY + a.mHeight, b.mY + b.mHeight) - top);
}

long long AreaOf(const Rect& r) { return static_cast<long long>(r.mWidth) * r.mHeight; }

// Gathers rectangles into parts: those that overlap or lie close share one (their bounds), since every part costs a
// pass over the scene, more than the few pixels drawn between near places. Too many still, the pair whose bounds add
// the least becomes one. The parts that come out are apart.
void GatherParts(std::vector<Rect>& parts, const Rect& area) {
    constexpr int kGap = 8;
    constexpr size_t kMostParts = 40;
    std::vector<Rect> places;
    for (const Rect& part : parts)
        if (const Rect r = part.Intersection(area); !r.IsEmpty())
            places.push_back(r);
    std::vector<size_t> root;
    auto find = [&](size_t i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    for (bool joined = true; joined;) {
        joined = false;
        std::sort(places.begin(), places.end(), [](const Rect& a, const Rect& b) { return a.mX < b.mX; });
        root.resize(places.size());
        for (size_t i = 0; i < places.size(); ++i)
            root[i] = i;
        for (size_t a = 0; a < places.size(); ++a) {
            const Rect& r = places[a];
            for (size_t b = a + 1; b < places.size() && places[b].mX <= r.mX + r.mWidth + kGap; ++b) {
                const Rect& q = places[b];
                if (q.mY > r.mY + r.mHeight + kGap || r.mY > q.mY + q.mHeight + kGap)
                    continue;
                if (const size_t ra = find(a), rb = find(b); ra != rb) {
                    root[std::max(ra, rb)] = std::min(ra, rb);
                    joined = true;
                }
            }
        }
        if (!joined)
            break;
        // A group's bounds stand where its first member stood.
        for (size_t i = 0; i < places.size(); ++i)
            if (const size_t r = find(i); r != i)
                places[r] = RectBounds(places[r], places[i]);
        size_t kept = 0;
        for (size_t i = 0; i < places.size(); ++i)
            if (root[i] == i)
                places[kept++] = places[i];
        places.resize(kept);
    }
    parts.swap(places);
    while (parts.size() > kMostParts) {
        size_t bestA = 0, bestB = 1;
        long long bestGrowth = -1;
        for (size_t a = 0; a < parts.size(); ++a)
            for (size_t b = a + 1; b < parts.size(); ++b) {
                const long long growth = AreaOf(RectBounds(parts[a], parts[b])) - AreaOf(parts[a]) - AreaOf(parts[b]);
                if (bestGrowth < 0 || growth < bestGrowth) {
                    bestGrowth = growth;
                    bestA = a;
                    bestB = b;
                }
            }
        parts[bestA] = RectBounds(parts[bestA], parts[bestB]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(bestB));
        // The joined bounds may now reach others.
        if (parts.size() <= kMostParts)
            GatherParts(parts, area);
    }
}

} // namespace

bool Quest::FindChangedParts(std::vector<Rect>& parts) {
    parts.clear();
    const std::uint64_t state =
        mWidgetManager && mWidgetManager->MayDrawChangedParts(this) ? DrawnStateDigest(true) : 0;
    mMeasuredRects.clear();
    bool unknown = false;
    if (ParticleKestrunAPI* api = mHost->ParticleApi(); api && !mScreenshotMode) {
        ParticleBoundsTarget target;
        api->SetGraphics(&target);
        for (int i = 0; i < mObjectCount; ++i)
            if (QuestObject& o = mObjects[static_cast<size_t>(i)]; o.mParticles && ParticlesVisible(o))
                o.mParticles->Draw(api);
        api->SetGraphics(nullptr);
        mMeasuredRects.swap(target.mRects);
        unknown = target.mUnknown;
    }
    const bool same = state != 0 && state == mPartsState;
    if (same) {
        parts = mParticleRects;
        parts.insert(parts.end(), mMeasuredRects.begin(), mMeasuredRects.end());
    }
    mParticleRects.swap(mMeasuredRects);
    mPartsState = unknown ? 0 : state;
    const Rect area(0, 0, mWidth, mHeight);
    if (!same || unknown || mFirstDraw || mWidth <= 0 || mHeight <= 0)
        return false;
    GatherParts(parts, area);
    // A drawing cut by a part's edge must come out as drawn whole: those that would not (stretched, turned, between
    // pixels) widen the parts around them, and parts that then come close become one, so that nothing is drawn
    // twice. The same drawing notes where each text, picture and particle system lands.
    DrawnAreaImage drawn(mWidth, mHeight);
    {
        Graphics g(&drawn);
        mUnits.clear();
        mMeasuring = &drawn;
        DrawScene(&g);
        mMeasuring = nullptr;
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (Rect& part : parts)
            for (const DrawnAreaImage::Area& drawing : drawn.mAreas)
                if (!drawing.mCuttable && !part.Intersection(drawing.mRect).IsEmpty() &&
                    !(RectBounds(part, drawing.mRect) == part)) {
                    part = RectBounds(part, drawing.mRect);
                    grew = true;
                }
        if (grew)
            GatherParts(parts, area);
    }
    long long covered = 0;
    for (const Rect& r : parts)
        covered += AreaOf(r);
    return covered * 2 < AreaOf(area);
}

void Quest::Draw(Graphics* g) {
    // Nothing a text's height depends on changes while one frame is drawn.
    mWrappedHeights.assign(static_cast<size_t>(mStringCount), kNotMeasured);
    if (!mWidgetManager || !mWidgetManager->DrawsScreen(g) || !FindChangedParts(mChangedParts)) {
        DrawScene(g);
        mWrappedHeights.clear();
        return;
    }
    for (const Rect& part : mChangedParts) {
        Graphics clipped(*g);
        clipped.ClipRect(part.mX, part.mY, part.mWidth, part.mHeight);
        mDrawingPart = &part;
        mNextUnit = 0;
        DrawScene(&clipped);
    }
    mDrawingPart = nullptr;
    mWrappedHeights.clear();
    mWidgetManager->NoteDrawnParts(this, mChangedParts);
}

void Quest::DrawScene(Graphics* g) {
    const GameConfig& config = Config();
    // Drawing changes no text and no parent: the index holds for the whole frame.
    IndexObjectTexts();
    struct Done {
        bool& built;
        ~Done() { built = false; }
    } done{mObjectTextsBuilt};
    if (mFirstDraw) {
        mFirstDraw = false;
        for (int i = 0; i < mObjectCount; ++i)
            if (Image* image = mObjects[static_cast<size_t>(i)].mImage)
                g->DrawImage(image, 0, 0);
    }
    g->SetFont(mHost->GetFont(FONT_DEFAULT));
    // mBackground counts from 1 so that 0 can mean none, while the first image of the table is a background too.
    if (mBackground > 0 && mBackground <= mImageCount && mImages[static_cast<size_t>(mBackground - 1)].mImage)
        g->DrawImageF(mImages[static_cast<size_t>(mBackground - 1)].mImage.get(), 0, 0);
    if (mMiniGames)
        mMiniGames->DrawUnderObjects(g);

    auto parentIsCamera = [this](const QuestObject& o) {
        return o.mParent > 0 && o.mParent < mObjectCount &&
               mObjects[static_cast<size_t>(o.mParent)].mSpecialKind == SO_CAMERA;
    };
    for (int k = 0; k < mObjectCount; ++k) {
        QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
        if (o && !o->mInInventory && o->mKind == 0 && o->mSpecialKind == SO_NONE && parentIsCamera(*o))
            DrawObject(g, *o);
    }
    const QuestObject* spot = nullptr;
    for (int k = 0; k < mObjectCount; ++k) {
        QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
        if (!o || o->mIndex == 0)
            continue;
        // The die is drawn at its placeholder whatever the placeholder's own flags.
        if (o->mSpecialKind == MG_3D_DICE && mMiniGames)
            mMiniGames->DrawAtPlaceholder(g, MG_3D_DICE);
        if (o->mInInventory || o->mKind == 1 || o->mKind == 2)
            continue;
        if (o->mSpecialKind == SO_NONE && !parentIsCamera(*o))
            DrawObject(g, *o);
        else if (o->mSpecialKind == SO_SPOT && o->mVisible)
            spot = o;  // the spot light is drawn over the inventory, the last visible spot object wins
        else if (o->mSpecialKind == MG_SCENE_CHARS && mHost->ComicPlayer())
            mHost->ComicPlayer()->DrawCharacters(g);
        else if (o->mSpecialKind >= MG_MEMENTO && o->mSpecialKind <= MG_SPLIT_WORDS && mMiniGames)
            mMiniGames->DrawAtPlaceholder(g, o->mSpecialKind);
    }
    for (int k = 0; k < mObjectCount; ++k) {
        QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
        if (o && !o->mInInventory && o->mKind == 0 && o->mSpecialKind == SO_NONE && o->mParticles &&
            o->mParticlesOnTop && ParticlesVisible(*o))
            DrawObjectParticles(g, *o);
    }

    g->SetFont(mHost->GetFont(FONT_DEFAULT));
    if (mApp)
        for (int i = 0; i < mApp->mFlightCount; ++i)
            DrawObject(g, mApp->mFlights[static_cast<size_t>(i)]);

    // Items resting on a slot are drawn pushed aside by the slot's shift and lifted by their magnification; items
    // under way are drawn afterwards, over the resting ones.
    const double* shift = mApp ? mApp->mInvSlotShift.data() : mOwnSlotShift.data();
    auto restingSlot = [&](const QuestObject& o) {
        int found = -1;
        if (o.mFlightTime != 0 || o.mReturnTime != 0)
            return found;
        for (int slot = 0; slot < kInvSlots; ++slot) {
            const int slotX = mApp ? mApp->mInvSlots[static_cast<size_t>(slot)].first
                                   : mInvSlots[static_cast<size_t>(slot)].mX;
            if (slotX == o.mCorners[0].mX)
                found = slot;
        }
        return found;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i < mObjectCount; ++i) {
            QuestObject& o = mObjects[static_cast<size_t>(i)];
            if (!o.mInInventory || o.mKind != 0 || i == mDraggedObject)
                continue;
            const int slot = restingSlot(o);
            if ((pass == 0) != (slot >= 0))
                continue;
            if (slot < 0 || slot == mHoveredSlot) {
                DrawObject(g, o);
                continue;
            }
            const QuestPoint saved = o.mCorners[0];
            o.mCorners[0].mX += shift[slot];
            o.mCorners[0].mY -= (o.mTotalScaleY - 1) * o.mHeight / config.mLiftDivisor;
            DrawObject(g, o);
            o.mCorners[0] = saved;
        }
    }

    if (spot && mApp && mApp->mSpot)
        mApp->mSpot->DrawSpot(Rect(TruncToInt(spot->mWorldX), TruncToInt(spot->mWorldY), spot->mWidth, spot->mHeight),
                              spot->mTotalOpacity);

    if (mDraggedObject > 0 && mDraggedObject < mObjectCount && mObjects[static_cast<size_t>(mDraggedObject)].mInInventory)
        DrawObject(g, mObjects[static_cast<size_t>(mDraggedObject)]);

    for (int i = 0; i < mStringCount; ++i)
        if (mStrings[static_cast<size_t>(i)].mParentObject == -1)
            DrawText(g, i);

    DrawHint(g);
    if (mMiniGames)
        mMiniGames->DrawOverScene(g);

    if (const int count = LabelCharsTyped(); count >= 0) {
        mLabelShown.assign(mLabelText, 0, static_cast<size_t>(count));
        g->SetFont(mLabelFont);
        g->SetColor(Color(255, 255, 255, 255));
        const int x = mLabelOnRight ? mMouseX + config.mLabelRightOffset
                                    : mMouseX + config.mLabelLeftOffset - mLabelFont->StringWidth(mLabelText);
        g->DrawString(mLabelShown, x, mMouseY + config.mLabelYOffset);
    }
    if (const int alpha = LabelFadeAlpha(); alpha >= 0) {
        g->SetFont(mLabelFont);
        g->SetColor(Color(255, 255, 255, alpha));
        const int x = mLabelOnRight ? mMouseX + config.mLabelRightOffset
                                    : mMouseX + config.mLabelLeftOffset - mLabelFont->StringWidth(mLabelText);
        g->DrawString(mLabelText, x, mMouseY + config.mLabelYOffset);
    }

    if (mCursorAnimating && mCursorKind == 11 && mCursorAnimImage) {
        const int cels = std::max(mCursorAnimImage->mNumCols, 1);
        g->DrawImageCel(mCursorAnimImage, mMouseX - config.mCursorDX, mMouseY - config.mCursorDY,
                        TruncToInt(mCursorFrame) % cels);
    }
    DrawEditorOverlay(g);
    if (mCandyImage)
        g->DrawImage(mCandyImage, 0, 0);
    if (Image* paused = mApp && mApp->IsMuted() ? mApp->PauseImage() : nullptr)
        g->DrawImage(paused, 0, 0);
}

// A part leaves out what its drawing of the scene noted elsewhere; the key must be the one noted, else the order
// of drawing differs and the rest of the part is drawn whole.
bool Quest::UnitMisses(const void* key) {
    if (!mDrawingPart)
        return false;
    if (mNextUnit >= mUnits.size() || mUnits[mNextUnit].mKey != key) {
        mDrawingPart = nullptr;
        return false;
    }
    return mUnits[mNextUnit++].mBounds.Intersection(*mDrawingPart).IsEmpty();
}

size_t Quest::UnitStart() const { return mMeasuring ? mMeasuring->mAreas.size() : 0; }

void Quest::UnitEnd(const void* key, size_t start) {
    if (!mMeasuring)
        return;
    Rect bounds;
    for (size_t i = start; i < mMeasuring->mAreas.size(); ++i)
        bounds = bounds.IsEmpty() ? mMeasuring->mAreas[i].mRect : RectBounds(bounds, mMeasuring->mAreas[i].mRect);
    mUnits.push_back({key, bounds});
}

void Quest::DrawObjectParticles(Graphics* g, QuestObject& o) {
    ParticleKestrunAPI* api = mHost->ParticleApi();
    if (mScreenshotMode || !o.mParticles || !api || UnitMisses(o.mParticles.get()))
        return;
    const size_t start = UnitStart();
    g->PushState();
    g->SetColorizeImages(true);
    g->SetFastStretch(o.mParticleFastStretch);
    GraphicsParticleTarget target(g);
    api->SetGraphics(&target);
    o.mParticles->Draw(api, mDrawingPart);
    api->SetGraphics(nullptr);
    g->PopState();
    UnitEnd(o.mParticles.get(), start);
}

void Quest::DrawObject(Graphics* g, QuestObject& o) {
    if (o.mParticles && o.mParticlesBehind && !o.mParticlesOnTop && ParticlesVisible(o))
        DrawObjectParticles(g, o);
    if (o.mAlphaSource > 0 && o.mAlphaSource < mObjectCount && o.mImage) {
        const QuestObject& source = mObjects[static_cast<size_t>(o.mAlphaSource)];
        const int ax = TruncToInt(o.mCorners[0].mX), ay = TruncToInt(o.mCorners[0].mY);
        const int bx = TruncToInt(source.mCorners[0].mX), by = TruncToInt(source.mCorners[0].mY);
        const bool overlap = ax <= bx + source.mWidth && bx <= ax + o.mWidth && ay <= by + source.mHeight &&
                             by <= ay + o.mHeight;
        if (!overlap)
            return;
        if (MemoryImage* target = dynamic_cast<MemoryImage*>(o.mImage))
            ApplyMaskSource(*target, source.mImage, ax - bx, ay - by);
    }
    if (o.mFlash && o.mFlashShown) {
        // The movie's widget lives outside the tree: it is drawn here only, in the object's place, under its image
        // (the image frames the movie).
        const int x = TruncToInt(o.mCorners[0].mX), y = TruncToInt(o.mCorners[0].mY);
        g->Translate(x, y);
        o.mFlash->mVisible = true;
        o.mFlash->Draw(g);
        o.mFlash->mVisible = false;
        g->Translate(-x, -y);
    }
    if (o.mImage && o.mVisible && !o.mInInventory)
        DrawObjectImage(g, o, 0, 0);
    if (o.mParticles && !o.mParticlesBehind && !o.mParticlesOnTop && ParticlesVisible(o))
        DrawObjectParticles(g, o);
    if (o.mImage && o.mVisible && o.mInInventory)
        DrawObjectImage(g, o, 0, 0);
    // Flight records live outside the table and carry no texts.
    if (&o < mObjects.data() || &o >= mObjects.data() + mObjectCount)
        return;
    // Outside a frame, or should a text or object have come meanwhile, the walk finds them all.
    if (!mObjectTextsBuilt || o.mIndex < 0 || o.mIndex >= mObjectCount ||
        mObjectTextStart.size() != static_cast<size_t>(mObjectCount) + 1 ||
        mObjectTexts.size() != static_cast<size_t>(std::max(mStringCount, 0))) {
        for (int i = 0; i < mStringCount; ++i)
            if (mStrings[static_cast<size_t>(i)].mParentObject == o.mIndex)
                DrawText(g, i);
        return;
    }
    const size_t at = static_cast<size_t>(o.mIndex);
    for (int k = mObjectTextStart[at]; k < mObjectTextStart[at + 1]; ++k)
        DrawText(g, mObjectTexts[static_cast<size_t>(k)]);
}

void Quest::DrawObjectImage(Graphics* g, QuestObject& o, float dx, float dy) {
    if (UnitMisses(&o)) {
        // As the drawing would have left the graphics.
        if (o.mTotalOpacity != 1) {
            g->SetColor(Color(255, 255, 255, AlphaOf(o.mTotalOpacity)));
            g->SetColorizeImages(false);
        }
        return;
    }
    const size_t start = UnitStart();
    DrawObjectPicture(g, o, dx, dy);
    UnitEnd(&o, start);
}

void Quest::DrawObjectPicture(Graphics* g, QuestObject& o, float dx, float dy) {
    const bool colourise = o.mTotalOpacity != 1;
    if (colourise) {
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, AlphaOf(o.mTotalOpacity)));
    }
    if (o.mScrolling) {
        // A window of the wrap size in which the picture is shifted by the offsets and wraps around: four pieces.
        double sx = 1, sy = 1;
        if (o.mParent > 0 && o.mParent < mObjectCount) {
            sx = mObjects[static_cast<size_t>(o.mParent)].mScaleX;
            sy = mObjects[static_cast<size_t>(o.mParent)].mScaleY;
        }
        const int w = o.mWidth, h = o.mHeight;
        const int wrapW = std::max(o.mScrollWrapWidth, w), wrapH = std::max(o.mScrollWrapHeight, h);
        const bool smooth = o.mScroller;
        const double ox = smooth ? o.mScrollOffsetX : TruncToInt(o.mScrollOffsetX);
        const double oy = smooth ? o.mScrollOffsetY : TruncToInt(o.mScrollOffsetY);
        const double X = smooth ? o.mCorners[0].mX : TruncToInt(o.mCorners[0].mX);
        const double Y = smooth ? o.mCorners[0].mY : TruncToInt(o.mCorners[0].mY);
        const double a = wrapW - ox, b = wrapH - oy;
        struct Piece {
            double sx, sy, sw, sh, shiftX, shiftY;
        } pieces[4] = {
            {0, 0, std::min(a, double(w)), std::min(b, double(h)), ox, oy},
            {0, b, std::min(a, double(w)), std::min(h - b, double(h)), ox, 0},
            {a, b, std::min(w - a, double(w)), std::min(h - b, double(h)), 0, 0},
            {a, 0, std::min(w - a, double(w)), std::min(b, double(h)), 0, oy},
        };
        for (const Piece& p : pieces) {
            if (p.sw <= 0 || p.sh <= 0)
                continue;
            if (!smooth) {
                const Rect src(TruncToInt(p.sx), TruncToInt(p.sy), TruncToInt(p.sw), TruncToInt(p.sh));
                const Rect dest(TruncToInt(X + p.shiftX * sx), TruncToInt(Y + p.shiftY * sy),
                                TruncToInt(src.mWidth * sx), TruncToInt(src.mHeight * sy));
                g->DrawImageStretchedSrc(o.mImage, dest, src);
            } else {
                // A pixel more on each piece, so that neighbouring pieces overlap and no seam shows.
                const Rect src(TruncToInt(p.sx), TruncToInt(p.sy), TruncToInt(p.sw + 1), TruncToInt(p.sh + 1));
                Transform2D t;
                t.Translate(static_cast<float>(p.shiftX), static_cast<float>(p.shiftY));
                t.Scale(static_cast<float>(sx), static_cast<float>(sy));
                t.Translate(static_cast<float>(X), static_cast<float>(Y));
                t.Translate(static_cast<float>(src.mWidth * sx / 2), static_cast<float>(src.mHeight * sy / 2));
                g->DrawImageTransformFSrc(o.mImage, t, src, 0, 0);
            }
        }
        if (colourise)
            g->SetColorizeImages(false);
        return;
    }

    Image* image = o.mImage;
    bool ownImage = true;
    if (o.mPressed) {
        if (o.mPressedImage) {
            image = o.mPressedImage;
            ownImage = false;
        } else {
            dx += static_cast<float>(o.mPressShiftX);
            dy += static_cast<float>(o.mPressShiftY);
            if (o.mHoverImage) {
                image = o.mHoverImage;
                ownImage = false;
            }
        }
    } else if (o.mHoverImage && o.mFocused) {
        image = o.mHoverImage;
        ownImage = false;
    }
    const bool cel = ownImage && o.mAnimated;
    const Rect src = cel ? image->GetCelRect(TruncToInt(o.mFrame)) : Rect(0, 0, image->GetWidth(), image->GetHeight());

    const double halfW = o.mWidth * o.mTotalScaleX / 2, halfH = o.mHeight * o.mTotalScaleY / 2;
    Transform2D t;
    if (o.mTotalScaleX != 1 || o.mTotalScaleY != 1)
        t.Scale(static_cast<float>(o.mTotalScaleX), static_cast<float>(o.mTotalScaleY));
    if (o.mStretching) {
        t.Translate(static_cast<float>(-o.mPivotX), static_cast<float>(-o.mPivotY));
        t.Scale(static_cast<float>(o.mStretchX), static_cast<float>(o.mStretchY));
        t.Translate(static_cast<float>(o.mPivotX), static_cast<float>(o.mPivotY));
    }
    // The box was turned about its centre, which put its top-left corner where the picture's turned top-left
    // belongs: turning the picture about its own top-left and placing that on the corner gives the same quad.
    if (o.mTotalRotation != 0) {
        t.Translate(static_cast<float>(halfW), static_cast<float>(halfH));
        t.RotateDeg(static_cast<float>(o.mTotalRotation));
        t.Translate(static_cast<float>(-halfW), static_cast<float>(-halfH));
    }
    t.Translate(static_cast<float>(halfW), static_cast<float>(halfH));
    t.Translate(static_cast<float>(o.mCorners[0].mX + dx), static_cast<float>(o.mCorners[0].mY + dy));

    bool filtered;
    if (o.mDrawQuality == 0)
        filtered = !(RightAngle(o.mTotalRotation) && !o.mPathActive && o.mSlideSpeedX == 0 && o.mSlideSpeedY == 0 &&
                     o.mTotalScaleX == 1 && o.mTotalScaleY == 1);
    else
        filtered = o.mDrawQuality == 1;
    const bool whole = src.mX == 0 && src.mY == 0 && src.mWidth == image->GetWidth() && src.mHeight == image->GetHeight();
    if (!filtered && whole &&
        DrawQuarterTurned(g, o, image, t, (o.mCorners[0].mX + o.mCorners[2].mX) / 2 + dx,
                          (o.mCorners[0].mY + o.mCorners[2].mY) / 2 + dy)) {
        if (colourise)
            g->SetColorizeImages(false);
        return;
    }
    if (filtered) {
        if (whole) g->DrawImageTransformF(image, t, 0, 0);
        else g->DrawImageTransformFSrc(image, t, src, 0, 0);
    } else {
        if (whole) g->DrawImageTransform(image, t, 0, 0);
        else g->DrawImageTransformSrc(image, t, src, 0, 0);
    }
    if (colourise)
        g->SetColorizeImages(false);
}

namespace {

// Where a text (or its box, grown by `grow` on every side) goes for its anchor letter.
void AnchorText(char anchor, int wrap, int h, int grow, int sceneW, int sceneH, int& x, int& y) {
    switch (anchor) {
    case 'S':
        x -= wrap;
        y -= h;
        break;
    case 'E':
        x -= wrap;
        break;
    case 'W':
        y -= h;
        break;
    case 'C':
        x -= wrap / 2;
        y -= h / 2;
        break;
    case 'A':
        if (grow + wrap + x > sceneW)
            x -= wrap;
        if (grow + h + y > sceneH)
            y -= h;
        break;
    default:
        break;
    }
}

} // namespace

void Quest::DrawText(Graphics* g, int index) {
    QuestString& text = mStrings[static_cast<size_t>(index)];
    if (text.mOpacity == 0)
        return;
    Font* font = mHost->GetFont(text.mFontNumber);
    if (!font)
        return;
    g->SetFont(font);
    const bool translucent = text.mOpacity > 0 && text.mOpacity < 1;
    if (UnitMisses(&text)) {
        // As the drawing would have left the graphics.
        if (translucent) {
            g->SetColor(Color(text.mColor.mRed, text.mColor.mGreen, text.mColor.mBlue,
                              text.mColor.mAlpha * AlphaOf(text.mOpacity) / 255));
            g->SetColorizeImages(false);
        } else {
            g->SetColor(text.mColor);
        }
        return;
    }
    const size_t start = UnitStart();
    int x = text.mX;
    int y = text.mY + font->GetAscent();
    const int h = WrappedHeight(g, index);
    AnchorText(text.mAnchor, text.mWrapWidth, h, text.mMargin, mWidth, mHeight, x, y);
    const bool partial = text.mTypingRate > 0 && text.mShownChars != static_cast<double>(text.mText.size());
    const std::string& shown = partial ? (mLabelShown.assign(text.mText, 0, static_cast<size_t>(std::max(
                                                                                 0, TruncToInt(text.mShownChars)))),
                                          mLabelShown)
                                       : text.mText;
    if (translucent) {
        const int a = AlphaOf(text.mOpacity);
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, a));
        DrawTextBox(g, index, h);
        g->SetFont(font);
        g->SetColor(Color(text.mColor.mRed, text.mColor.mGreen, text.mColor.mBlue, text.mColor.mAlpha * a / 255));
        g->DrawWrappedTextAt(x, y, shown, text.mWrapWidth, text.mLineSpacing, text.mJustify);
        g->SetColorizeImages(false);
    } else {
        DrawTextBox(g, index, h);
        g->SetFont(font);
        g->SetColor(text.mColor);
        g->DrawWrappedTextAt(x, y, shown, text.mWrapWidth, text.mLineSpacing, text.mJustify);
    }
    UnitEnd(&text, start);
}

// The text's font is the graphics' font.
int Quest::WrappedHeight(Graphics* g, int index) {
    const QuestString& text = mStrings[static_cast<size_t>(index)];
    if (static_cast<size_t>(index) >= mWrappedHeights.size())
        return g->MeasureWrappedHeight(text.mWrapWidth, text.mText, text.mLineSpacing);
    int& kept = mWrappedHeights[static_cast<size_t>(index)];
    if (kept == kNotMeasured)
        kept = g->MeasureWrappedHeight(text.mWrapWidth, text.mText, text.mLineSpacing);
    return kept;
}

// `h`: the text's wrapped height.
void Quest::DrawTextBox(Graphics* g, int index, int h) {
    QuestString& text = mStrings[static_cast<size_t>(index)];
    if (!text.mPadImage)
        return;
    const int m = text.mMargin;
    int x = text.mX - m, y = text.mY - m;
    int ax = text.mX, ay = text.mY;
    AnchorText(text.mAnchor, text.mWrapWidth, h, 2 * m, mWidth, mHeight, ax, ay);
    x += ax - text.mX;
    y += ay - text.mY;
    DrawNineCels(g, text.mPadImage, Rect(x, y, text.mWrapWidth + 2 * m, h + 2 * m));
}

void Quest::DrawHint(Graphics* g) {
    if (!(mHintTimer > 0) || mHint < 0 || mHint >= mObjectCount)
        return;
    QuestObject& hint = mObjects[static_cast<size_t>(mHint)];
    if (hint.mMemberCount == 0) {
        hint.mCorners[0] = {hint.mX, hint.mY};
        DrawObject(g, hint);
        return;
    }
    // Centres the hint over a member, from the member's top-left (all members) or world position (one member).
    auto placeOn = [&](const QuestObject& m, double baseX, double baseY) {
        if (hint.mImage) {
            const int memberW = m.mImage ? m.mImage->GetWidth() : m.mWidth;
            const int rows = m.mImage ? std::max(m.mImage->mNumRows, 1) : 1;
            const int memberH = m.mImage ? m.mImage->GetHeight() : m.mHeight;
            hint.mCorners[0].mX = baseX + hint.mX - hint.mImage->GetWidth() / 2 + memberW / 2;
            hint.mCorners[0].mY = baseY + hint.mY - hint.mImage->GetHeight() / 2 + memberH / 2 / rows;
        } else {
            hint.mCorners[0] = {baseX + hint.mX, baseY + hint.mY};
        }
        if (hint.mParticles)
            hint.mParticles->SetPosition(static_cast<float>(hint.mX + m.mWorldX + m.mWidth / 2),
                                         static_cast<float>(hint.mY + m.mWorldY + m.mHeight / 2));
        DrawObject(g, hint);
    };
    if (mHintMode == 1) {
        for (int i = 0; i < hint.mMemberCount && i < QuestObject::kMaxMembers; ++i) {
            const QuestObject* m = hint.mMembers[i];
            if (m && m->mVisible)
                placeOn(*m, m->mCorners[0].mX, m->mCorners[0].mY);
        }
        return;
    }
    if (mHintChosen >= 0 && (mHintChosen >= mObjectCount || !mObjects[static_cast<size_t>(mHintChosen)].mVisible))
        mHintChosen = -1;
    if (mHintChosen >= 0) {
        const QuestObject& m = mObjects[static_cast<size_t>(mHintChosen)];
        placeOn(m, m.mWorldX, m.mWorldY);
    }
}

} // namespace Vell
