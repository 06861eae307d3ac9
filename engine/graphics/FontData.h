#pragma once
// Layered bitmap fonts read from descriptor files: commands that create named layers (a fill, an outline, a
// shadow, ...) and give each an image, the rectangle of every character in it, widths, offsets, kerning pairs,
// colours, a draw mode, metrics, tags and a point-size range. An older form builds one layer from an image strip
// and a text file of character widths. The data is shared by reference count between an ImageFont and its copies.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/DescParser.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/SharedImage.h"

namespace Vell {

class FontData;
class MemoryImage;

// Sums that font files and scripts control are kept in 64 bits and cut back into an int without wrapping.
int ClampFontSum(long long value);

// What font data needs of the application: error boxes and shared layer images. Without a host, errors are kept
// in mError only and layer images are read from their files and owned by the data.
class FontHost {
public:
    virtual ~FontHost() = default;
    virtual void PopupError(const std::string& text) = 0;
    // Fills the handle with the image at the path; isNew tells whether this call loaded it. False when none.
    virtual bool GetSharedImage(const std::string& path, SharedImageHandle* handle, bool* isNew) = 0;
};

struct GlyphRecord {
    Rect mImageRect; // in the layer image; all 0 = no glyph
    Point mOffset;   // where the glyph is drawn relative to the pen
    int8_t mKerningOffsets[256] = {}; // extra advance when the next character has that code
    int mWidth = 0;  // advance
    int mOrder = 0;  // drawing order within the layer
};

class FontLayer {
public:
    FontData* mFontData = nullptr;
    std::vector<std::string> mRequiredTags; // upper-cased
    std::vector<std::string> mExcludedTags;
    std::vector<GlyphRecord> mCharData = std::vector<GlyphRecord>(256);
    Color mColorMult = Color(255, 255, 255, 255);
    Color mColorAdd = Color(0, 0, 0, 0);
    SharedImageHandle mImage; // copies of a layer share it
    int mDrawMode = -1;       // -1: the Graphics' own
    Point mOffset;
    int mSpacing = 0;
    int mMinPointSize = -1; // -1: no range
    int mMaxPointSize = -1;
    int mPointSize = 0;     // the size the art was made for; 0 = any
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;

    explicit FontLayer(FontData* data) : mFontData(data) {}
};

class FontData : public DescParser {
public:
    bool mInitialized = false;
    int mRefCount = 0;
    FontHost* mApp = nullptr;
    int mDefaultPointSize = 0;
    uint8_t mCharMap[256];
    std::vector<FontLayer*> mFontLayerList; // owned, in creation order
    std::map<std::string, FontLayer*> mFontLayerMap; // upper-cased name
    std::string mSourceFile;
    std::string mFontErrorHeader;
    int mErrorLineNum = 0; // line of the statement that failed, 0 outside a statement

    FontData();
    ~FontData() override;

    void AddRef() { ++mRefCount; }
    void Release();

    // False when already initialised; mInitialized tells whether the file was read.
    bool Load(FontHost* app, const std::string& path);
    // The older form: an image strip (owned by the caller) and a file of character widths.
    bool LoadWidthsFont(MemoryImage* image, const std::string& widthsPath);

    bool Error(const std::string& text) override;
    bool HandleCommand(const ListDataElement& params) override { return HandleFontCommand(params); }
    bool HandleFontCommand(const ListDataElement& params);

    bool GetLayer(const DataElement* value, FontLayer** layer);
    bool DataToColor(const DataElement* value, Color* color);

private:
    using Handler = bool (FontData::*)(const ListDataElement& params, int FontLayer::*field);
    struct Command {
        const char* mName;
        int mValueCount; // with the command itself
        Handler mHandler;
        int FontLayer::*mField = nullptr; // for the commands that set one number of a layer
    };
    static const Command kCommands[];

    bool LoadLayerImage(FontLayer* layer, const std::string& path);
    bool GetInt(const DataElement* value, int* out);
    bool NewLayer(const DataElement* nameValue, const FontLayer& model);
    // Characters of a per-character list: each a one-byte string, or -1 for an element of another kind.
    bool GetChars(const DataElement* value, std::vector<int>* chars);
    bool AddTags(const ListDataElement& p, bool required);

    bool CmdDefine(const ListDataElement& p, int FontLayer::*);
    bool CmdCreateHorzSpanRectList(const ListDataElement& p, int FontLayer::*);
    bool CmdSetDefaultPointSize(const ListDataElement& p, int FontLayer::*);
    bool CmdSetCharMap(const ListDataElement& p, int FontLayer::*);
    bool CmdCreateLayer(const ListDataElement& p, int FontLayer::*);
    bool CmdCreateLayerFrom(const ListDataElement& p, int FontLayer::*);
    bool CmdLayerRequireTags(const ListDataElement& p, int FontLayer::*) { return AddTags(p, true); }
    bool CmdLayerExcludeTags(const ListDataElement& p, int FontLayer::*) { return AddTags(p, false); }
    bool CmdLayerPointRange(const ListDataElement& p, int FontLayer::*);
    bool CmdLayerSetInt(const ListDataElement& p, int FontLayer::*field);
    bool CmdLayerSetImage(const ListDataElement& p, int FontLayer::*);
    bool CmdLayerSetDrawMode(const ListDataElement& p, int FontLayer::*);
    bool SetColor(const ListDataElement& p, Color FontLayer::*field);
    bool CmdLayerSetColorMult(const ListDataElement& p, int FontLayer::*) { return SetColor(p, &FontLayer::mColorMult); }
    bool CmdLayerSetColorAdd(const ListDataElement& p, int FontLayer::*) { return SetColor(p, &FontLayer::mColorAdd); }
    bool CmdLayerSetOffset(const ListDataElement& p, int FontLayer::*);
    bool SetCharInts(const ListDataElement& p, int GlyphRecord::*field);
    bool CmdLayerSetCharWidths(const ListDataElement& p, int FontLayer::*) { return SetCharInts(p, &GlyphRecord::mWidth); }
    bool CmdLayerSetCharOrders(const ListDataElement& p, int FontLayer::*) { return SetCharInts(p, &GlyphRecord::mOrder); }
    bool CmdLayerSetImageMap(const ListDataElement& p, int FontLayer::*);
    bool CmdLayerSetCharOffsets(const ListDataElement& p, int FontLayer::*);
    bool CmdLayerSetKerningPairs(const ListDataElement& p, int FontLayer::*);

    std::vector<std::unique_ptr<MemoryImage>> mOwnedImages; // layer images loaded without a host
};

} // namespace Vell
