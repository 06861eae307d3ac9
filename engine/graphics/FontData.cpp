/*
 * Builds a font's layers, glyph tables and character map, either from a descriptor of commands or
 * from an image with a widths file. HandleFontCommand finds a command's row in kCommands, checks
 * its value count and calls the handler, which parses its values and then changes a layer, a
 * define or the font itself. Handlers share the define map and the layer map, both keyed by
 * upper-cased names, so a layer must be created before a command names it, and its image set
 * before its image map. Failures go through Error, which returns false for the handler to pass on.
 */
#include "engine/graphics/FontData.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/Common.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/FileSystem.h"

namespace Vell {

namespace {

const char* const kBadCount = "Invalid Number of Parameters";
const char* const kBadType = "Invalid Paramater Type";
const char* const kSizeMismatch = "List Size Mismatch";

// A list gives null, so a caller that has not already ruled out a list must test the result.
const SingleDataElement* AsSingle(const DataElement* value) {
    return value->mIsList ? nullptr : static_cast<const SingleDataElement*>(value);
}

// The index is not checked here; handlers rely on HandleFontCommand having matched the value count
// first.
const DataElement* Value(const ListDataElement& params, size_t index) { return params.mElementVector[index]; }

} // namespace

// Callers add in long long and cut the sum back here, so 2147483647 + 10 stays 2147483647 instead
// of overflowing an int.
int ClampFontSum(long long value) { return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)); }

// The count includes the command name itself, so a row with 3 has its arguments at indexes 1 and
// 2. Rows with a fourth entry share CmdLayerSetInt and name the layer field it writes, so another
// plain integer setting needs just a row here.
const FontData::Command FontData::kCommands[] = {
    {"Define", 3, &FontData::CmdDefine},
    {"CreateHorzSpanRectList", 4, &FontData::CmdCreateHorzSpanRectList},
    {"SetDefaultPointSize", 2, &FontData::CmdSetDefaultPointSize},
    {"SetCharMap", 3, &FontData::CmdSetCharMap},
    {"CreateLayer", 2, &FontData::CmdCreateLayer},
    {"CreateLayerFrom", 3, &FontData::CmdCreateLayerFrom},
    {"LayerRequireTags", 3, &FontData::CmdLayerRequireTags},
    {"LayerExcludeTags", 3, &FontData::CmdLayerExcludeTags},
    {"LayerPointRange", 4, &FontData::CmdLayerPointRange},
    {"LayerSetPointSize", 3, &FontData::CmdLayerSetInt, &FontLayer::mPointSize},
    {"LayerSetHeight", 3, &FontData::CmdLayerSetInt, &FontLayer::mHeight},
    {"LayerSetImage", 3, &FontData::CmdLayerSetImage},
    {"LayerSetDrawMode", 3, &FontData::CmdLayerSetDrawMode},
    {"LayerSetColorMult", 3, &FontData::CmdLayerSetColorMult},
    {"LayerSetColorAdd", 3, &FontData::CmdLayerSetColorAdd},
    {"LayerSetAscent", 3, &FontData::CmdLayerSetInt, &FontLayer::mAscent},
    {"LayerSetAscentPadding", 3, &FontData::CmdLayerSetInt, &FontLayer::mAscentPadding},
    {"LayerSetLineSpacingOffset", 3, &FontData::CmdLayerSetInt, &FontLayer::mLineSpacingOffset},
    {"LayerSetOffset", 3, &FontData::CmdLayerSetOffset},
    {"LayerSetCharWidths", 4, &FontData::CmdLayerSetCharWidths},
    {"LayerSetSpacing", 3, &FontData::CmdLayerSetInt, &FontLayer::mSpacing},
    {"LayerSetImageMap", 4, &FontData::CmdLayerSetImageMap},
    {"LayerSetCharOffsets", 4, &FontData::CmdLayerSetCharOffsets},
    {"LayerSetKerningPairs", 4, &FontData::CmdLayerSetKerningPairs},
    {"LayerSetBaseOrder", 3, &FontData::CmdLayerSetInt, &FontLayer::mBaseOrder},
    {"LayerSetCharOrders", 4, &FontData::CmdLayerSetCharOrders},
};

