// System faces through fontconfig (face lookup) and FreeType (metrics and anti-aliased glyphs). Glyph coverage
// is cached per face for the 256 narrow character codes, so drawing a string is a copy of cached bitmaps.
#include "engine/platform/GlyphFace.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

namespace Vell::Platform {

namespace {

// Turns a request for a font into a face that measures strings and blends them into a caller's
// 8-bit coverage buffer. Open asks fontconfig for a file, shares one FreeType face among the users
// of that file and builds a FreeTypeGlyphFace with its own size object on it. Glyphs are
// rasterised at first use and then served from the cache. Locks are taken in a fixed direction:
// the library's before a shared face's when faces are made or destroyed, and the glyph cache's
// before the shared face's when text is measured or drawn.
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr int kMaxPixelHeight = 2048;

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; unassigned codes map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t FromCp1252(uint8_t c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c; }

// Three bytes are enough, since no code maps above 0xFFFF. For example 0x80 becomes 0x20AC, which
// is written as E2 82 AC.
std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const char32_t c = FromCp1252(uint8_t(ch));
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// FreeType's library object and face creation are not thread-safe; fonts may be made on the loading thread.
std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

// A failed initialisation is remembered as null and not tried again; OpenFace then returns no
// face.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) made = nullptr;
        return made;
    }();
    return library;
}

// The index picks one face inside a file that holds several. Path and index together are the key
// under which OpenFace shares faces.
struct FontFile {
    std::string mPath;
    int mIndex = 0;
};

// fontconfig keeps caches for the life of the process; they are released at exit so that leak checks stay clean.
void InitFontconfigOnce() {
    static const bool initialised = [] {
        const bool ok = FcInit();
        if (ok) std::atexit([] { FcFini(); });
        return ok;
    }();
    (void)initialised;
}

std::optional<FontFile> MatchFont(const std::string& familyUtf8, bool bold, bool italic) {
    InitFontconfigOnce();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match: they add the configured aliases and fill in
    // the properties left unset. The match is the nearest font, so its family and style may differ
    // from those asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file name belongs to match, so it is copied into the result before the pattern is
        // destroyed.
        found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return found;
}

// One FreeType face per font file, whatever the sizes and styles drawn from it: each face maps its file, and a game
// makes a font resource per size. Each user has a size of its own on the face and sets it, with its slant, under
// the face's lock before it loads a glyph.
struct SharedFace {
    FT_Face mFace = nullptr;
    std::mutex mMutex;
    // Takes the library's lock itself, so the last reference must not be dropped by a thread that
    // already holds it: the mutex is not recursive.
    ~SharedFace() {
        std::lock_guard lock(LibraryMutex());
        FT_Done_Face(mFace);
    }
};

// Called with the library's lock held.
std::shared_ptr<SharedFace> OpenFace(const std::string& familyUtf8, bool bold, bool italic) {
    FT_Library library = Library();
    if (!library) return nullptr;
    std::optional<FontFile> file = MatchFont(familyUtf8, bold, italic);
    if (!file) return nullptr;
    // Weak references let a face close with its last user. An expired entry stays in the map and
    // is filled again when the same file is next asked for.
    static std::map<std::pair<std::string, int>, std::weak_ptr<SharedFace>> open;
    std::weak_ptr<SharedFace>& entry = open[{file->mPath, file->mIndex}];
    if (std::shared_ptr<SharedFace> shared = entry.lock()) return shared;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file->mPath.c_str(), file->mIndex, &face) != 0) return nullptr;
    auto shared = std::make_shared<SharedFace>();
    shared->mFace = face;
    entry = shared;
    return shared;
}

// One byte of coverage per pixel, mWidth bytes to a row without padding. mLeft runs from the pen
// to the first column, mTop from the baseline up to the first row.
struct Glyph {
    bool mLoaded = false;
    int mLeft = 0, mTop = 0, mWidth = 0, mRows = 0, mAdvance = 0;
    std::vector<uint8_t> mCoverage;
};

