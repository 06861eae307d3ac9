/*
 * Takes a resource manager through its whole cycle: manifest text becomes records, a group is
 * loaded, getters hand out the results, and groups are deleted and loaded again. The fixture's
 * host supplies a fake sound manager and stub fonts, while images are real PNG files in the
 * fixture folder. Parsing only fills the record maps; a missing image or sound file shows up in
 * LoadResources. The first error is kept until the next load and is what a throwing getter
 * reports, so the order of calls decides which text a test sees.
 */
#include "engine/foundation/ResourceManager.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/audio/SoundManager.h"
#include "engine/foundation/StandaloneResourceHost.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "tests/foundation/TextFixtures.h"

namespace Vell {
namespace {

// Sound ids handed out lowest first; files "fail*" do not load.
class SlotSoundManager : public NullSoundManager {
public:
    // Returns -1 once every id below mSlots is taken, which the manager must report as running out
    // of ids.
    int GetFreeSoundId() override {
        for (int id = 0; id < mSlots; ++id)
            if (!mUsed.count(id)) return id;
        return -1;
    }
    // A refused file leaves its id out of mUsed, so the same id is offered again for the next
    // sound.
    bool LoadSoundInto(int id, const std::string& file) override {
        if (file.find("fail") != std::string::npos) return false;
        mUsed[id] = file;
        return true;
    }
    // Only the slot is freed. The recorded volumes and pans stay, so those maps show every setting
    // made since the fixture was built.
    void ReleaseSound(int id) override { mUsed.erase(id); }
    bool SetBaseVolume(int id, double volume) override {
        mVolumes[id] = volume;
        return true;
    }
    bool SetBasePan(int id, int pan) override {
        mPans[id] = pan;
        return true;
    }

    int mSlots = 256;
    std::map<int, std::string> mUsed;
    std::map<int, double> mVolumes;
    std::map<int, int> mPans;
};

// A font that only counts how it was made.
class StubFont : public Font {
public:
    explicit StubFont(std::string source) : mSource(std::move(source)) {}
    // The copy takes mSource and mTags along and is a separate object, so a test can tell a
    // duplicate from the original by address while the source text still matches.
    Font* Duplicate() override { return new StubFont(*this); }
    std::string mSource;
    std::vector<std::string> mTags;
};

class ResourceManagerTest : public ::testing::Test {
protected:
    // mManager already holds the address of mHost when this body runs, so the sound manager and
    // factories set here reach it only through that pointer.
    ResourceManagerTest() {
        mHost.mSoundManager = &mSounds;
        mHost.mDescriptorFontFactory = [](const std::string& path) -> Font* {
            // A null font stands for a descriptor that does not load; the manager has to turn it
            // into a "Failed to load font" error.
            if (path.find("missing") != std::string::npos) return nullptr;
            return new StubFont(path);
        };
        mHost.mWidthsFontFactory = [](MemoryImage* image, const std::string& widths) -> Font* {
            // Putting the image width into the source text proves that the image was loaded before
            // the font was made: a 16 pixel wide image gives "widths.txt@16".
            return new StubFont(widths + "@" + std::to_string(image->mWidth));
        };
        mHost.mFontTagger = [](Font* font, const std::vector<std::string>& tags) {
            // Fonts of another class, such as a SysFont, fail the cast and are left untagged.
            if (auto* stub = dynamic_cast<StubFont*>(font)) stub->mTags = tags;
        };
    }

    // The manifest text inside the root element, written to the fixture folder; returns its path.
    std::string Manifest(const std::string& body) {
        return mFiles.Write("resources.xml", "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + body +
                                                 "</ResourceManifest>\n");
    }
    // A PNG of the given size whose every pixel is the given colour.
    std::string Png(const std::string& name, int width, int height, uint32_t argb) {
        ImageLib::Image image;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a string.
        EXPECT_TRUE(image.Allocate(width, height));
        for (int i = 0; i < width * height; ++i) image.GetBits()[i] = argb;
        std::string path = mFiles.Path(name);
        EXPECT_TRUE(ImageLib::WritePNGImage(path, image));
        return path;
    }
    // Parses the manifest and returns the error text ("" on success).
    std::string Parse(const std::string& body) {
        std::string path = Manifest(body);
        bool ok = mManager.ParseResourcesFile(path);
        // Success and an empty error text must go together; checking it here covers each test that
        // parses through this helper.
        EXPECT_EQ(ok, mManager.GetErrorText().empty());
        return mManager.GetErrorText();
    }
    std::string Dir() { return mFiles.Dir().string(); }
    ResourceManager::ImageRes* ImageRes(const std::string& id) {
        // at() throws for an id that is not defined, so a missing record ends the test instead of
        // yielding a null pointer. The cast relies on the image map holding nothing but ImageRes
        // records.
        return static_cast<ResourceManager::ImageRes*>(mManager.GetImageMap().at(id));
    }