// Each character starts out mapped to itself; SetCharMap and LoadWidthsFont then change single
// entries.
FontData::FontData() {
    for (int i = 0; i < 256; ++i) mCharMap[i] = static_cast<uint8_t>(i);
}

// The define map owns its values and mFontLayerList owns the layers. mFontLayerMap points at the
// same layers, so deleting through it as well would free them twice.
FontData::~FontData() {
    for (auto& entry : mDefineMap) delete entry.second;
    mDefineMap.clear();
    for (FontLayer* layer : mFontLayerList) delete layer;
}

// The last release destroys the object, so it must live on the heap and the caller must not touch
// it afterwards.
void FontData::Release() {
    if (--mRefCount <= 0) delete this;
}

// False means only that a font is already loaded; whether the descriptor was read successfully is
// kept in mInitialized. The header and source path are set before reading because Error and
// CmdLayerSetImage use them while commands run.
bool FontData::Load(FontHost* app, const std::string& path) {
    if (mInitialized) return false;
    mApp = app;
    mError.clear();
    mErrorLineNum = 0;
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourceFile = path;
    mInitialized = ReadDescriptorFile(path);
    return true;
}

// Always returns false, so a handler can report and fail in one statement. The line number is 0
// when no line is being read, and the popup appears only when there is a host.
bool FontData::Error(const std::string& text) {
    DescParser::Error(text);
    mErrorLineNum = mCurrentLine.empty() ? 0 : mCurrentLineNum;
    if (mApp != nullptr) {
        std::string box = mFontErrorHeader + text;
        if (!mCurrentLine.empty()) box += StrFormat(" on Line %d:\r\n\r\n", mCurrentLineNum) + mCurrentLine;
        mApp->PopupError(box);
    }
    return false;
}

// Names match without regard to case, and the value count must match exactly: LayerPointRange
// needs four values, its own name included. The command name must be a single value, which is why
// AsSingle can be dereferenced without a test below.
bool FontData::HandleFontCommand(const ListDataElement& params) {
    if (params.mElementVector.empty() || params.mElementVector[0]->mIsList) return Error("Unknown Command");

    const std::string& name = AsSingle(Value(params, 0))->mString;
    for (const Command& command : kCommands) {
        if (StringCompareNoCase(name, command.mName) != 0) continue;
        if (static_cast<int>(params.mElementVector.size()) != command.mValueCount) return Error(kBadCount);
        return (this->*command.mHandler)(params, command.mField);
    }
    return Error("Unknown Command");
}

// NewLayer stores names in upper case and the lookup does the same, so case does not matter. A
// list in place of a name is treated like an unknown layer, and *layer is left untouched on
// failure.
bool FontData::GetLayer(const DataElement* value, FontLayer** layer) {
    const SingleDataElement* single = AsSingle(value);
    auto it = single ? mFontLayerMap.find(StringToUpper(single->mString)) : mFontLayerMap.end();
    if (it == mFontLayerMap.end()) return Error("Undefined Layer");
    *layer = it->second;
    return true;
}

// Accepts either four fractions in the order red, green, blue, alpha or one packed integer. A
// fraction is scaled by 255 and truncated, so 0.5 becomes 127; the packed value 255 becomes opaque
// blue, since its top byte is zero. Failure is not reported here but left to the caller.
bool FontData::DataToColor(const DataElement* value, Color* color) {
    if (value->mIsList) {
        std::vector<double> channels;
        if (!DataToDoubleVector(value, &channels) || channels.size() != 4) return false;
        // Out-of-range fractions are cut to a channel's range; a huge one would not even convert to an int.
        auto channel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255); };
        *color = Color(channel(channels[0]), channel(channels[1]), channel(channels[2]), channel(channels[3]));
        return true;
    }
    int packed = 0;
    if (!StringToInt(AsSingle(value)->mString, packed)) return false;
    *color = Color::FromPacked(packed);
    return true;
}

bool FontData::GetInt(const DataElement* value, int* out) {
    const SingleDataElement* single = AsSingle(value);
    return single != nullptr && StringToInt(single->mString, *out);
}