class FreeTypeGlyphFace final : public GlyphFace {
public:
    // Called with the library's lock held.
    FreeTypeGlyphFace(std::shared_ptr<SharedFace> shared, const GlyphFaceRequest& request)
        : mShared(std::move(shared)), mFace(mShared->mFace), mUnderline(request.mUnderline) {
        std::lock_guard lock(mShared->mMutex);
        mFamily = mFace->family_name ? mFace->family_name : "";
        if (FT_New_Size(mFace, &mSize) != 0) mSize = nullptr;
        // Bold and slant are imitated only where the matched face lacks them; otherwise a real
        // bold face would be thickened twice.
        mSyntheticBold = request.mBold && !(mFace->style_flags & FT_STYLE_FLAG_BOLD);
        mOblique = request.mItalic && !(mFace->style_flags & FT_STYLE_FLAG_ITALIC);
        // The pixel size is stored in whichever size is active, so this one is activated first.
        // ComputeMetrics then reads the result through mFace->size.
        Activate();
        FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(request.mPixelHeight));
        ComputeMetrics(request.mPixelHeight);
    }

    // The size is released while its face is still open. Both guards end with this body, before
    // mShared is destroyed, which matters because ~SharedFace locks the library again.
    ~FreeTypeGlyphFace() override {
        std::lock_guard library(LibraryMutex());
        std::lock_guard lock(mShared->mMutex);
        if (mSize) FT_Done_Size(mSize);
    }

    int GetAscent() const override { return mAscent; }
    int GetHeight() const override { return mHeight; }
    const std::string& GetFamilyName() const override { return mFamily; }

    int TextWidth(std::string_view text) const override {
        std::lock_guard lock(mMutex);
        int width = 0;
        for (char c : text) width += GlyphFor(uint8_t(c)).mAdvance;
        return width;
    }

    // Draws within width by height only, clipping at each edge. The pen starts at x and moves by
    // whole-pixel advances, the same ones TextWidth adds up, so the underline runs from x to x
    // plus that width.
    void RenderCoverage(std::string_view text, int x, int baselineY, uint8_t* coverage, int width, int height,
                        int pitch) const override {
        std::lock_guard lock(mMutex);
        int pen = x;
        for (char c : text) {
            const Glyph& glyph = GlyphFor(uint8_t(c));
            Blend(glyph, pen + glyph.mLeft, baselineY - glyph.mTop, coverage, width, height, pitch);
            pen += glyph.mAdvance;
        }
        if (mUnderline) {
            for (int y = baselineY + mUnderlineTop; y < baselineY + mUnderlineTop + mUnderlineThickness; ++y) {
                if (y < 0 || y >= height) continue;
                for (int ux = std::max(x, 0); ux < std::min(pen, width); ++ux) coverage[size_t(y) * size_t(pitch) + size_t(ux)] = 255;
            }
        }
    }

