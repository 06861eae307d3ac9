// Drawing into object images: one object's picture onto another's, pictures of the whole scene, text engraved into a
// picture, transparent rectangles and label pictures built from a nine-patch background and a text.
//
// A picture that "load" shares between objects is never drawn into: the object first gets a private copy, entered
// in the scene's image table like every other picture, so no other object changes and nothing leaks.
#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/Cover.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <algorithm>

namespace Vell {

// Returns the picture that may be drawn into, or null when the object has none or the copy or its
// table entry could not be made. On failure the object still shows the shared picture, so callers
// have only to test for null and stop.
Image* WritableImage(Quest& q, QuestObject& o) {
    if (!o.mImage || o.mPrivateImage) return o.mImage;
    Image* shared = o.mImage;
    std::unique_ptr<MemoryImage> copy = q.CopyImagePart(shared, Rect(0, 0, shared->GetWidth(), shared->GetHeight()));
    if (!copy) return nullptr;
    // The copy takes over the cel grid, so a picture made of several cels is still cut in the same
    // way.
    copy->mNumRows = shared->mNumRows;
    copy->mNumCols = shared->mNumCols;
    // The table owns the copy and the object keeps a plain pointer to it. The "|own|" prefix is
    // what later lets ReusableImageEntry recognise the entry as replaceable.
    QuestImage* entry = q.AddImageEntry(std::move(copy), "|own|" + o.mName);
    if (!entry) return nullptr;
    o.mImage = entry->mImage.get();
    o.mPrivateImage = true;
    return o.mImage;
}

// Finds the table entry of an image that may be overwritten: one made by a command, as its name
// prefix shows, and used in exactly one place. Returns null for a null image, a loaded picture or
// one shown more than once.
QuestImage* ReusableImageEntry(Quest& q, const Image* image) {
    if (!image) return nullptr;
    QuestImage* entry = nullptr;
    for (int i = 0; i < q.mImageCount && !entry; ++i) {
        QuestImage& candidate = q.mImages[static_cast<size_t>(i)];
        if (candidate.mImage.get() == image) entry = &candidate;
    }
    // The lengths 5 and 11 are those of the two prefixes and must change with them.
    if (!entry || (entry->mName.compare(0, 5, "|own|") != 0 && entry->mName.compare(0, 11, "*buttonize*") != 0))
        return nullptr;
    // Counts each place that holds this pointer: four slots per object and the pad image of each
    // string. A new field that points at table images must be counted here too, or an image still
    // in use could be destroyed.
    int shown = 0;
    for (int i = 0; i < q.mObjectCount; ++i) {
        const QuestObject& other = q.mObjects[static_cast<size_t>(i)];
        shown += (other.mImage == image) + (other.mHoverImage == image) + (other.mPressedImage == image) +
                 (other.mClickMask == image);
    }
    for (int i = 0; i < q.mStringCount; ++i) shown += q.mStrings[static_cast<size_t>(i)].mPadImage == image;
    // The one use is taken to be the caller's own slot. An object that shows the same picture as
    // its normal and hover image counts two, so the entry is kept.
    return shown == 1 ? entry : nullptr;
}

// Gives the object a new picture of its own and returns it, or null with the object unchanged when
// the size is below 1 or memory or a table entry can't be had. Pass oldStillNeeded when the old
// picture has yet to be read; its entry is then left alone and a new one is added.
Image* ImageForNewPicture(Quest& q, QuestObject& o, int width, int height, bool oldStillNeeded) {
    auto image = std::make_unique<MemoryImage>();
    if (width < 1 || height < 1 || !image->Create(width, height)) return nullptr;
    QuestImage* entry = o.mPrivateImage && !oldStillNeeded ? ReusableImageEntry(q, o.mImage) : nullptr;
    if (entry) {
        // This destroys the old picture, so o.mImage must not be used again until it is set below.
        entry->mImage = std::move(image);
        // The reused entry may carry a "*buttonize*" name, so it is renamed to match its new use.
        entry->mName = "|own|" + o.mName;
    } else {
        entry = q.AddImageEntry(std::move(image), "|own|" + o.mName);
    }
    if (!entry) return nullptr;
    o.mImage = entry->mImage.get();
    o.mPrivateImage = true;
    // Size, value and target are all set, so no target size from before the new picture remains.
    o.mWidth = width;
    o.mHeight = height;
    o.mWidthValue = o.mWidthTarget = width;
    o.mHeightValue = o.mHeightTarget = height;
    return o.mImage;
}

namespace {

// Word 1 is the object drawn onto and word 3 the one drawn; word 2 is not read. The position is
// either the source's own, rounded to whole pixels, or two optional numbers that default to 0.
bool CmdDrawOn(Quest& q) {
    if (!HasWords(q, 4, "'draw_on' requires more data")) return true;
    QuestObject& destination = ObjectWord(q, 1);
    const QuestObject& source = ObjectWord(q, 3);
    if (!source.mImage) return true;
    int x = 0, y = 0;
    if (q.Word(4) == "use_obj_coords") {
        x = RoundToInt(source.mX);
        y = RoundToInt(source.mY);
    } else {
        if (q.mWordCount >= 5) x = WordInt(q, 4);
        if (q.mWordCount >= 6) y = WordInt(q, 5);
    }
    // Asked for only after the source is known to have a picture, so a command with nothing to
    // draw makes no private copy.
    Image* image = WritableImage(q, destination);
    if (!image) return true;
    Graphics(image).DrawImage(source.mImage, x, y);
    return true;
}

// The scene drawn into an image, moved by (x, y), without its own cursor.
void DrawSceneInto(Quest& q, Image* image, int x, int y, bool screenshot) {
    // Accepting null lets callers pass on the result of CoverImage or WritableImage untested.
    if (!image) return;
    Graphics g(image);
    if (x != 0 || y != 0) g.Translate(x, y);
    // Both flags belong to the scene and steer its normal drawing too, so they are saved here and
    // put back after Draw.
    const bool cursor = q.mInSceneCursor, shot = q.mScreenshotMode;
    q.mInSceneCursor = false;
    if (screenshot) q.mScreenshotMode = true;
    q.Draw(&g);
    q.mInSceneCursor = cursor;
    q.mScreenshotMode = shot;
}

// The fade overlay's picture, made at the logical screen's size on first use; null without an overlay.
Image* CoverImage(Quest& q) {
    if (!q.mHost->FadeCover()) return nullptr;
    Cover& cover = *q.mHost->FadeCover();
    if (!cover.mImage) {
        cover.mImage = std::make_unique<MemoryImage>();
        // A picture that could not be created is dropped, so the caller gets null and the next
        // call tries again.
        if (!cover.mImage->Create(q.mHost->LogicalWidth(), q.mHost->LogicalHeight())) cover.mImage.reset();
    }
    return cover.mImage.get();
}

bool CmdScreenshotOnCover(Quest& q) {
    DrawSceneInto(q, CoverImage(q), q.mWordCount >= 2 ? WordInt(q, 1) : 0, q.mWordCount >= 3 ? WordInt(q, 2) : 0, false);
    return true;
}

bool CmdClearCover(Quest& q) {
    // Asking for the picture also creates it, so clearing a cover that was never drawn leaves a
    // black one.
    if (Image* image = CoverImage(q)) {
        Graphics g(image);
        g.SetColor(Color(0, 0, 0));
        g.FillRect(0, 0, q.mHost->LogicalWidth(), q.mHost->LogicalHeight());
    }
    return true;
}

bool CmdScreenshotOn(Quest& q) {
    if (!HasWords(q, 2, "'screenshot_on' requires more data")) return true;
    Image* image = WritableImage(q, ObjectWord(q, 1));
    DrawSceneInto(q, image, q.mWordCount >= 3 ? WordInt(q, 2) : 0, q.mWordCount >= 4 ? WordInt(q, 3) : 0, true);
    return true;
}

// Draws a literal word or a named string into the object's picture. A string brings its own width,
// justification, spacing, colour and font; a literal uses the defaults below, and font 0.
bool CmdEngraveOn(Quest& q) {
    if (!HasWords(q, 3, "'engrave_on' requires more data")) return true;
    QuestObject& o = ObjectWord(q, 1);
    Font* font = q.mHost->GetFont(0);
    std::string text = q.Word(2);
    int width = 10000, justify = 0, spacing = -1;
    Color color = q.mDefaultColor;
    if (IsStringWord(q.Word(2))) {
        const QuestString& s = q.mStrings[static_cast<size_t>(q.FindString(q.Word(2)))];
        text = s.mText;
        width = s.mWrapWidth;
        justify = s.mJustify;
        spacing = s.mLineSpacing;
        color = s.mColor;
        if (Font* own = q.mHost->GetFont(s.mFontNumber)) font = own;
    }
    int x = 0, y = 0;
    int* const slots[] = {&x, &y, &width, &justify, &spacing, &color.mRed, &color.mGreen, &color.mBlue};
    // Optional words override the settings strictly in the order of slots, stopping at the first
    // that is missing. To change the colour a script must therefore also give x, y, width,
    // justification and spacing.
    for (int i = 0; i < 8 && 3 + i < q.mWordCount; ++i) q.ArgToInt(q.Word(3 + i), *slots[i]);
    Font* ascentFont = q.mHost->GetFont(0);
    // Tested before WritableImage, so a missing font does not cost the object a private copy.
    if (!font || !ascentFont) return true;
    Image* image = WritableImage(q, o);
    if (!image) return true;
    Graphics g(image);
    g.SetFont(font);
    g.SetColor(Color(color.mRed, color.mGreen, color.mBlue, 255));
    // The script's y is the top of the text while the drawing call takes a baseline, so font 0's
    // ascent is added: y 20 with an ascent of 12 draws at 32.
    g.DrawWrappedTextAt(x, y + ascentFont->GetAscent(), text, width, spacing, justify);
    return true;
}

bool CmdClearFrom(Quest& q) {
    if (!HasWords(q, 2, "'clear_from' requires more data")) return true;
    QuestObject& o = ObjectWord(q, 1);
    if (!o.mImage) {
        q.ReportError("'clear_from' needs a bitmap to clear");
        return true;
    }
    // Starts as the whole object, and the optional words replace x, y, width and height in that
    // order. Giving only 10 and 10 for a 100 x 100 object keeps the size at 100 x 100, so the
    // rectangle is cut to 90 x 90 and the cut is reported.
    Rect rect(0, 0, o.mWidth, o.mHeight);
    int* const slots[] = {&rect.mX, &rect.mY, &rect.mWidth, &rect.mHeight};
    for (int i = 0; i < 4 && 2 + i < q.mWordCount; ++i) q.ArgToInt(q.Word(2 + i), *slots[i]);
    auto* image = dynamic_cast<MemoryImage*>(WritableImage(q, o));
    uint32_t* bits = image ? image->GetPixels() : nullptr;
    if (!bits) return true;
    const int imageWidth = image->GetWidth();
    // Cutting the rectangle to the bitmap keeps the loops inside the pixel buffer; with no overlap
    // they do nothing.
    const Rect inside = rect.Intersection(Rect(0, 0, imageWidth, image->GetHeight()));
    if (inside.mWidth != rect.mWidth || inside.mHeight != rect.mHeight)
        q.ReportError(StrFormat("'clear_from' rectangle (%d, %d, %d, %d) leaves the %dx%d bitmap of '%s'; only its "
                                "part inside is cleared",
                                rect.mX, rect.mY, rect.mWidth, rect.mHeight, imageWidth, image->GetHeight(),
                                o.mName.c_str()));
    // Only the alpha byte is cleared: 0xFF336699 becomes 0x00336699, transparent with its colour
    // kept.
    for (int row = inside.mY; row < inside.mY + inside.mHeight; ++row)
        for (int col = inside.mX; col < inside.mX + inside.mWidth; ++col)
            bits[static_cast<size_t>(row) * static_cast<size_t>(imageWidth) + static_cast<size_t>(col)] &= 0x00FFFFFFu;
    image->MarkPixelsChanged();
    return true;
}

bool CmdDrawLabelOn(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 8, 8)) return true;
    QuestObject& o = ObjectWord(q, 1);
    const QuestString& s = q.mStrings[static_cast<size_t>(q.FindString(q.Word(2)))];
    const QuestObject& background = ObjectWord(q, 3);
    const int left = WordInt(q, 4), top = WordInt(q, 5), right = WordInt(q, 6), bottom = WordInt(q, 7);
    Font* font = q.mHost->GetFont(0);
    if (!font) return true;
    // A Graphics without an image serves for measuring, since the label's size must be known
    // before its picture can be made.
    Graphics measure;
    measure.SetFont(font);
    int widest = 0;
    const int height = measure.MeasureWrappedHeight(s.mWrapWidth, s.mText, -1, &widest);
    // The margins are added around the widest line: 10 left, 10 right and a line of 80 make 100.
    // In height one font height is taken off: a text of 40 with margins of 5 and 5 and a font
    // height of 16 makes 34.
    const int labelWidth = right + left + widest;
    const int labelHeight = height + bottom + top - font->GetHeight();
    constexpr int kMaxLabelSide = 4096;
    // Margins come from the script and may be negative or huge, so the size is checked before
    // anything on the object changes.
    if (labelWidth < 1 || labelHeight < 1 || labelWidth > kMaxLabelSide || labelHeight > kMaxLabelSide) {
        q.ReportError(StrFormat("'draw_label_on' label of %dx%d pixels can't be made", labelWidth, labelHeight));
        return true;
    }
    Image* image = ImageForNewPicture(q, o, labelWidth, labelHeight, background.mImage == o.mImage);
    if (!image) return true;
    Graphics g(image);
    if (background.mImage) g.DrawNinePatch(background.mImage, Rect(0, 0, labelWidth, labelHeight));
    g.SetFont(font);
    g.SetColor(s.mColor);
    g.DrawWrappedTextAt(left, top, s.mText, s.mWrapWidth, -1, s.mJustify);
    return true;
}

} // namespace

// Ties the script's words to the handlers above, each of which returns true even when it drew
// nothing.
void AddDrawingCommands(QuestCommandTable& table) {
    table.Add({{"draw_on", CmdDrawOn},
               {"screenshot_on_cover", CmdScreenshotOnCover},
               {"clear_cover", CmdClearCover},
               {"screenshot_on", CmdScreenshotOn},
               {"engrave_on", CmdEngraveOn},
               {"clear_from", CmdClearFrom},
               {"draw_label_on", CmdDrawLabelOn}});
}

} // namespace Vell