// Gives one number per text, with -1 for a text that is not exactly one byte long, so positions
// still line up with the parallel value list. Going through unsigned char keeps byte 0xE9 at 233
// rather than a negative index.
bool FontData::GetChars(const DataElement* value, std::vector<int>* chars) {
    std::vector<std::string> texts;
    if (!DataToStringVector(value, &texts)) return false;
    chars->clear();
    for (const std::string& text : texts)
        chars->push_back(text.size() == 1 ? static_cast<unsigned char>(text[0]) : -1);
    return true;
}

// The old value is removed before the new one is worked out, so a list that fails to expand leaves
// the name undefined.
bool FontData::CmdDefine(const ListDataElement& p, int FontLayer::*) {
    const SingleDataElement* nameValue = AsSingle(Value(p, 1));
    if (nameValue == nullptr || IsImmediate(nameValue->mString)) return Error(kBadType);
    const std::string name = StringToUpper(nameValue->mString);
    if (auto it = mDefineMap.find(name); it != mDefineMap.end()) {
        delete it->second;
        mDefineMap.erase(it);
    }
    const DataElement* value = Value(p, 2);
    // Each branch ends with a separate heap element that the map will own. Defining B from A
    // copies A's value as it is now, so a later change to A does not reach B.
    DataElement* stored = nullptr;
    if (value->mIsList) {
        auto* list = new ListDataElement;
        if (!ExpandList(*static_cast<const ListDataElement*>(value), list)) {
            delete list;
            return false;
        }
        stored = list;
    } else if (const DataElement* define = FindDefine(AsSingle(value)->mString)) {
        stored = define->Duplicate();
    } else {
        stored = value->Duplicate();
    }
    mDefineMap[name] = stored;
    return true;
}

// Cuts a strip into side-by-side rectangles: start 10, 20 with height 30 and widths 5 and 7 gives
// 10, 20, 5, 30 and 15, 20, 7, 30. The strip's own width, rect[2], must be present but is not
// used. The numbers are stored as text so later commands read them like written values.
bool FontData::CmdCreateHorzSpanRectList(const ListDataElement& p, int FontLayer::*) {
    const SingleDataElement* nameValue = AsSingle(Value(p, 1));
    std::vector<int> rect, widths;
    if (nameValue == nullptr || !DataToIntVector(Value(p, 2), &rect) || rect.size() != 4 ||
        !DataToIntVector(Value(p, 3), &widths))
        return Error(kBadType);
    auto* list = new ListDataElement;
    long long x = rect[0];
    for (int width : widths) {
        auto* one = new ListDataElement;
        for (long long v : {x, static_cast<long long>(rect[1]), static_cast<long long>(width),
                            static_cast<long long>(rect[3])})
            one->mElementVector.push_back(new SingleDataElement(std::to_string(ClampFontSum(v))));
        list->mElementVector.push_back(one);
        x += width;
    }
    const std::string name = StringToUpper(nameValue->mString);
    // A new name gets a null entry from the lookup, and deleting null does nothing; an existing
    // name loses its old value only now that the new list is complete.
    delete mDefineMap[name];
    mDefineMap[name] = list;
    return true;
}

bool FontData::CmdSetDefaultPointSize(const ListDataElement& p, int FontLayer::*) {
    // Error returns false, so this gives true on success and reports only on failure.
    return GetInt(Value(p, 1), &mDefaultPointSize) || Error(kBadType);
}

bool FontData::CmdSetCharMap(const ListDataElement& p, int FontLayer::*) {
    std::vector<int> from, to;
    if (!GetChars(Value(p, 1), &from) || !GetChars(Value(p, 2), &to)) return Error(kBadType);
    if (from.size() != to.size()) return Error(kSizeMismatch);
    // A bad pair is skipped while the others still take effect; the error is reported once, after
    // the loop.
    bool ok = true;
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i] < 0 || to[i] < 0) ok = false;
        else mCharMap[from[i]] = static_cast<uint8_t>(to[i]);
    }
    return ok || Error(kBadType);
}