private:
    // Rounds up, so that ascent and descent are not cut short: 1901 units of 2048 at 16 pixels are
    // 14.85, giving 15. A negative value rounds toward zero.
    int Scale(long fontUnits) const {
        const long upem = mFace->units_per_EM ? mFace->units_per_EM : 1;
        return int(std::ceil(double(fontUnits) * mPixelHeight / double(upem)));
    }

    void ComputeMetrics(int pixelHeight) {
        mPixelHeight = pixelHeight;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(mFace, FT_SFNT_OS2));
        int descent;
        // The Windows ascent and descent are preferred where the font has them. The other branch
        // rounds FreeType's 26.6 fixed-point values up to whole pixels: a descender of -250 gives
        // (250 + 63) >> 6 = 4.
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            mAscent = Scale(os2->usWinAscent);
            descent = Scale(os2->usWinDescent);
        } else {
            mAscent = int((mFace->size->metrics.ascender + 63) >> 6);
            descent = int((-mFace->size->metrics.descender + 63) >> 6);
        }
        mHeight = mAscent + std::max(descent, 0);
        mUnderlineThickness = std::max(1, Scale(mFace->underline_thickness));
        // Font positions grow upward, rows grow downward, hence the sign change. Position -150 and
        // thickness 50 of 1000 units at 20 pixels give a line one pixel thick, 3 rows below the
        // baseline. The minimum of 1 keeps it off the baseline row.
        mUnderlineTop = std::max(1, -Scale(mFace->underline_position) - mUnderlineThickness / 2);
    }

    // Call with mMutex held, since a first use writes to the cache. The reference stays valid
    // because the array never moves its elements.
    const Glyph& GlyphFor(uint8_t code) const {
        Glyph& glyph = mGlyphs[code];
        if (!glyph.mLoaded) Load(code, glyph);
        return glyph;
    }

    // With the shared face's lock held: this user's size and slant on the face.
    void Activate() const {
        if (mSize) FT_Activate_Size(mSize);
        // The matrix is in 16.16 fixed point: 0x366A / 65536 is 0.2126, so a point 10 pixels above
        // the baseline moves about 2 to the right.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees, as an oblique face leans
        FT_Set_Transform(mFace, mOblique ? &shear : nullptr, nullptr);
    }

    void Load(uint8_t code, Glyph& glyph) const {
        // Set before anything can fail, so a code that will not load is tried once and stays an
        // empty glyph with no advance. If only the rendering fails, the advance is already stored
        // and spacing holds.
        glyph.mLoaded = true;
        std::lock_guard lock(mShared->mMutex);
        Activate();
        if (FT_Load_Char(mFace, FromCp1252(code), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
        FT_GlyphSlot slot = mFace->glyph;
        int extra = 0;
        if (mSyntheticBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // A 24th of the em in 26.6 pixels, but at least one pixel (64). An em of 48 pixels
            // gives 3072 / 24 = 128, two pixels; one of 16 would give 42 and is raised to 64. Only
            // the width grows, and the advance grows with it.
            const FT_Pos strength = std::max<FT_Pos>(64, FT_MulFix(mFace->units_per_EM, mFace->size->metrics.y_scale) / 24);
            FT_Outline_EmboldenXY(&slot->outline, strength, 0);
            extra = int((strength + 32) >> 6);
        }
        glyph.mAdvance = int((slot->advance.x + 32) >> 6) + extra;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.mLeft = slot->bitmap_left;
        glyph.mTop = slot->bitmap_top;
        glyph.mWidth = int(bitmap.width);
        glyph.mRows = int(bitmap.rows);
        glyph.mCoverage.assign(size_t(glyph.mWidth) * size_t(glyph.mRows), 0);
        for (int y = 0; y < glyph.mRows; ++y) {
            // FreeType's rows may be padded, so they are stepped by its pitch and packed to mWidth
            // bytes, the layout Blend reads.
            const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            for (int x = 0; x < glyph.mWidth; ++x) {
                // One-bit rows hold the leftmost pixel in the highest bit: x = 10 is bit 5 of byte
                // 1, widened to 0 or 255.
                const uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                                              : row[x];
                glyph.mCoverage[size_t(y) * size_t(glyph.mWidth) + size_t(x)] = value;
            }
        }
    }

    // Keeps the larger of old and new coverage, so overlapping glyphs neither overflow nor erase
    // each other. With left = -3 drawing starts at column 0 from source column 3; an empty glyph
    // or one wholly outside draws nothing.
    static void Blend(const Glyph& glyph, int left, int top, uint8_t* coverage, int width, int height, int pitch) {
        const int x0 = std::max(left, 0), x1 = std::min(left + glyph.mWidth, width);
        const int y0 = std::max(top, 0), y1 = std::min(top + glyph.mRows, height);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = glyph.mCoverage.data() + size_t(y - top) * size_t(glyph.mWidth);
            uint8_t* dst = coverage + size_t(y) * size_t(pitch);
            for (int x = x0; x < x1; ++x) dst[x] = std::max(dst[x], src[x - left]);
        }
    }

    // Declared before mFace, whose initialiser reads through it.
    std::shared_ptr<SharedFace> mShared;
    FT_Face mFace;
    FT_Size mSize = nullptr;
    bool mUnderline;
    bool mSyntheticBold = false;
    bool mOblique = false;
    std::string mFamily;
    int mPixelHeight = 0;
    int mAscent = 0;
    int mHeight = 0;
    int mUnderlineTop = 0;
    int mUnderlineThickness = 1;
    // Guards mGlyphs, which the const measuring and drawing methods fill on demand.
    mutable std::mutex mMutex;
    mutable std::array<Glyph, 256> mGlyphs;
};

} // namespace

std::unique_ptr<GlyphFace> GlyphFace::Open(const GlyphFaceRequest& request) {
    if (request.mPixelHeight <= 0 || request.mPixelHeight > kMaxPixelHeight) return nullptr;
    // Held until the new face is built, as both OpenFace and the constructor require.
    std::lock_guard lock(LibraryMutex());
    std::shared_ptr<SharedFace> face = OpenFace(Cp1252ToUtf8(request.mFaceName), request.mBold, request.mItalic);
    // Reached when nothing matched or the matched file would not open. If this fails too, the
    // caller gets null.
    if (!face) face = OpenFace(kFallbackFamily, request.mBold, request.mItalic);
    if (!face) return nullptr;
    return std::make_unique<FreeTypeGlyphFace>(std::move(face), request);
}

} // namespace Vell::Platform