    // The order of these members matters: they are destroyed in reverse, so the manager goes
    // first, while the host, the sound manager and the files it may still use exist.
    Vell::Test::TextFixtures mFiles;
    SlotSoundManager mSounds;
    StandaloneResourceHost mHost;
    ResourceManager mManager{&mHost};
};

TEST_F(ResourceManagerTest, GroupsKeepTheirRecordsInFileOrderAndTypesHaveTheirOwnIds) {
    ASSERT_EQ(Parse("<Resources id=\"Common\">\n"
                    "  <Sound path=\"snd/click\" id=\"a\"/>\n"
                    "  <Image path=\"img/a.png\"/>\n"
                    "</Resources>\n"
                    "<Resources id=\"Interface\">\n"
                    "  <Font path=\"!sys:DejaVu Sans\" id=\"a\" size=\"12\" bold shadow />\n"
                    "  <Image path=\"!program\" id=\"b\"></Image>\n"
                    "</Resources>\n"),
              "");
    const auto& groups = mManager.GetGroupMap();
    ASSERT_EQ(groups.size(), 2u);
    std::vector<std::string> common;
    // Each record is written as id and type number, here 1 for the sound and 0 for the image. The
    // image has no id attribute, so "img/a.png" gives it the id "a". It does not clash with the
    // sound "a" or with the font "a" in the other group, because ids need to be unique only within
    // a type.
    for (auto* res : groups.at("Common")) common.push_back(res->mId + "/" + std::to_string(res->mResType));
    EXPECT_EQ(common, (std::vector<std::string>{"a/1", "a/0"}));
    auto* font = static_cast<ResourceManager::FontRes*>(mManager.GetFontMap().at("a"));
    EXPECT_TRUE(font->mSysFont);
    // The "!sys:" marker is cut from the path and kept as mSysFont, which leaves the bare font
    // name.
    EXPECT_EQ(font->mPath, "DejaVu Sans");
    EXPECT_EQ(font->mPointSize, 12);
    EXPECT_TRUE(font->mBold && font->mShadow && !font->mItalic && !font->mUnderline);
    EXPECT_EQ(font->mResGroup, "Interface");
    EXPECT_TRUE(ImageRes("b")->mFromProgram);
    EXPECT_EQ(ImageRes("a")->mXMLAttributes.at("path"), "img/a.png");
}

TEST_F(ResourceManagerTest, SetDefaultsGivesPathAndIdPrefixAcrossGroups) {
    ASSERT_EQ(Parse("<Resources id=\"G\">\n"
                    "  <SetDefaults path=\"images\\ui\\\" idprefix=\"IMAGE_\"/>\n"
                    "  <Image path=\"Button.Down.png\"/>\n"
                    "  <Image path=\"!program\"/>\n"
                    "</Resources>\n"
                    "<Resources id=\"H\">\n"
                    "  <Image path=\"x.png\" id=\"X\" alphaimage=\"x_a.png\"/>\n"
                    "  <SetDefaults path=\"\" idprefix=\"P/\"/>\n"
                    "  <Sound path=\"s.ogg\"/>\n"
                    "</Resources>\n"),
              "");
    // The trailing backslash of the default folder is dropped and a slash is put between folder
    // and file. Only the last extension is cut for the id, so "Button.Down.png" becomes
    // "Button.Down" behind the prefix.
    EXPECT_EQ(ImageRes("IMAGE_Button.Down")->mPath, "images\\ui/Button.Down.png");
    // A path that starts with "!" is not a file, so it gets the id prefix but no folder.
    EXPECT_EQ(ImageRes("IMAGE_!program")->mPath, "!program");
    // Group H has set no defaults of its own at this point, so those of G still apply. They reach
    // an explicit id and the alpha image's path as well.
    EXPECT_EQ(ImageRes("IMAGE_X")->mAlphaImage, "images\\ui/x_a.png");
    // The second SetDefaults replaces both values. The prefix "P/" loses its trailing slash, so
    // "s.ogg" gets the id "Ps", and the empty folder still gets its separator.
    ASSERT_EQ(mManager.GetSoundMap().count("Ps"), 1u);
    EXPECT_EQ(mManager.GetSoundMap().at("Ps")->mPath, "/s.ogg");
}

TEST_F(ResourceManagerTest, ImageAttributesAndAnimation) {
    ASSERT_EQ(Parse("<Resources id=\"G\">\n"
                    "  <Image path=\"a.png\" nopal a4r4g4b4 minsubdivide noalpha alphacolor=\"ff8000\"\n"
                    "         rows=\"2\" cols=\"4\" anim=\"PingPong\" framedelay=\"7\" begindelay=\"20\"/>\n"
                    "  <Image path=\"b.png\" anim=\"once\" cols=\"3\" perframedelay=\"5,,9\" framemap=\"2,1\"/>\n"
                    "  <Image path=\"c.png\" framedelay=\"9\"/>\n"
                    "</Resources>\n"),
              "");
    auto* a = ImageRes("a");
    EXPECT_FALSE(a->mPalettize);
    EXPECT_TRUE(a->mA4R4G4B4 && a->mMinSubdivide && !a->mA8R8G8B8);
    EXPECT_FALSE(a->mFindAlpha);
    EXPECT_EQ(a->mAlphaColor, 0xFF8000);
    EXPECT_EQ(a->mRows, 2);
    EXPECT_EQ(a->mCols, 4);
    EXPECT_EQ(a->mAnimation.mAnimType, ImageAnimation::ANIM_PINGPONG);
    // Ping-pong runs up the four columns and back without repeating either end frame, so the loop
    // 0 1 2 3 2 1 has six steps rather than eight.
    EXPECT_EQ(a->mAnimation.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(a->mAnimation.mFrameDelay, 7);
    auto* b = ImageRes("b");
    EXPECT_EQ(b->mAnimation.mAnimType, ImageAnimation::ANIM_ONCE);
    EXPECT_EQ(b->mAnimation.mFrameMap, (std::vector<int>{2, 1}));
    // The frame map "2,1" sets the length to two frames, even with three columns. The delay list
    // "5,,9" is fitted to it: the empty entry becomes 1 and the 9 has no frame left to apply to.
    EXPECT_EQ(b->mAnimation.mPerFrameDelay, (std::vector<int>{5, 1}));
    // Without an animation the delays are not read.
    EXPECT_EQ(ImageRes("c")->mAnimation.mAnimType, ImageAnimation::ANIM_NONE);
    EXPECT_EQ(ImageRes("c")->mAnimation.mFrameDelay, 1);
}

// The choice between the 2D and 3D words is made while parsing, as no group is loaded here. The
// host's mode therefore has to be set before the manifest is read, and a second manager is needed
// to see the other mode.
TEST_F(ResourceManagerTest, NoBitsFollowsTheDisplayMode) {
    const std::string body = "<Resources id=\"G\"><Image path=\"a.png\" nobits3d /><Image path=\"b.png\" nobits2d />"
                             "<Image path=\"c.png\" nobits nobits2d /></Resources>\n";
    ASSERT_EQ(Parse(body), "");
    EXPECT_FALSE(ImageRes("a")->mDropPixels);
    EXPECT_TRUE(ImageRes("b")->mDropPixels);
    EXPECT_TRUE(ImageRes("c")->mDropPixels);
    mHost.mIs3D = true;
    ResourceManager manager3d(&mHost);
    ASSERT_TRUE(manager3d.ParseResourcesFile(Manifest(body)));
    auto* a = static_cast<ResourceManager::ImageRes*>(manager3d.GetImageMap().at("a"));
    auto* b = static_cast<ResourceManager::ImageRes*>(manager3d.GetImageMap().at("b"));
    EXPECT_TRUE(a->mDropPixels);
    EXPECT_FALSE(b->mDropPixels);
}

TEST_F(ResourceManagerTest, ManifestErrorsCarryTheirLineAndFile) {
    struct Case {
        const char* mBody; // the file text; %s is not used, lines count from 1
        // Holds the message and line only; the file part is added in the comparison, since the
        // path is known only once the file is written.
        const char* mError;
    };
    const Case cases[] = {
        {"<ResourceManifest>\n<Resources id=\"G\">\n<Image path=\"a.png\"/>\n<Image path=\"b/a.jpg\"/>\n"
         "</Resources></ResourceManifest>",
         "Resource already defined. on Line 4"},
        {"<ResourceManifest><Resources id=\"G\">\n<Image path=\"a.png\"><Sound path=\"s\"/></Image>"
         "</Resources></ResourceManifest>",
         "Unexpected element found. on Line 2"},
        {"<Manifest><Resources id=\"G\"/></Manifest>", "Expecting ResourceManifest tag on Line 1"},
        {"<?xml version=\"1.0\"?>\n<!-- nothing -->\n", "Expecting ResourceManifest tag on Line 3"},
        {"<ResourceManifest>\n<Resources>\n</Resources></ResourceManifest>", "No id specified. on Line 2"},
        {"<ResourceManifest>\n<Group id=\"G\"/></ResourceManifest>", "Invalid Section 'Group' on Line 2"},
        {"<ResourceManifest><Resources id=\"G\">\n<Music path=\"m\"/></Resources></ResourceManifest>",
         "Invalid Section 'Music' on Line 2"},
        {"<ResourceManifest>stray</ResourceManifest>", "Element Not Expected 'stray' on Line 1"},
        {"<ResourceManifest><Resources id=\"G\">words</Resources></ResourceManifest>",
         "Element Not Expected 'words' on Line 1"},
        {"<ResourceManifest><Resources id=\"G\">\n<Image id=\"x\"/></Resources></ResourceManifest>",
         "No path specified. on Line 2"},
        {"<ResourceManifest><Resources id=\"G\">\n<Image path=\"\"/></Resources></ResourceManifest>",
         "No path specified. on Line 2"},
        {"<ResourceManifest><Resources id=\"G\"><Image path=\"a\" anim=\"bounce\"/></Resources></ResourceManifest>",
         "Invalid animation type. on Line 1"},
        {"<ResourceManifest><Resources id=\"G\"><Font path=\"!sys:Tahoma\"/></Resources></ResourceManifest>",
         "SysFont needs point size on Line 1"},
        {"<ResourceManifest><Resources id=\"G\"><Font path=\"!sys:Tahoma\" size=\"0\"/></Resources>"
         "</ResourceManifest>",
         "SysFont needs point size on Line 1"},
        {"<ResourceManifest><Resources id=\"G\"><Image path=\"a\" rows=\"0\"/></Resources></ResourceManifest>",
         "Invalid rows or cols. on Line 1"},
        {"<ResourceManifest><Resources id=\"G\"><Image path=\"a\" cols=\"-3\"/></Resources></ResourceManifest>",
         "Invalid rows or cols. on Line 1"},
    };
    for (const Case& c : cases) {
        // The first error is kept, so a shared manager would report the first case's text for the
        // later ones. It would also still hold their group and image ids.
        ResourceManager manager(&mHost);
        std::string path = mFiles.Write("bad.xml", c.mBody);
        EXPECT_FALSE(manager.ParseResourcesFile(path)) << c.mBody;
        EXPECT_TRUE(manager.HadError());
        EXPECT_EQ(manager.GetErrorText(), std::string(c.mError) + " in File '" + path + "'") << c.mBody;
    }
}

TEST_F(ResourceManagerTest, ReadErrorsAndMissingFile) {
    std::string path = mFiles.Path("none.xml");
    EXPECT_FALSE(mManager.ParseResourcesFile(path));
    // rfind with position 0 can only match at the start, so this tests a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(mManager.GetErrorText().rfind("Resource file not found: " + path, 0), 0u) << mManager.GetErrorText();

    // The XML reader's own error comes with its line; records read before it stay defined.
    ResourceManager manager(&mHost);
    // The mismatched end tag comes after the start tag of b.png, so both images are already
    // recorded when reading stops, which gives the two entries expected below.
    std::string bad = mFiles.Write("bad.xml", "<ResourceManifest><Resources id=\"G\">\n<Image path=\"a.png\"/>\n"
                                              "<Image path=\"b.png\"></Sound></Resources>");
    EXPECT_FALSE(manager.ParseResourcesFile(bad));
    EXPECT_NE(manager.GetErrorText().find("on Line 3"), std::string::npos) << manager.GetErrorText();
    EXPECT_EQ(manager.GetImageMap().size(), 2u);

    // A manifest that does not begin with its root reads nothing.
    ResourceManager notManifest(&mHost);
    notManifest.ParseResourcesFile(mFiles.Write("other.xml", "<Other/><Resources id=\"G\"><Image path=\"a\"/>"
                                                             "</Resources>"));
    EXPECT_TRUE(notManifest.GetGroupMap().empty());
}

// Frame lists of a megabyte are read in one pass; the tables keep only the frames an animation can have.
TEST_F(ResourceManagerTest, LongFrameListsAreReadInOnePass) {
    std::string list;
    // Entries alternate between 3 at even and 7 at odd positions, and the blank before each 3 has
    // to be skipped. The frame map then ends in an extra 9, while the delay list ends in a comma.
    for (int i = 0; i < 300000; ++i) list += i % 2 ? "7," : " 3,";
    ASSERT_EQ(Parse("<Resources id=\"G\"><Image path=\"a.png\" anim=\"loop\" framemap=\"" + list +
                    "9\" perframedelay=\"" + list + "\"/></Resources>\n"),
              "");
    const ImageAnimation& animation = ImageRes("a")->mAnimation;
    // The first 131072 entries are kept and the rest dropped. The last kept index, 131071, is odd
    // and so must hold 7.
    ASSERT_EQ(animation.mFrameMap.size(), 131072u);
    EXPECT_EQ(animation.mFrameMap[0], 3);
    EXPECT_EQ(animation.mFrameMap[131071], 7);
    ASSERT_EQ(animation.mPerFrameDelay.size(), 131072u);
    EXPECT_EQ(animation.mPerFrameDelay[1], 7);
}

TEST_F(ResourceManagerTest, LongTagListsSplitWithoutLimit) {
    std::string tags;
    // Each separator is a run of several characters, with commas, blanks, tabs and line breaks
    // mixed. A run must count as one break, or empty tags would push the count above 400.
    for (int i = 0; i < 400; ++i) tags += "tag" + std::to_string(i) + (i % 2 ? ",\t" : " \r\n");
    // The descriptor can be empty because the stub factory looks only at the path and never opens
    // the file.
    std::string desc = mFiles.Write("font.txt", "");
    ASSERT_EQ(Parse("<Resources id=\"G\"><Font path=\"" + desc + "\" id=\"F\" tags=\"" + tags +
                    "\"/></Resources>\n"),
              "");
    ASSERT_TRUE(mManager.LoadResources("G"));
    auto* font = dynamic_cast<StubFont*>(mManager.GetFontThrow("F"));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->mTags.size(), 400u);
    EXPECT_EQ(font->mTags[399], "tag399");
}

TEST_F(ResourceManagerTest, LoadsImagesWithAlphaGridsAndCels) {
    // The sheet of 8 x 4 pixels in 2 rows and 2 columns has cells of 4 x 2, exactly the size of
    // grid.png. alpha.png has to match the whole sheet instead.
    std::string sheet = Png("sheet.png", 8, 4, 0xFF102030);
    Png("grid.png", 4, 2, 0xFF000080);
    Png("alpha.png", 8, 4, 0xFF000040);
    ASSERT_EQ(Parse("<Resources id=\"G\"><SetDefaults path=\"" + Dir() +
                    "\"/>\n"
                    "<Image path=\"sheet.png\" id=\"grid\" alphagrid=\"grid.png\" rows=\"2\" cols=\"2\" nopal "
                    "anim=\"loop\" a8r8g8b8 />\n"
                    "<Image path=\"sheet.png\" id=\"alpha\" variant=\"v\" alphaimage=\"alpha.png\" nopal />\n"
                    "<Image path=\"!program\" id=\"made\"/>\n"
                    "</Resources>\n"),
              "");
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();
    EXPECT_TRUE(mManager.IsGroupLoaded("G"));

    SharedImageHandle grid = mManager.GetImageThrow("grid");
    MemoryImage* image = grid.AsMemoryImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mNumRows, 2);
    EXPECT_EQ(image->mNumCols, 2);
    ASSERT_NE(image->mAnimation, nullptr);
    EXPECT_EQ(image->mAnimation->mAnimType, ImageAnimation::ANIM_LOOP);
    EXPECT_EQ(image->mD3DFlags, 0x08u);
    // The grid's low byte, 0x80, replaces the sheet's alpha of 0xFF and the colour stays. Checking
    // all 32 pixels proves that the grid was applied to each of the four cells, not just the
    // first.
    for (size_t i = 0; i < image->GetPixelCount(); ++i) ASSERT_EQ(image->GetPixels()[i], 0x80102030u) << i;
    EXPECT_TRUE(image->mHasAlpha);