// The name is checked before anything is allocated, so a duplicate changes nothing. The list owns
// the layer and keeps creation order, while the map serves lookups by name.
bool FontData::NewLayer(const DataElement* nameValue, const FontLayer& model) {
    const SingleDataElement* single = AsSingle(nameValue);
    if (single == nullptr) return Error(kBadType);
    const std::string name = StringToUpper(single->mString);
    if (mFontLayerMap.count(name) != 0) return Error("Layer Already Exists");
    auto* layer = new FontLayer(model);
    layer->mFontData = this;
    mFontLayerList.push_back(layer);
    mFontLayerMap[name] = layer;
    return true;
}

bool FontData::CmdCreateLayer(const ListDataElement& p, int FontLayer::*) {
    return NewLayer(Value(p, 1), FontLayer(this));
}

// The new name is value 1 and the source is value 2. The source is looked up first, so an unknown
// one creates no layer.
bool FontData::CmdCreateLayerFrom(const ListDataElement& p, int FontLayer::*) {
    FontLayer* source = nullptr;
    if (!GetLayer(Value(p, 2), &source)) return Error(kBadType);
    return NewLayer(Value(p, 1), *source);
}

// Tags are appended, so repeated commands for one layer add up instead of replacing earlier tags.
bool FontData::AddTags(const ListDataElement& p, bool required) {
    FontLayer* layer = nullptr;
    std::vector<std::string> tags;
    if (!GetLayer(Value(p, 1), &layer) || !DataToStringVector(Value(p, 2), &tags)) return Error(kBadType);
    auto& into = required ? layer->mRequiredTags : layer->mExcludedTags;
    for (const std::string& tag : tags) into.push_back(StringToUpper(tag));
    return true;
}

// Both bounds are parsed into locals first, so a bad second number does not leave the layer with
// half a new range.
bool FontData::CmdLayerPointRange(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    int low = 0, high = 0;
    if (!GetLayer(Value(p, 1), &layer) || !GetInt(Value(p, 2), &low) || !GetInt(Value(p, 3), &high))
        return Error(kBadType);
    layer->mMinPointSize = low;
    layer->mMaxPointSize = high;
    return true;
}

// Serves every kCommands row that names a field: LayerSetAscent with 12 arrives with
// &FontLayer::mAscent and writes 12 there.
bool FontData::CmdLayerSetInt(const ListDataElement& p, int FontLayer::*field) {
    FontLayer* layer = nullptr;
    int value = 0;
    if (!GetLayer(Value(p, 1), &layer) || !GetInt(Value(p, 2), &value)) return Error(kBadType);
    layer->*field = value;
    return true;
}

// With a host the image comes from its shared images, and only a newly loaded one is converted to
// a palette here. Without a host the file is loaded directly and this object keeps the image.
bool FontData::LoadLayerImage(FontLayer* layer, const std::string& path) {
    if (mApp != nullptr) {
        SharedImageHandle handle;
        bool isNew = false;
        if (!mApp->GetSharedImage(path, &handle, &isNew) || handle.AsMemoryImage() == nullptr) return false;
        if (isNew) handle.AsMemoryImage()->ConvertToPalette();
        // Plain assignment would take only a shared record, and a host may hand out unshared images.
        if (handle.mSharedImage != nullptr) layer->mImage.Assign(handle);
        else layer->mImage.AssignUnshared(handle.mUnsharedImage);
        return true;
    }
    ImageLib::ImagePtr file = ImageLib::LoadImageFile(path);
    if (!file) return false;
    auto image = std::make_unique<MemoryImage>();
    if (!image->SetPixels(file->GetBits(), file->mWidth, file->mHeight, true)) return false;
    image->ConvertToPalette();
    layer->mImage.Release();
    // The handle does not own the image; mOwnedImages does. Moving the unique_ptr leaves the
    // MemoryImage at the same address, so the pointer just given to the layer stays valid.
    layer->mImage.AssignUnshared(image.get());
    mOwnedImages.push_back(std::move(image));
    return true;
}

bool FontData::CmdLayerSetImage(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    std::string file;
    if (!GetLayer(Value(p, 1), &layer) || !DataToString(Value(p, 2), &file)) return Error(kBadType);
    // Image names are resolved against the descriptor's folder, so mSourceFile must be set before
    // this command runs.
    const std::string path = ResolveRelativePath(file, GetPathFolder(mSourceFile));
    return LoadLayerImage(layer, path) || Error("Failed to Load Image");
}

