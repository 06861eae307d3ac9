// Loading groups of resources, looking them up by id and releasing them.
#include <cstring>

#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "engine/foundation/PerfTimer.h"
#include "engine/foundation/ResourceManager.h"
#include "engine/foundation/XMLParser.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"

namespace Vell {

namespace {

// Tags are separated by commas and white space; no length limit, so a long list cannot overrun anything.
std::vector<std::string> SplitTags(const std::string& text) {
    // The text is walked once and a tag is stored whenever a separator ends it, so runs of
    // separators give no empty tags: "a, b" stores "a" at the comma, skips the blank because tag
    // is empty by then, and stores "b" after the loop.
    std::vector<std::string> tags;
    std::string tag;
    for (char c : text) {
        // strchr also matches the terminator of its search string, so a zero byte inside the text
        // has to be excluded or it would count as a separator.
        if (std::strchr(", \r\n\t", c) != nullptr && c != '\0') {
            if (!tag.empty()) tags.push_back(tag);
            tag.clear();
        } else {
            tag += c;
        }
    }
    // The last tag usually has no separator after it and would be lost without this.
    if (!tag.empty()) tags.push_back(tag);
    return tags;
}

// The first byte of each pixel of an alpha file (blue, in ARGB) becomes the alpha of the matching pixel.
inline void TakeAlpha(uint32_t* pixel, uint32_t alphaPixel) {
    *pixel = (*pixel & 0x00FFFFFFu) | ((alphaPixel & 0xFFu) << 24);
}

} // namespace

void ResourceManager::ImageRes::DeleteResource(ResourceManager* manager) {
    (void)manager;
    // Gives up this record's reference only; the host owns the image itself.
    mImage.Release();
}

// Without an application or sound manager there is nothing to hand the id back to, but the record
// is still reset, so IsLoaded reports false and a second call does nothing.
void ResourceManager::SoundRes::DeleteResource(ResourceManager* manager) {
    if (mSoundId >= 0 && manager->mApp != nullptr && manager->mApp->GetSoundManager() != nullptr)
        manager->mApp->GetSoundManager()->ReleaseSound(mSoundId);
    mSoundId = -1;
}

void ResourceManager::FontRes::DeleteResource(ResourceManager* manager) {
    (void)manager;
    // The font goes before the image, because a font made by MakeWidthsFont was given a plain
    // pointer to mImage. Pointers handed out earlier by GetFont or GetFontThrow are dangling after
    // this.
    delete mFont;
    mFont = nullptr;
    mImage.reset();
}

bool ResourceManager::IsLoaded(const BaseRes* res) {
    // The casts are unchecked and rely on mResType matching the real type, which the constructors
    // of the derived records set.
    switch (res->mResType) {
    case ResType_Image: return static_cast<const ImageRes*>(res)->mImage.GetImage() != nullptr;
    case ResType_Sound: return static_cast<const SoundRes*>(res)->mSoundId != -1;
    case ResType_Font: return static_cast<const FontRes*>(res)->mFont != nullptr;
    default: return false;
    }
}

// LoadNextResource returns false both at the end of the group and on a failure, so mHasFailed
// decides which it was. After a failure the records loaded so far stay loaded but the group is not
// marked; a second call starts from the front and skips them.
bool ResourceManager::LoadResources(const std::string& group) {
    ClearError();
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    if (mHasFailed) return false;
    mLoadedGroups.insert(group);
    return true;
}

void ResourceManager::StartLoadResources(const std::string& group) {
    ClearError();
    mCurGroup = group;
    // An unknown name gets an empty list here, so loading it succeeds with nothing to do. The
    // pointer stays valid when other groups are added, since a map does not move its elements.
    mCurGroupList = &mGroupMap[group];
    mCurGroupPos = mCurGroupList->begin();
}

// Loads at most one record per call, so a caller can spread a group over several steps after
// StartLoadResources. True means one was loaded and there may be more; records that are already
// loaded or come from the program are passed over within the same call.
bool ResourceManager::LoadNextResource() {
    if (mHasFailed || mCurGroupList == nullptr) return false;
    while (mCurGroupPos != mCurGroupList->end()) {
        // The position moves on before the load, so the next call continues with the following
        // record.
        BaseRes* res = *mCurGroupPos++;
        if (res->mFromProgram || IsLoaded(res)) continue;
        switch (res->mResType) {
        case ResType_Image: return DoLoadImage(static_cast<ImageRes*>(res));
        case ResType_Sound: return LoadSound(static_cast<SoundRes*>(res));
        case ResType_Font: return DoLoadFont(static_cast<FontRes*>(res));
        default: break;
        }
    }
    return false;
}

void ResourceManager::ResourceLoadedHook(BaseRes* res) { (void)res; }

// Fetches the shared image, merges alpha into it if this call brought it in, and then applies the
// record's settings. The order matters: alpha must be in the pixels before AnalyseAlpha looks at
// them, and the pixel copy may be dropped only at the end.
bool ResourceManager::DoLoadImage(ImageRes* res) {
    PerfScope timing("ResourceManager:GetImage");
    bool isNew = false;
    SharedImageHandle handle;
    // The color is a global of the image library, so it is set just for this request and put back
    // to white afterwards, or later loads would inherit it.
    ImageLib::gAlphaImageColor = static_cast<uint32_t>(res->mAlphaColor) & 0xFFFFFFu;
    if (mApp != nullptr) handle = mApp->GetSharedImage(res->mPath, res->mVariant, &isNew);
    ImageLib::gAlphaImageColor = 0xFFFFFF;

    // A load that fails half-way must not leave its image shared as it is (say, without its alpha): the next
    // request would find it and take it as loaded.
    const auto forget = [&] {
        // Both handles must let go before the drop, because a host may keep an image that still
        // has references, as StandaloneResourceHost does.
        res->mImage.Release();
        handle.Release();
        if (isNew && mApp != nullptr) mApp->DropSharedImage(res->mPath, res->mVariant);
        return false;
    };
    MemoryImage* image = handle.AsMemoryImage();
    if (image == nullptr) {
        Fail(StrFormat("Failed to load image: %s", res->mPath.c_str()));
        return forget();
    }
    // Stored before the alpha steps because GetImage and LoadGridAlphaImage find the image through
    // the record.
    res->mImage = handle;
    // An image that was already shared had its alpha merged by the load that brought it in.
    if (isNew) {
        if (!res->mAlphaImage.empty() && !GetImage(res)) return forget();
        if (!res->mAlphaGrid.empty() && !LoadGridAlphaImage(res)) return forget();
    }
    image->AnalyseAlpha();
    image->mPurgeBits = res->mDropPixels;

    if (res->mDDSurface) {
        PerfScope surfaceTiming("ResourceManager:DDSurface");
        image->AnalyseAlpha();
        // A software image has no display surface to move to; an opaque one still gives up its pixel copy.
        if (!image->mHasAlpha) image->mPurgeBits = true;
    }
    if (res->mPalettize) {
        PerfScope paletteTiming("ResourceManager:Palletize");
        // An image that already has a color table only needs the wish for a palette noted; the
        // others are converted now.
        if (image->mColorTable != nullptr) image->mWantPal = true;
        else image->ConvertToPalette();
    }
    // The flags are added to those already on the image, so when several records share it their
    // flags accumulate, while rows and columns are those of the record loaded last.
    if (res->mA4R4G4B4) image->mD3DFlags |= 0x04;
    if (res->mA8R8G8B8) image->mD3DFlags |= 0x08;
    if (res->mMinSubdivide) image->mD3DFlags |= 0x01;
    if (res->mAnimation.mAnimType != ImageAnimation::ANIM_NONE)
        image->mAnimation = std::make_unique<ImageAnimation>(res->mAnimation);
    image->mNumRows = res->mRows;
    image->mNumCols = res->mCols;
    if (image->mPurgeBits) image->DropPixelCopy();

    ResourceLoadedHook(res);
    return true;
}

bool ResourceManager::GetImage(ImageRes* res) {
    PerfScope timing("ResourceManager::GetImage");
    ImageLib::ImagePtr alpha = ImageLib::LoadImageFile(res->mAlphaImage);
    if (alpha == nullptr) return Fail(StrFormat("Failed to load image: %s", res->mAlphaImage.c_str()));
    MemoryImage* image = res->mImage.AsMemoryImage();
    uint32_t* bits = image->GetPixels();
    // Both images are indexed with the same i below, so their sizes must be equal; a missing pixel
    // buffer is reported with the same text.
    if (alpha->mWidth != image->mWidth || alpha->mHeight != image->mHeight || bits == nullptr)
        return Fail(StrFormat("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                              res->mAlphaImage.c_str()));
    const uint32_t* alphaBits = alpha->GetBits();
    size_t count = image->GetPixelCount();
    // A pixel 0xFF102030 with an alpha file pixel whose low byte is 0x80 becomes 0x80102030; the
    // color is untouched.
    for (size_t i = 0; i < count; ++i) TakeAlpha(&bits[i], alphaBits[i]);
    image->MarkPixelsChanged();
    return true;
}

// Applies one cell's alpha to every cell of the image. The grid file must be exactly one cell in
// size: an image of 100 by 60 with 4 columns and 3 rows needs a grid of 25 by 20.
bool ResourceManager::LoadGridAlphaImage(ImageRes* res) {
    ImageLib::ImagePtr grid = ImageLib::LoadImageFile(res->mAlphaGrid);
    if (grid == nullptr) return Fail(StrFormat("Failed to load image: %s", res->mAlphaGrid.c_str()));
    MemoryImage* image = res->mImage.AsMemoryImage();
    // Checked before the divisions below, which would otherwise divide by zero.
    if (res->mRows < 1 || res->mCols < 1) return Fail("Invalid rows or cols.");
    // The division rounds down, so an image 102 wide with 4 columns has cells of 25 and its last 2
    // pixel columns keep the alpha they had.
    int celWidth = image->mWidth / res->mCols;
    int celHeight = image->mHeight / res->mRows;
    uint32_t* bits = image->GetPixels();
    if (grid->mWidth != celWidth || grid->mHeight != celHeight || bits == nullptr)
        return Fail(StrFormat("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                              res->mAlphaGrid.c_str()));
    const uint32_t* gridBits = grid->GetBits();
    for (int row = 0; row < res->mRows; ++row) {
        for (int col = 0; col < res->mCols; ++col) {
            for (int y = 0; y < celHeight; ++y) {
                // With those 25 by 20 cells in a 100 wide image, row 1, column 2, y 3 starts at
                // (20 + 3) * 100 + 50 = 2350, while the grid line starts at 3 * 25 = 75.
                uint32_t* line = bits + static_cast<size_t>(row * celHeight + y) * image->mWidth + col * celWidth;
                const uint32_t* gridLine = gridBits + static_cast<size_t>(y) * celWidth;
                for (int x = 0; x < celWidth; ++x) TakeAlpha(&line[x], gridLine[x]);
            }
        }
    }
    image->MarkPixelsChanged();
    return true;
}

bool ResourceManager::LoadSound(SoundRes* res) {
    PerfScope timing("ResourceManager:LoadSound");
    SoundManager* sounds = mApp != nullptr ? mApp->GetSoundManager() : nullptr;
    // A missing sound manager is treated like one without a free id and gives the same error.
    int id = sounds != nullptr ? sounds->GetFreeSoundId() : -1;
    if (id == -1) return Fail("Out of free sound ids");
    if (!sounds->LoadSoundInto(id, res->mPath))
        return Fail(StrFormat("Failed to load sound: %s", res->mPath.c_str()));
    // A negative volume, the default, leaves the manager's own setting; 0 is a real value and is
    // applied.
    if (res->mVolume >= 0) sounds->SetBaseVolume(id, res->mVolume);
    if (res->mPanning != 0) sounds->SetBasePan(id, res->mPanning);
    // Set only once the sound has loaded, so a failed record still counts as not loaded.
    res->mSoundId = id;
    ResourceLoadedHook(res);
    return true;
}

// Picks one of four sources in this order: a system font, an image with a widths file, a reference
// to another font, or a descriptor file. The record takes ownership of the result and deletes it
// in DeleteResource.
bool ResourceManager::DoLoadFont(FontRes* res) {
    PerfScope timing("ResourceManager:DoLoadFont");
    Font* font = nullptr;
    if (res->mSysFont) {
        // Windows 9x gets simulated bold instead of a bold font, so just one of the two is set for
        // a bold record.
        bool bold = res->mBold && !IsWindows9x();
        auto* sysFont = new SysFont(res->mPointSize, res->mPath, bold, res->mItalic, res->mUnderline);
        sysFont->mSimulateBold = res->mBold && IsWindows9x();
        sysFont->mDrawShadow = res->mShadow;
        font = sysFont;
    } else if (!res->mImagePath.empty()) {
        std::unique_ptr<MemoryImage> image = mApp != nullptr ? mApp->LoadImage(res->mImagePath) : nullptr;
        if (image == nullptr) return Fail(StrFormat("Failed to load image: %s", res->mImagePath.c_str()));
        // The record has to keep the image for as long as the font exists, as MakeWidthsFont
        // leaves it with the caller.
        res->mImage = std::move(image);
        font = mApp->MakeWidthsFont(res->mImage.get(), res->mPath);
        if (font == nullptr) {
            res->mImage.reset();
            return Fail(StrFormat("Failed to load font: %s", res->mPath.c_str()));
        }
    } else if (res->mPath.compare(0, 5, "!ref:") == 0) {
        std::string refId = res->mPath.substr(5);
        Font* target = GetFont(refId);
        if (target == nullptr) return Fail("Ref font not found: " + refId);
        // A copy, because each record deletes its own font and may apply its own tags.
        font = target->Duplicate();
    } else {
        font = mApp != nullptr ? mApp->MakeDescriptorFont(res->mPath) : nullptr;
        if (font == nullptr) return Fail(StrFormat("Failed to load font: %s", res->mPath.c_str()));
    }
    if (!res->mSysFont && !res->mTags.empty() && mApp != nullptr) mApp->ApplyFontTags(font, SplitTags(res->mTags));
    res->mFont = font;
    ResourceLoadedHook(res);
    return true;
}

Font* ResourceManager::GetFont(const std::string& id) {
    auto it = mFontMap.find(id);
    return it != mFontMap.end() ? static_cast<FontRes*>(it->second)->mFont : nullptr;
}

SharedImageHandle ResourceManager::GetImageThrow(const std::string& id) {
    auto it = mImageMap.find(id);
    // The caller gets a handle of its own. An id that is defined but not loaded is treated like an
    // unknown one.
    if (it != mImageMap.end() && IsLoaded(it->second)) return static_cast<ImageRes*>(it->second)->mImage;
    Fail(StrFormat("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

int ResourceManager::GetSoundThrow(const std::string& id) {
    auto it = mSoundMap.find(id);
    if (it != mSoundMap.end() && IsLoaded(it->second)) return static_cast<SoundRes*>(it->second)->mSoundId;
    Fail(StrFormat("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

Font* ResourceManager::GetFontThrow(const std::string& id) {
    auto it = mFontMap.find(id);
    if (it != mFontMap.end() && IsLoaded(it->second)) return static_cast<FontRes*>(it->second)->mFont;
    Fail(StrFormat("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(mError);
}

void ResourceManager::DeleteResources(const std::string& group) {
    DeleteResourceMap(&mImageMap, group);
    DeleteResourceMap(&mSoundMap, group);
    DeleteResourceMap(&mFontMap, group);
    // Releasing everything unloads every group, not only one named "".
    if (group.empty()) mLoadedGroups.clear();
    else mLoadedGroups.erase(group);
}

// An empty group name matches every record. Definitions stay in the map, so a group can be loaded
// again, except for records marked mFromProgram, which are released here too but which
// LoadNextResource skips.
void ResourceManager::DeleteResourceMap(ResMap* map, const std::string& group) {
    for (auto& [id, res] : *map)
        if (group.empty() || res->mResGroup == group) res->DeleteResource(this);
}

} // namespace Vell