    MemoryImage* alpha = mManager.GetImageThrow("alpha").AsMemoryImage();
    ASSERT_NE(alpha, nullptr);
    EXPECT_NE(alpha, image); // another variant is another image
    // Index 31 is the last of the 8 x 4 pixels, so the merge ran to the end. Its alpha 0x40 comes
    // from the low byte of alpha.png.
    EXPECT_EQ(alpha->GetPixels()[31], 0x40102030u);

    // A "!program" record does not make its group fail, but it has no image until the program
    // supplies one, so the getter throws.
    EXPECT_THROW(mManager.GetImageThrow("made"), ResourceManagerException);
    EXPECT_EQ(mManager.GetErrorText(), "Image resource not found: made");
}

TEST_F(ResourceManagerTest, AnImageRejectedForItsGridIsNotDefined) {
    Png("sheet.png", 8, 4, 0xFF102030);
    Png("grid.png", 4, 2, 0xFF000080);
    for (const char* grid : {"rows=\"0\"", "cols=\"-1\""}) {
        // A new host and manager for each value keep the first rejection from influencing the
        // second.
        StandaloneResourceHost host;
        ResourceManager manager(&host);
        EXPECT_FALSE(manager.ParseResourcesFile(Manifest("<Resources id=\"G\"><SetDefaults path=\"" + Dir() +
                                                         "\"/><Image path=\"sheet.png\" alphagrid=\"grid.png\" " +
                                                         grid + "/></Resources>")));
        EXPECT_EQ(manager.GetImageMap().count("sheet"), 0u) << grid;
        // The group still loads, without the rejected record (no division by an empty grid).
        EXPECT_TRUE(manager.LoadResources("G")) << grid << manager.GetErrorText();
        EXPECT_THROW(manager.GetImageThrow("sheet"), ResourceManagerException);
    }
}

TEST_F(ResourceManagerTest, AFailedAlphaMergeIsRetriedFromTheFile) {
    Png("sheet.png", 8, 4, 0xFF102030);
    ASSERT_EQ(Parse("<Resources id=\"G\"><SetDefaults path=\"" + Dir() +
                    "\"/><Image path=\"sheet.png\" alphaimage=\"late.png\" nopal /></Resources>"),
              "");
    EXPECT_FALSE(mManager.LoadResources("G"));
    // The alpha file arrives; the retry must merge it, not find the bare image still shared.
    Png("late.png", 8, 4, 0xFF000040);
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();
    // Alpha 0x40 comes from the late file. An alpha of 0xFF here would mean that the unmerged
    // image of the failed attempt had been handed out.
    EXPECT_EQ(mManager.GetImageThrow("sheet").AsMemoryImage()->GetPixels()[0], 0x40102030u);
}

TEST_F(ResourceManagerTest, LoadedImagesArePalettisedAndDropTheirPixelsAsAsked) {
    Png("opaque.png", 4, 4, 0xFF336699);
    Png("soft.png", 4, 4, 0x80336699);
    // The same opaque.png is used three times. Distinct variants keep these as separate images, so
    // that palettising or dropping the pixels of one does not show up in another.
    ASSERT_EQ(Parse("<Resources id=\"G\"><SetDefaults path=\"" + Dir() +
                    "\"/>\n"
                    "<Image path=\"opaque.png\" id=\"pal\"/>\n"
                    "<Image path=\"opaque.png\" id=\"bits\" variant=\"2\" nopal nobits />\n"
                    "<Image path=\"soft.png\" id=\"surface\" nopal ddsurface />\n"
                    "<Image path=\"opaque.png\" id=\"opaqueSurface\" variant=\"3\" nopal ddsurface />\n"
                    "</Resources>\n"),
              "");
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();
    MemoryImage* pal = mManager.GetImageThrow("pal").AsMemoryImage();
    // Palettising is the default; the element for "pal" asks for nothing, and the others opt out
    // with nopal.
    EXPECT_TRUE(pal->IsPalettised());
    EXPECT_TRUE(pal->mWantPal);
    MemoryImage* bits = mManager.GetImageThrow("bits").AsMemoryImage();
    EXPECT_FALSE(bits->IsPalettised());
    EXPECT_TRUE(bits->mPurgeBits);
    EXPECT_EQ(bits->mBits, nullptr);
    // Only an image without partial alpha gives up its pixels for a display surface.
    EXPECT_FALSE(mManager.GetImageThrow("surface").AsMemoryImage()->mPurgeBits);
    EXPECT_TRUE(mManager.GetImageThrow("opaqueSurface").AsMemoryImage()->mPurgeBits);
}

TEST_F(ResourceManagerTest, ImageLoadErrors) {
    Png("sheet.png", 8, 4, 0xFF102030);
    Png("small.png", 3, 3, 0xFF000000);
    struct Case {
        std::string mElement;
        std::string mError;
    };
    // Error texts name the full path, built from the default folder, a slash and the file name, so
    // the expected texts need the same prefix.
    const std::string d = Dir() + "/";
    // In the grid case the 8 x 4 sheet with two columns and the default single row has cells of 4
    // x 4, which the 3 x 3 grid does not fit.
    const Case cases[] = {
        {"<Image path=\"nothing.png\"/>", "Failed to load image: " + d + "nothing.png"},
        {"<Image path=\"sheet.png\" alphaimage=\"nothing.png\"/>", "Failed to load image: " + d + "nothing.png"},
        {"<Image path=\"sheet.png\" alphaimage=\"small.png\"/>",
         "AlphaImage size mismatch between " + d + "sheet.png and " + d + "small.png"},
        {"<Image path=\"sheet.png\" alphagrid=\"small.png\" cols=\"2\"/>",
         "GridAlphaImage size mismatch between " + d + "sheet.png and " + d + "small.png"},
        {"<Image path=\"sheet.png\" alphagrid=\"nothing.png\"/>", "Failed to load image: " + d + "nothing.png"},
    };
    for (const Case& c : cases) {
        StandaloneResourceHost host; // fresh, so that every case loads its image anew
        ResourceManager manager(&host);
        ASSERT_TRUE(manager.ParseResourcesFile(Manifest("<Resources id=\"G\"><SetDefaults path=\"" + Dir() +
                                                        "\"/>" + c.mElement + "</Resources>")));
        EXPECT_FALSE(manager.LoadResources("G")) << c.mElement;
        EXPECT_EQ(manager.GetErrorText(), c.mError);
        EXPECT_FALSE(manager.IsGroupLoaded("G"));
        // In the first case the record is called "nothing", so "sheet" does not exist at all. In
        // the others it exists but must not offer the half-finished image after the failure.
        EXPECT_THROW(manager.GetImageThrow("sheet"), ResourceManagerException);
        // The exception carries the load error, which is still the first one recorded.
        try {
            // EXPECT_THROW discards the exception, so the call is made again to read its text.
            manager.GetImageThrow("sheet");
        } catch (const ResourceManagerException& e) {
            EXPECT_EQ(std::string(e.what()), c.mError);
        }
    }
}

TEST_F(ResourceManagerTest, SoundsLoadReleaseAndReload) {
    ASSERT_EQ(Parse("<Resources id=\"S\">\n"
                    "<Sound path=\"a\" volume=\"0.0\"/>\n"
                    "<Sound path=\"b\" pan=\"-300\"/>\n"
                    "<Sound path=\"c\" volume=\"0.5\" pan=\"0\"/>\n"
                    "</Resources>\n<Resources id=\"T\"><Sound path=\"fail\"/></Resources>\n"),
              "");
    ASSERT_TRUE(mManager.LoadResources("S"));
    int a = mManager.GetSoundThrow("a");
    int b = mManager.GetSoundThrow("b");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A volume of 0.0 is passed on because the attribute is present, while "b" has no volume and
    // gets no entry. The sounds a, b and c hold the ids 0, 1 and 2.
    EXPECT_EQ(mSounds.mVolumes, (std::map<int, double>{{0, 0.0}, {2, 0.5}}));
    // Only "b" appears: the explicit pan of 0 on "c" is not passed on to the sound manager.
    EXPECT_EQ(mSounds.mPans, (std::map<int, int>{{1, -300}}));

    // Loading again loads nothing new.
    ASSERT_TRUE(mManager.LoadResources("S"));
    EXPECT_EQ(mSounds.mUsed.size(), 3u);

    EXPECT_FALSE(mManager.LoadResources("T"));
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load sound: fail");

    // An empty group name deletes the resources of every group, so all sound ids are given back.
    mManager.DeleteResources("");
    EXPECT_TRUE(mSounds.mUsed.empty());
    EXPECT_FALSE(mManager.IsGroupLoaded("S"));
    // The first error is kept until the next load, so the getter's exception carries the load error.
    try {
        mManager.GetSoundThrow("a");
        ADD_FAILURE() << "released sound still found";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Failed to load sound: fail");
    }
    // Loading a group that does not exist is used here just to clear the kept error, so that the
    // getter's own message becomes visible.
    ASSERT_TRUE(mManager.LoadResources("nothing"));
    EXPECT_THROW(mManager.GetSoundThrow("a"), ResourceManagerException);
    EXPECT_EQ(mManager.GetErrorText(), "Sound resource not found: a");

    ASSERT_TRUE(mManager.LoadResources("S"));
    // All ids were released and the lowest free one is handed out first, so "a" gets 0 again.
    EXPECT_EQ(mManager.GetSoundThrow("a"), 0);

    mSounds.mSlots = 0;
    // The sounds have to be released first. Sounds that are still loaded are skipped by a second
    // load, which would then succeed without asking for an id.
    mManager.DeleteResources("S");
    EXPECT_FALSE(mManager.LoadResources("S"));
    EXPECT_EQ(mManager.GetErrorText(), "Out of free sound ids");
    // An unknown group loads nothing and succeeds.
    EXPECT_TRUE(mManager.LoadResources("nothing"));
}

TEST_F(ResourceManagerTest, FontsOfEveryKind) {
    Png("font.png", 16, 8, 0xFFFFFFFF);
    // Fonts load in file order, so "desc" exists by the time "!ref:desc" copies it. "Early" refers
    // to a font whose group is defined further down but is never loaded in this test, so a record
    // alone is not enough for a reference.
    ASSERT_EQ(Parse("<Resources id=\"F\">\n"
                    "<Font path=\"!sys:DejaVu Sans\" id=\"sys\" size=\"14\" shadow />\n"
                    "<Font path=\"desc.txt\" id=\"desc\" tags=\"main, big\"/>\n"
                    "<Font path=\"!ref:desc\" id=\"copy\"/>\n"
                    "<Font path=\"widths.txt\" id=\"widths\" image=\"" +
                    Dir() + "/font.png\"/>\n"
                    "</Resources>\n"
                    "<Resources id=\"Early\"><Font path=\"!ref:late\" id=\"early\"/></Resources>\n"
                    "<Resources id=\"Bad\"><Font path=\"missing.txt\"/></Resources>\n"
                    "<Resources id=\"BadImage\"><Font path=\"w.txt\" image=\"nothing.png\"/></Resources>\n"
                    "<Resources id=\"Late\"><Font path=\"l.txt\" id=\"late\"/></Resources>\n"),
              "");
    // Before loading, GetFont answers with null, where GetFontThrow would raise an exception.
    EXPECT_EQ(mManager.GetFont("sys"), nullptr);
    ASSERT_TRUE(mManager.LoadResources("F")) << mManager.GetErrorText();
    auto* sys = dynamic_cast<SysFont*>(mManager.GetFontThrow("sys"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->mDrawShadow);
    auto* desc = dynamic_cast<StubFont*>(mManager.GetFontThrow("desc"));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->mSource, "desc.txt");
    EXPECT_EQ(desc->mTags, (std::vector<std::string>{"main", "big"}));
    auto* copy = dynamic_cast<StubFont*>(mManager.GetFont("copy"));
    ASSERT_NE(copy, nullptr);
    // A reference yields a duplicate with the same source, not a second pointer to the font it
    // names.
    EXPECT_NE(copy, desc);
    EXPECT_EQ(copy->mSource, "desc.txt");
    EXPECT_EQ(dynamic_cast<StubFont*>(mManager.GetFont("widths"))->mSource, "widths.txt@16");

    EXPECT_FALSE(mManager.LoadResources("Early"));
    EXPECT_EQ(mManager.GetErrorText(), "Ref font not found: late");
    EXPECT_FALSE(mManager.LoadResources("Bad"));
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load font: missing.txt");
    EXPECT_FALSE(mManager.LoadResources("BadImage"));
    // The image is loaded before the font is made, so its error is the one reported and the width
    // factory is not reached.
    EXPECT_EQ(mManager.GetErrorText(), "Failed to load image: nothing.png");

    mManager.DeleteResources("F");
    EXPECT_EQ(mManager.GetFont("desc"), nullptr);
    ASSERT_TRUE(mManager.LoadResources("nothing")); // clears the kept error
    EXPECT_THROW(mManager.GetFontThrow("desc"), ResourceManagerException);
    EXPECT_EQ(mManager.GetErrorText(), "Font resource not found: desc");
    ASSERT_TRUE(mManager.LoadResources("F"));
    // Reloading makes "desc" anew and then copies it again, so the reference does not depend on
    // the deleted font.
    EXPECT_NE(mManager.GetFont("copy"), nullptr);
}

// The copy must carry the text as well, because C++ may copy an exception object when it is thrown
// or caught by value.
TEST(ResourceManagerExceptionTest, CopiesKeepTheText) {
    ResourceManagerException e("text");
    ResourceManagerException copy = e;
    EXPECT_STREQ(copy.what(), "text");
}


// Without factories of its own, the standalone host makes real bitmap fonts, and a font whose data does not load is
// reported as a failure rather than handed out empty.
TEST_F(ResourceManagerTest, StandaloneHostMakesBitmapFonts) {
    StandaloneResourceHost host;
    ResourceManager manager(&host);
    Png("strip.png", 24, 8, 0xFFFFFFFF);
    // The strip is 24 pixels wide, which is three characters of 8 pixels each; the width of "b" is
    // read back below.
    mFiles.Write("widths.txt", "4 7\na 8 b 8 c 8\n");
    ASSERT_TRUE(manager.ParseResourcesFile(Manifest(
        "<Resources id=\"Good\"><Font path=\"" + Dir() + "/widths.txt\" id=\"w\" image=\"" + Dir() +
        "/strip.png\"/></Resources>\n"
        "<Resources id=\"Bad\"><Font path=\"" + Dir() + "/missing-descriptor.txt\" id=\"d\"/></Resources>\n")));
    ASSERT_TRUE(manager.LoadResources("Good")) << manager.GetErrorText();
    EXPECT_EQ(manager.GetFontThrow("w")->CharWidth('b'), 8);
    EXPECT_FALSE(manager.LoadResources("Bad"));
    // Only the start of the message is compared, so the text that follows can vary without
    // breaking the test.
    EXPECT_EQ(manager.GetErrorText().rfind("Failed to load font", 0), 0u) << manager.GetErrorText();
}

} // namespace
} // namespace Vell