bool FontData::CmdLayerSetDrawMode(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    int mode = 0;
    // Only 0 and 1 pass, the values of DRAWMODE_NORMAL and DRAWMODE_ADDITIVE.
    if (!GetLayer(Value(p, 1), &layer) || !GetInt(Value(p, 2), &mode) || (mode != 0 && mode != 1))
        return Error(kBadType);
    layer->mDrawMode = mode;
    return true;
}

// Parses into a local colour, so a bad value leaves the layer's present colour alone.
bool FontData::SetColor(const ListDataElement& p, Color FontLayer::*field) {
    FontLayer* layer = nullptr;
    Color color;
    if (!GetLayer(Value(p, 1), &layer) || !DataToColor(Value(p, 2), &color)) return Error(kBadType);
    layer->*field = color;
    return true;
}

bool FontData::CmdLayerSetOffset(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    std::vector<int> offset;
    if (!GetLayer(Value(p, 1), &layer) || !DataToIntVector(Value(p, 2), &offset) || offset.size() != 2)
        return Error(kBadType);
    layer->mOffset = Point{offset[0], offset[1]};
    return true;
}

// Pairs two lists by position: characters A and B with values 5 and 7 write 5 to entry 65 and 7 to
// entry 66. Lists of different length change nothing, but a single bad character is merely skipped
// and reported at the end.
bool FontData::SetCharInts(const ListDataElement& p, int GlyphRecord::*field) {
    FontLayer* layer = nullptr;
    std::vector<int> chars, values;
    if (!GetLayer(Value(p, 1), &layer) || !GetChars(Value(p, 2), &chars) || !DataToIntVector(Value(p, 3), &values))
        return Error(kBadType);
    if (chars.size() != values.size()) return Error(kSizeMismatch);
    bool ok = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] < 0) ok = false;
        else layer->mCharData[chars[i]].*field = values[i];
    }
    return ok || Error(kBadType);
}

// The image must be set first, since rectangles are checked against its size. A malformed entry is
// skipped, but a rectangle outside the image ends the command at once.
bool FontData::CmdLayerSetImageMap(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    std::vector<int> chars;
    ListDataElement rects;
    if (!GetLayer(Value(p, 1), &layer)) return Error(kBadType);
    const Image* image = layer->mImage.GetImage();
    if (image == nullptr) return Error("Layer image not set");
    if (!GetChars(Value(p, 2), &chars) || !DataToList(Value(p, 3), &rects)) return Error(kBadType);
    if (chars.size() != rects.mElementVector.size()) return Error(kSizeMismatch);
    bool ok = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> r;
        if (chars[i] < 0 || !DataToIntVector(rects.mElementVector[i], &r) || r.size() != 4) {
            ok = false;
            continue;
        }
        // Negative sizes are refused too: they would pass the edge test and read before the rectangle.
        const long long right = static_cast<long long>(r[0]) + r[2], bottom = static_cast<long long>(r[1]) + r[3];
        // The right and bottom edges are exclusive: on an image 64 wide, x 60 with width 4 gives
        // 64 and passes, while width 5 gives 65 and is refused.
        if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || right > image->GetWidth() || bottom > image->GetHeight())
            return Error("Image rectangle out of bounds");
        layer->mCharData[chars[i]].mImageRect = Rect(r[0], r[1], r[2], r[3]);
    }
    bool any = false;
    int tallest = 0;
    // Goes over all glyphs of the layer, not just those set by this command, and skips all-zero
    // rectangles. A glyph 12 high with a vertical offset of 3 counts as 15. Offsets count only if
    // set earlier, because CmdLayerSetCharOffsets does not redo this height.
    for (const GlyphRecord& glyph : layer->mCharData) {
        const Rect& rect = glyph.mImageRect;
        if (rect.mX == 0 && rect.mY == 0 && rect.mWidth == 0 && rect.mHeight == 0) continue;
        const int height = ClampFontSum(static_cast<long long>(rect.mHeight) + glyph.mOffset.mY);
        // The first glyph sets the value even when its height plus offset is negative; comparing
        // with the initial 0 would lose it.
        tallest = any ? std::max(tallest, height) : height;
        any = true;
    }
    layer->mDefaultHeight = tallest;
    return ok || Error(kBadType);
}

