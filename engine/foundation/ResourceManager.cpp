// Reading the resource manifest into records. Loading and lookup live in ResourceManagerLoad.cpp.
#include "engine/foundation/ResourceManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/foundation/Common.h"
#include "engine/foundation/XMLParser.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

namespace {

// The decimal number at the start of the text, as atoi reads it, but clamped where atoi would overflow.
int LeadingInt(const char* text) {
    // strtoll reads into a wider type, so a value too large for int is still visible here:
    // "3000000000" comes back as INT_MAX, and a text without a leading number as 0.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int LeadingInt(const std::string& text) { return LeadingInt(text.c_str()); }

// A hexadecimal colour keeps its low 24 bits, the way an "%x" read into an int keeps whatever it was given.
int LeadingHex(const std::string& text) {
    // The mask keeps 32 bits, so an eight-digit value keeps its top byte: "80FF0000" comes back as
    // a negative int with those same bits.
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
    return static_cast<int>(static_cast<unsigned>(value & 0xFFFFFFFFu));
}

// A decimal number at the start and after every comma; an empty text gives an empty list.
std::vector<int> CommaList(const std::string& text) {
    std::vector<int> list;
    size_t start = 0;
    // The test is "<=" so that the place after a last comma still counts: "5,10" gives 5 and 10,
    // "5," gives 5 and 0, and an empty text passes once and gives a single 0.
    while (start <= text.size()) {
        // Read in place: copying the rest of the text for every number made long lists quadratic.
        list.push_back(LeadingInt(text.c_str() + start));
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

struct AnimName {
    const char* mName;
    int mKind;
};
constexpr AnimName kAnimNames[] = {
    {"none", ImageAnimation::ANIM_NONE},
    {"once", ImageAnimation::ANIM_ONCE},
    {"pingpong", ImageAnimation::ANIM_PINGPONG},
    {"loop", ImageAnimation::ANIM_LOOP},
};

// Only presence counts, so a flag written as nopal="0" is still set.
bool Has(const XMLElement* e, const char* name) { return e->mAttributes.count(name) != 0; }

// A missing attribute and an empty one look the same here; callers that must tell them apart ask
// Has first.
std::string Attr(const XMLElement* e, const char* name) {
    auto it = e->mAttributes.find(name);
    return it != e->mAttributes.end() ? it->second : std::string();
}

} // namespace

ResourceManager::FontRes::FontRes() { mResType = ResType_Font; }
// The record owns its font, so deleting the record frees the font with it.
ResourceManager::FontRes::~FontRes() { delete mFont; }

ResourceManager::ResourceManager(ResourceHost* app) : mApp(app) {}

ResourceManager::~ResourceManager() {
    // The three maps own the records. The group lists hold the same pointers and must not free
    // them again.
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
        for (auto& [id, res] : *map) {
            res->DeleteResource(this);
            delete res;
        }
        map->clear();
    }
}

bool ResourceManager::Fail(const std::string& text) {
    // The first failure wins: later ones leave mError alone, so the message names the cause and
    // not its consequences. The result is false on each path, which lets callers write "return
    // Fail(...)".
    if (mHasFailed) return false;
    mHasFailed = true;
    if (mParser == nullptr) {
        mError = text;
        return false;
    }
    mError = text;
    int line = mParser->GetCurrentLineNum();
    if (line > 0) mError += StrFormat(" on Line %d", line);
    std::string file = mParser->GetFileName();
    if (!file.empty()) mError += " in File '" + file + "'";
    return false;
}

void ResourceManager::ClearError() {
    // A failure is sticky: until it is cleared here, DoParseResources refuses to read and each
    // further parse returns false.
    mError.clear();
    mHasFailed = false;
}

bool ResourceManager::ParseResourcesFile(const std::string& fileName) {
    mParser = std::make_unique<XMLParser>();
    // There is no early return: ParseOpenedManifest still runs to release the parser, and returns
    // false because mHasFailed is now set.
    if (!mParser->OpenFile(fileName)) Fail("Resource file not found: " + fileName);
    return ParseOpenedManifest();
}

bool ResourceManager::ParseResourcesBuffer(const std::string& fileName, std::vector<unsigned char> bytes) {
    mParser = std::make_unique<XMLParser>();
    mParser->OpenBuffer(fileName, std::move(bytes));
    return ParseOpenedManifest();
}

bool ResourceManager::ParseOpenedManifest() {
    XMLElement e;
    bool found = false;
    while (!mParser->HasFailed()) {
        if (!mParser->ReadNextNode(&e)) break;
        if (e.mType == XMLElement::TYPE_START) {
            // Only the first start tag is looked at; whatever nodes come before it are skipped.
            found = e.mValue == "ResourceManifest";
            break;
        }
    }
    if (!mParser->HasFailed() && !found) Fail("Expecting ResourceManifest tag");
    if (found || mParser->HasFailed()) DoParseResources();

    // A parser error becomes the manager's error unless one is already recorded. This has to come
    // before the reset, because Fail asks the parser for the line and file.
    if (mParser->HasFailed()) Fail(mParser->GetErrorText());
    mParser.reset();
    return !mHasFailed;
}

bool ResourceManager::DoParseResources() {
    // A manifest without its root reads nothing: no group may come from a file that is not a manifest.
    if (mParser->HasFailed() || mHasFailed) return false;
    XMLElement e;
    while (mParser->ReadNextNode(&e)) {
        if (e.mType == XMLElement::TYPE_START) {
            if (e.mValue != "Resources") return Fail("Invalid Section '" + e.mValue + "'");
            mCurGroup = Attr(&e, "id");
            // A second section with the same id finds the existing list, so its records are
            // appended to that group.
            mCurGroupList = &mGroupMap[mCurGroup];
            if (mCurGroup.empty()) return Fail("No id specified.");
            if (!ParseResources()) return false;
        } else if (e.mType == XMLElement::TYPE_TEXT) {
            return Fail("Element Not Expected '" + e.mValue + "'");
        }
    }
    return !mParser->HasFailed();
}

bool ResourceManager::ParseResources() {
    XMLElement e;
    while (mParser->ReadNextNode(&e)) {
        if (e.mType == XMLElement::TYPE_START) {
            bool ok;
            if (e.mValue == "Image") ok = ParseImageResource(&e);
            else if (e.mValue == "Sound") ok = ParseSoundResource(&e);
            else if (e.mValue == "Font") ok = ParseFontResource(&e);
            else if (e.mValue == "SetDefaults") ok = ParseSetDefaults(&e);
            else return Fail("Invalid Section '" + e.mValue + "'");
            if (!ok) return false;
            // A resource element must be empty: its end tag has to be the very next node. The
            // element is overwritten by this read, so the handlers above must have copied what
            // they need.
            if (!mParser->ReadNextNode(&e) || e.mType != XMLElement::TYPE_END) {
                // The parser's own error is left for ParseOpenedManifest to report; calling Fail
                // here would record the vaguer message first and hide it.
                if (mParser->HasFailed()) return false;
                return Fail("Unexpected element found.");
            }
        } else if (e.mType == XMLElement::TYPE_TEXT) {
            return Fail("Element Not Expected '" + e.mValue + "'");
        } else if (e.mType == XMLElement::TYPE_END) {
            return true;
        }
    }
    return false;
}

// Ownership follows the result: on true the map holds the record, on false nothing has kept it and
// the caller must delete it.
bool ResourceManager::ParseCommonResource(XMLElement* element, BaseRes* res, ResMap* map) {
    std::string path = Attr(element, "path");
    if (path.empty()) return Fail("No path specified.");
    res->mXMLAttributes = element->mAttributes;
    res->mFromProgram = false;
    // A path starting with '!' is not a file under the default folder, so it is stored without the
    // prefix.
    if (path[0] == '!') {
        res->mPath = path;
        res->mFromProgram = path == "!program";
    } else {
        res->mPath = mDefaultPath + path;
    }
    // The prefix applies to both forms: with prefix "IMG_", id "LOGO" becomes "IMG_LOGO". Without
    // an id, the name is taken from the path.
    std::string id = Has(element, "id") ? mDefaultIdPrefix + Attr(element, "id")
                                        : mDefaultIdPrefix + GetPathFileName(res->mPath, true);
    res->mResGroup = mCurGroup;
    res->mId = id;
    // emplace leaves an existing entry untouched, so the first definition stays. Ids need to be
    // unique only within one kind, as each kind has its own map.
    if (!map->emplace(id, res).second) return Fail("Resource already defined.");
    if (mCurGroupList != nullptr) mCurGroupList->push_back(res);
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement* element) {
    auto* res = new SoundRes();
    if (!ParseCommonResource(element, res, &mSoundMap)) {
        delete res;
        return false;
    }
    // An absent attribute leaves the default that the record was built with.
    if (Has(element, "volume")) res->mVolume = std::strtod(Attr(element, "volume").c_str(), nullptr);
    if (Has(element, "pan")) res->mPanning = LeadingInt(Attr(element, "pan"));
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement* element) {
    auto* res = new ImageRes();
    if (!ParseCommonResource(element, res, &mImageMap)) {
        delete res;
        return false;
    }
    // From here on the map owns the record, so the failures below return without deleting it.
    const XMLElement* e = element;
    res->mPalettize = !Has(e, "nopal");
    res->mA4R4G4B4 = Has(e, "a4r4g4b4");
    res->mA8R8G8B8 = Has(e, "a8r8g8b8");
    res->mMinSubdivide = Has(e, "minsubdivide");
    res->mDDSurface = Has(e, "ddsurface");
    // "nobits" beats the other two. Otherwise the choice depends on the acceleration state at
    // parse time, and a null host counts as unaccelerated.
    if (Has(e, "nobits")) res->mDropPixels = true;
    else if (mApp != nullptr && mApp->Is3DAccelerated()) res->mDropPixels = Has(e, "nobits3d");
    else res->mDropPixels = Has(e, "nobits2d");
    res->mFindAlpha = !Has(e, "noalpha");
    // The default folder is always put in front here, even for a name starting with '!', unlike
    // the main path.
    res->mAlphaImage = Has(e, "alphaimage") ? mDefaultPath + Attr(e, "alphaimage") : std::string();
    res->mVariant = Attr(e, "variant");
    res->mAlphaGrid = Has(e, "alphagrid") ? mDefaultPath + Attr(e, "alphagrid") : std::string();
    if (Has(e, "alphacolor")) res->mAlphaColor = LeadingHex(Attr(e, "alphacolor"));
    if (Has(e, "rows")) res->mRows = LeadingInt(Attr(e, "rows"));
    if (Has(e, "cols")) res->mCols = LeadingInt(Attr(e, "cols"));
    // The loader divides the image by the grid; a grid without cels is the manifest's error, not the loader's.
    if (res->mRows < 1 || res->mCols < 1) return Fail("Invalid rows or cols.");

    int kind = ImageAnimation::ANIM_NONE;
    if (Has(e, "anim")) {
        std::string anim = Attr(e, "anim");
        // -1 means no name matched, which the test after the loop turns into an error.
        kind = -1;
        for (const AnimName& name : kAnimNames)
            if (StringCompareNoCase(anim, name.mName) == 0) kind = name.mKind;
        if (kind < 0) return Fail("Invalid animation type.");
    }
    res->mAnimation.mAnimType = kind;
    // The timing attributes are read only for an animated image; with "none" they are ignored.
    if (kind != ImageAnimation::ANIM_NONE) {
        int beginDelay = 0;
        int endDelay = 0;
        if (Has(e, "framedelay")) res->mAnimation.mFrameDelay = LeadingInt(Attr(e, "framedelay"));
        if (Has(e, "begindelay")) beginDelay = LeadingInt(Attr(e, "begindelay"));
        if (Has(e, "enddelay")) endDelay = LeadingInt(Attr(e, "enddelay"));
        if (Has(e, "perframedelay")) res->mAnimation.mPerFrameDelay = CommaList(Attr(e, "perframedelay"));
        if (Has(e, "framemap")) res->mAnimation.mFrameMap = CommaList(Attr(e, "framemap"));
        // Compute comes last, once the delays and the frame map are filled in. The frame count is
        // the longer side of the grid: 1 row by 8 columns passes 8.
        res->mAnimation.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement* element) {
    auto* res = new FontRes();
    if (!ParseCommonResource(element, res, &mFontMap)) {
        delete res;
        return false;
    }
    const XMLElement* e = element;
    res->mImagePath = Attr(e, "image");
    res->mTags = Attr(e, "tags");
    // ParseCommonResource left the '!' path unprefixed, so the marker is still at the front.
    // "!sys:Arial" becomes "Arial" below, after the id has already been settled from the full
    // path.
    res->mSysFont = res->mPath.compare(0, 5, "!sys:") == 0;
    if (res->mSysFont) {
        res->mPath = res->mPath.substr(5);
        res->mPointSize = Has(e, "size") ? LeadingInt(Attr(e, "size")) : 0;
        // A missing size reads as 0 and fails here too, so the attribute is required for a system
        // font.
        if (res->mPointSize < 1) return Fail("SysFont needs point size");
        res->mBold = Has(e, "bold");
        res->mItalic = Has(e, "italic");
        res->mShadow = Has(e, "shadow");
        res->mUnderline = Has(e, "underline");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(XMLElement* element) {
    // The slash is removed and added back so that "images" and "images/" both give "images/". The
    // defaults touch only elements read afterwards, and carry over into later groups.
    if (Has(element, "path")) mDefaultPath = RemoveTrailingSlash(Attr(element, "path")) + '/';
    if (Has(element, "idprefix")) mDefaultIdPrefix = RemoveTrailingSlash(Attr(element, "idprefix"));
    return true;
}

} // namespace Vell
