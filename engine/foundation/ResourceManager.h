#pragma once
// Every image, sound and font the game loads by id, defined by the resource manifest (an XML file of groups) and
// loaded, looked up and released a group at a time. Images come back as shared-image handles, sounds as ids of
// the application's sound manager, fonts as Font pointers that the manager keeps owning.
//
// The manager reaches the application only through ResourceHost, so that it runs the same under the application,
// a tool or a test.
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/SharedImage.h"

namespace Vell {

class Font;
class MemoryImage;
class SoundManager;
class XMLElement;
class XMLParser;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string text) : mWhat(std::move(text)) {}
    const char* what() const noexcept override { return mWhat.c_str(); }

    std::string mWhat;
};

// What the manager needs of the application that owns it.
class ResourceHost {
public:
    virtual ~ResourceHost() = default;
    // The shared image of a path and variant; *isNew tells whether this call loaded it. Empty when none loads.
    virtual SharedImageHandle GetSharedImage(const std::string& path, const std::string& variant, bool* isNew) = 0;
    // An image of the caller's own (for fonts drawn from an image), or null.
    virtual std::unique_ptr<MemoryImage> LoadImage(const std::string& path) = 0;
    virtual bool Is3DAccelerated() const = 0;
    // Null when the application has none: every sound then fails to load.
    virtual SoundManager* GetSoundManager() = 0;
    // Bitmap fonts: one from a descriptor file, one from an image (which the caller keeps) with a file of
    // character widths. Null when the font's data is missing or does not load.
    virtual Font* MakeDescriptorFont(const std::string& path) = 0;
    virtual Font* MakeWidthsFont(MemoryImage* image, const std::string& widthsPath) = 0;
    // Selects the layers of a bitmap font by tag and prepares it for drawing; other fonts are left alone.
    virtual void ApplyFontTags(Font* font, const std::vector<std::string>& tags) = 0;
};

class ResourceManager {
public:
    enum ResType { ResType_Image = 0, ResType_Sound = 1, ResType_Font = 2 };

    struct BaseRes {
        int mResType = ResType_Image;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;

        virtual ~BaseRes() = default;
        // Releases what was loaded; the definition stays.
        virtual void DeleteResource(ResourceManager* manager) { (void)manager; }
    };

    struct ImageRes : BaseRes {
        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGrid;
        std::string mVariant;
        bool mFindAlpha = true;
        bool mPalettize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mDropPixels = false;
        bool mMinSubdivide = false;
        int mRows = 1;
        int mCols = 1;
        int mAlphaColor = 0xFFFFFF;
        ImageAnimation mAnimation;

        ImageRes() { mResType = ResType_Image; }
        void DeleteResource(ResourceManager* manager) override;
    };

    struct SoundRes : BaseRes {
        int mSoundId = -1;
        double mVolume = -1.0;
        int mPanning = 0;

        SoundRes() { mResType = ResType_Sound; }
        void DeleteResource(ResourceManager* manager) override;
    };

    struct FontRes : BaseRes {
        Font* mFont = nullptr;
        std::unique_ptr<MemoryImage> mImage;
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mPointSize = 0;

        FontRes();
        ~FontRes() override;
        void DeleteResource(ResourceManager* manager) override;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList>;

    explicit ResourceManager(ResourceHost* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    bool ParseResourcesFile(const std::string& fileName);
    // The same from bytes already in memory (a manifest unscrambled from its twin); the name serves the error texts.
    bool ParseResourcesBuffer(const std::string& fileName, std::vector<unsigned char> bytes);

    // Slot order matters to derived managers; keep it.
    virtual bool ParseCommonResource(XMLElement* element, BaseRes* res, ResMap* map);
    virtual bool ParseSoundResource(XMLElement* element);
    virtual bool ParseImageResource(XMLElement* element);
    virtual bool ParseFontResource(XMLElement* element);
    virtual bool ParseSetDefaults(XMLElement* element);
    virtual bool ParseResources();
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteResourceMap(ResMap* map, const std::string& group);
    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool LoadSound(SoundRes* res);
    virtual ~ResourceManager();
    virtual bool LoadNextResource();
    virtual void ResourceLoadedHook(BaseRes* res);
    virtual void StartLoadResources(const std::string& group);
    virtual bool LoadResources(const std::string& group);
    virtual SharedImageHandle GetImageThrow(const std::string& id);
    virtual int GetSoundThrow(const std::string& id);
    virtual Font* GetFontThrow(const std::string& id);

    // Null when the id is unknown or its font is not loaded; never throws.
    Font* GetFont(const std::string& id);
    std::string GetErrorText() const { return mError; }
    bool HadError() const { return mHasFailed; }
    bool IsGroupLoaded(const std::string& group) const { return mLoadedGroups.count(group) != 0; }

    // Read access for tools: the records by type and the groups in manifest order.
    const ResMap& GetImageMap() const { return mImageMap; }
    const ResMap& GetSoundMap() const { return mSoundMap; }
    const ResMap& GetFontMap() const { return mFontMap; }
    const ResGroupMap& GetGroupMap() const { return mGroupMap; }

    static bool IsLoaded(const BaseRes* res);

protected:
    bool Fail(const std::string& text);
    bool DoParseResources();
    // Reads the manifest from the parser just opened.
    bool ParseOpenedManifest();
    // Merges the record's alpha image into its loaded image.
    bool GetImage(ImageRes* res);
    bool LoadGridAlphaImage(ImageRes* res);
    void ClearError();

    std::set<std::string> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    std::unique_ptr<XMLParser> mParser;
    std::string mError;
    bool mHasFailed = false;
    ResourceHost* mApp = nullptr;
    std::string mCurGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    ResGroupMap mGroupMap;
    ResList* mCurGroupList = nullptr;
    ResList::iterator mCurGroupPos;
};

} // namespace Vell