bool FontData::CmdLayerSetCharOffsets(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    std::vector<int> chars;
    ListDataElement offsets;
    if (!GetLayer(Value(p, 1), &layer) || !GetChars(Value(p, 2), &chars) || !DataToList(Value(p, 3), &offsets))
        return Error(kBadType);
    if (chars.size() != offsets.mElementVector.size()) return Error(kSizeMismatch);
    bool ok = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> o;
        if (chars[i] < 0 || !DataToIntVector(offsets.mElementVector[i], &o) || o.size() != 2) {
            ok = false;
            continue;
        }
        // Replaces the whole offset, both x and y, of that one glyph.
        layer->mCharData[chars[i]].mOffset = Point{o[0], o[1]};
    }
    return ok || Error(kBadType);
}

bool FontData::CmdLayerSetKerningPairs(const ListDataElement& p, int FontLayer::*) {
    FontLayer* layer = nullptr;
    std::vector<std::string> pairs;
    std::vector<int> values;
    if (!GetLayer(Value(p, 1), &layer) || !DataToStringVector(Value(p, 2), &pairs) ||
        !DataToIntVector(Value(p, 3), &values))
        return Error(kBadType);
    if (pairs.size() != values.size()) return Error(kSizeMismatch);
    bool ok = true;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].size() != 2) {
            ok = false;
            continue;
        }
        const auto first = static_cast<unsigned char>(pairs[i][0]), second = static_cast<unsigned char>(pairs[i][1]);
        // The pair AV with -2 is stored with A, at index V. Entries are signed bytes, so the
        // usable range is -128 to 127.
        layer->mCharData[first].mKerningOffsets[second] = static_cast<int8_t>(values[i]);
    }
    return ok || Error(kBadType);
}

// Builds a one-layer font without a descriptor. The image is not put in mOwnedImages, so the
// caller keeps ownership and must keep it alive while the layer uses it.
bool FontData::LoadWidthsFont(MemoryImage* image, const std::string& widthsPath) {
    if (mInitialized || image == nullptr) return false;
    auto* layer = new FontLayer(this);
    mFontLayerList.push_back(layer);
    mFontLayerMap[""] = layer;
    layer->mImage.AssignUnshared(image);
    layer->mAscent = layer->mDefaultHeight = image->GetHeight();

    FILE* file = FileSystem::OpenFile(widthsPath, "r");
    if (file == nullptr) return false;
    mSourceFile = widthsPath;
    int spaceWidth = 0, ascent = 0;
    // The space gets its width from this header because the %1s below skips white space and could
    // never read it as a letter. If the two numbers cannot be read, the ascent stays at the image
    // height.
    if (std::fscanf(file, "%d%d", &spaceWidth, &ascent) == 2) {
        layer->mCharData[' '].mWidth = spaceWidth;
        layer->mAscent = ascent;
    }
    bool listed[256] = {};
    long long x = 0;
    char letter[2];
    int width = 0;
    // Glyphs lie side by side from the left edge: A 5 then B 7 puts A at x 0 and B at x 5, with
    // the next at 12. Reading stops at the end of the file or the first pair that does not parse.
    while (std::fscanf(file, "%1s%d", letter, &width) == 2) {
        const auto c = static_cast<unsigned char>(letter[0]);
        // Widths are the file's word: a rectangle they push off the image is cut when the font is drawn.
        layer->mCharData[c].mImageRect = Rect(ClampFontSum(x), 0, width, image->GetHeight());
        layer->mCharData[c].mWidth = width;
        listed[c] = true;
        x += width;
    }
    std::fclose(file);
    // A letter listed in only one case serves for both: with just a listed, A maps to a. When both
    // or neither are listed, the map is left as it was.
    for (int upper = 'A'; upper <= 'Z'; ++upper) {
        const int lower = upper - 'A' + 'a';
        if (!listed[upper] && listed[lower]) mCharMap[upper] = static_cast<uint8_t>(lower);
        else if (!listed[lower] && listed[upper]) mCharMap[lower] = static_cast<uint8_t>(upper);
    }
    // From here on both Load and LoadWidthsFont refuse to run again on this object.
    mInitialized = true;
    return true;
}

} // namespace Vell
