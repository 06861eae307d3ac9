/*
 * Loads, shares, copies and purges images through a running application and checks pixels,
 * reference counts and the number of live images. The fixture writes small PNGs whose pixels
 * encode their own position, so a wrong offset, stride or channel shows up as a wrong value.
 * Shared images are reached through counted handles: while a handle lives its record stays, and
 * once the last is gone an explicit drop, the purge after an update or the application's end
 * removes it. The two tests without the fixture build their own application inside an inner scope,
 * so that it is gone before the tick source is reset and the folder removed.
 */
#include "AppTestSupport.h"

#include <fstream>

#include "engine/display/DDImage.h"
#include "engine/foundation/PakBuilder.h"
#include "engine/foundation/PakInterface.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/PlatformWindow.h"

using namespace VellTest;

namespace {

class AppImages : public AppFixture {
protected:
    // A PNG whose pixel (x, y) is 0xFF000000 | (y * 16 + x) << 8 | 0x40, so that every pixel tells where it came from.
    std::string WritePng(const std::string& name, int width, int height) {
        ImageLib::Image image;
        EXPECT_TRUE(image.Allocate(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.GetBits()[y * width + x] = PixelAt(x, y);
        const std::string path = (mFolder / name).string();
        EXPECT_TRUE(ImageLib::WritePNGImage(path, image));
        return path;
    }
    // The factor 16 is independent of the image's width. While x and y are both below 16 each
    // position has its own value and stays within the green channel: (3, 2) gives 2 * 16 + 3 = 35
    // = 0x23, so the pixel is 0xFF002340.
    static std::uint32_t PixelAt(int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x) << 8 | 0x40u;
    }
    // The copy is drawn over a transparent image, and that blend may round a channel by one.
    static void ExpectNearPixel(std::uint32_t actual, std::uint32_t expected) {
        // Channels are compared one by one, because a rounding step in a high channel is a huge
        // difference of the whole number. The casts to int keep a - e signed; unsigned values
        // would wrap when the actual channel is the smaller one.
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>(actual >> shift & 0xFF), e = static_cast<int>(expected >> shift & 0xFF);
            EXPECT_LE(std::abs(a - e), 1) << std::hex << actual << " vs " << expected;
        }
    }
    // One update of the main loop, which ends with the purge.
    void Update() { mApp->DoUpdateFrames(); }
};

} // namespace

TEST_F(AppImages, LoadImageFileDecodesOntoTheDisplay) {
    const std::string path = WritePng("tile.png", 3, 2);
    // Later counts are measured against this value, so images the application already holds do not
    // matter.
    const size_t before = mApp->GetMemoryImageCount();
    std::unique_ptr<MemoryImage> image = mApp->LoadImageFile(path, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(mApp->GetMemoryImageCount(), before + 1);
    EXPECT_EQ(image->mFilePath, path);
    ASSERT_EQ(image->mWidth, 3);
    ASSERT_EQ(image->mHeight, 2);
    const std::uint32_t* bits = image->GetPixels();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bits[y * 3 + x], PixelAt(x, y)) << x << "," << y;

    EXPECT_EQ(mApp->LoadImageFile((mFolder / "missing.png").string(), false), nullptr);
    // A valid PNG signature followed by junk, so recognising the format is not enough and the
    // decoding itself must fail. The temporary stream closes at the end of the statement, which
    // puts the bytes on disk before the load.
    std::ofstream(mFolder / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    EXPECT_EQ(mApp->LoadImageFile((mFolder / "broken.png").string(), false), nullptr);
    EXPECT_EQ(mApp->GetMemoryImageCount(), before + 1);  // failures leave no image behind
}

// The application reads JPEG 2000 pictures as the other formats from its start to its stop. The two small files
// hold the pattern of PixelAt, losslessly.
TEST_F(AppImages, Jpeg2000PicturesLoadWhileTheApplicationRuns) {
    // One bare codestream and one in the JP2 container.
    for (const char* name : {"pic.j2k", "pic.jp2"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(VELL_TEST_DATA_DIR "/app/") + name;
        std::unique_ptr<MemoryImage> image = mApp->LoadImageFile(path, false);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->mWidth, 6);
        ASSERT_EQ(image->mHeight, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(image->GetPixels()[y * 6 + x], PixelAt(x, y)) << x << "," << y;
    }
    mApp->StopApplication();
    // The same file decoded in the loop above, so the null result comes from the stop and not from
    // the picture.
    EXPECT_EQ(ImageLib::GetJPEG2000Image(VELL_TEST_DATA_DIR "/app/pic.j2k"), nullptr);
}

TEST_F(AppImages, SharedImagesAreFoundByNameAndVariantInAnyCase) {
    const std::string path = WritePng("shared.png", 2, 2);
    std::string upper = path;
    // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte in the
    // path could be.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    bool isNew = false;
    SharedImageHandle first = mApp->GetSharedImage(path, "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(first.GetImage(), nullptr);
    EXPECT_EQ(first.GetImage()->mWidth, 2);

    // The key is upper-cased: the second request finds the record without touching the file name on disk.
    SharedImageHandle second = mApp->GetSharedImage(upper, "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(second.GetImage(), first.GetImage());
    // Both handles are alive here and point at one record, hence two references.
    EXPECT_EQ(first.mSharedImage->mRefCount, 2);

    // The variant is part of the key: the same file under another variant gets a record and an
    // image of its own, and its case is ignored like that of the name.
    SharedImageHandle variant = mApp->GetSharedImage(path, "dark", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(variant.GetImage(), first.GetImage());
    SharedImageHandle sameVariant = mApp->GetSharedImage(path, "DARK", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(sameVariant.GetImage(), variant.GetImage());

    // A file that cannot be decoded keeps a record without an image; a '!' name is an empty image to draw on.
    SharedImageHandle missing = mApp->GetSharedImage((mFolder / "missing.png").string(), "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(missing.GetImage(), nullptr);
    SharedImageHandle canvas = mApp->GetSharedImage("!canvas", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(canvas.AsMemoryImage(), nullptr);
    EXPECT_EQ(canvas.GetImage()->mWidth, 0);
    // The records are the plain image, its dark variant, the missing file and the canvas. Handles
    // to all of them are still in scope, and repeated requests added nothing.
    EXPECT_EQ(mApp->GetSharedImageCount(), 4u);
}

TEST_F(AppImages, ADroppedSharedImageLoadsAgain) {
    const std::string path = WritePng("dropped.png", 2, 2);
    bool isNew = false;
    SharedImageHandle held = mApp->GetSharedImage(path, "v", &isNew);
    // The variant is stored from "v" and dropped as "V", so the drop must ignore case as the
    // lookup does.
    mApp->DropSharedImage(path, "V");  // still referred to: kept
    EXPECT_EQ(mApp->GetSharedImageCount(), 1u);
    // With the last reference given up, the same drop now removes the record at once, without
    // waiting for an update.
    held.Release();
    mApp->DropSharedImage(path, "V");
    EXPECT_EQ(mApp->GetSharedImageCount(), 0u);
    held = mApp->GetSharedImage(path, "v", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(held.GetImage(), nullptr);
}

TEST_F(AppImages, UnreferencedSharedImagesGoAtTheEndOfTheNextUpdate) {
    const std::string path = WritePng("purged.png", 2, 2);
    const size_t imagesBefore = mApp->GetMemoryImageCount();
    SharedImageHandle kept = mApp->GetSharedImage(WritePng("kept.png", 1, 1));
    // Kept beyond its handle for comparing addresses; it must not be dereferenced after the purge.
    Image* image = nullptr;
    {
        SharedImageHandle handle = mApp->GetSharedImage(path);
        image = handle.GetImage();
    }
    // Until the purge a new request finds the same image again.
    {
        // Starts as true so that the check below proves the call wrote false. Where a new record
        // is expected, the flag starts as false for the same reason.
        bool isNew = true;
        SharedImageHandle again = mApp->GetSharedImage(path, "", &isNew);
        EXPECT_FALSE(isNew);
        EXPECT_EQ(again.GetImage(), image);
    }
    EXPECT_EQ(mApp->GetSharedImageCount(), 2u);
    EXPECT_EQ(mApp->GetMemoryImageCount(), imagesBefore + 2);

    // Both handles to purged.png are gone, so its record and its image go here, while the handle
    // in kept holds the other one back.
    Update();
    EXPECT_EQ(mApp->GetSharedImageCount(), 1u);
    EXPECT_EQ(mApp->GetMemoryImageCount(), imagesBefore + 1);
    ASSERT_NE(kept.GetImage(), nullptr);
    EXPECT_EQ(kept.GetImage()->mWidth, 1);

    bool isNew = false;
    SharedImageHandle reloaded = mApp->GetSharedImage(path, "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(reloaded.GetImage(), nullptr);
}

TEST_F(AppImages, SharedImagesLeftWhenTheApplicationGoesAreDeletedWithIt) {
    // Released but not yet purged: the application's destructor deletes it (a leak shows under ASan).
    { SharedImageHandle handle = mApp->GetSharedImage(WritePng("left.png", 2, 2)); }
    mApp.reset();
}

TEST_F(AppImages, CopyImageRectTakesThePixelsAndTheCelGrid) {
    std::unique_ptr<MemoryImage> source = mApp->LoadImageFile(WritePng("cels.png", 4, 3), true);
    ASSERT_NE(source, nullptr);
    // The column count is copied as it stands, not scaled: the part is half as wide as the source
    // and still has 2 columns.
    source->mNumCols = 2;

    // Covers x 1 to 2 and y 1 to 2 of the source, so pixel (0, 0) of the part comes from (1, 1)
    // and its last pixel from (2, 2).
    std::unique_ptr<MemoryImage> part = mApp->CopyImageRect(source.get(), Rect(1, 1, 2, 2));
    ASSERT_EQ(part->mWidth, 2);
    ASSERT_EQ(part->mHeight, 2);
    EXPECT_EQ(part->mNumCols, 2);
    const std::uint32_t* bits = part->GetPixels();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) ExpectNearPixel(bits[y * 2 + x], PixelAt(x + 1, y + 1));

    std::unique_ptr<MemoryImage> whole = mApp->CopyImage(source.get());
    ASSERT_EQ(whole->mWidth, 4);
    ASSERT_EQ(whole->mHeight, 3);
    // Index 11 is 2 * 4 + 3, the last pixel, which a copy cut short by a row or column would miss.
    ExpectNearPixel(whole->GetPixels()[11], PixelAt(3, 2));
}

TEST_F(AppImages, DisplayRestartWalksEveryImage) {
    // Records the walks' calls in order: n native data dropped, r reinitialised, a all buffers freed.
    struct WalkedImage : MemoryImage {
        std::string mCalls;
        // Each override logs its letter and then calls the base, so the image still goes through
        // the real work.
        void FreeNativeData() override {
            mCalls += 'n';
            MemoryImage::FreeNativeData();
        }
        void Reinitialise() override {
            mCalls += 'r';
            MemoryImage::Reinitialise();
        }
        void FreeAllBuffers() override {
            mCalls += 'a';
            MemoryImage::FreeAllBuffers();
        }
    };
    // A MemoryImage registers with the current application when it is constructed, which is how
    // the walks find these two.
    WalkedImage first, second;
    // Switching 3-D off restarts the display: display-format data goes before the start, rebuilding comes after.
    mApp->GetDisplay()->m3DWish = true;
    mApp->Set3DAcceleration(false, true);
    mApp->ReleaseDerivedImageData();
    // One letter of each kind per image: no walk skips an image or visits it twice.
    EXPECT_EQ(first.mCalls, "nra");
    EXPECT_EQ(second.mCalls, "nra");
}

TEST(AppArchive, MainPakInTheStartFolderIsRegistered) {
    const auto folder = TempFolder("mainpak");
    // Keeps the application's data inside the test's own folder rather than the user's home.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const std::string text = "only in the archive";
    const auto archive = BuildPakArchive({{"inside_main_pak.txt", std::vector<std::uint8_t>(text.begin(), text.end())}});
    ASSERT_FALSE(archive.empty());
    std::ofstream(folder / "main.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const auto previous = std::filesystem::current_path();
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        // The archive must lie in the start folder before InitializeApplication, and the window,
        // display and sound manager are handed over before it as well.
        TestApp app;
        app.mStartFolder = folder.string();
        app.mOnlyAllowOneCopy = false;
        app.SetConfigFolder((folder / "config").string());
        app.SetMainWindow(CreateNullWindow());
        app.SetDisplay(std::make_unique<NullDisplay>(800, 600));
        app.SetSoundManager(std::make_unique<NullSoundManager>());
        app.InitializeApplication();
        PakFile* file = PakOpen("inside_main_pak.txt", "rb");
        ASSERT_NE(file, nullptr);
        char buffer[64] = {};
        // Asks for 64 items of one byte and gets the number actually read, here the 19 bytes of
        // the text.
        EXPECT_EQ(PakRead(buffer, 1, sizeof(buffer), file), text.size());
        EXPECT_EQ(std::string(buffer, text.size()), text);
        PakClose(file);
    }
    SetTickSource(nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST(AppOnSdl, ImagesLiveOnTheDisplayAndTheScreenshotHoldsThePresentedFrame) {
    const auto folder = TempFolder("screenshot");
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ManualTickSource clock;
    SetTickSource(&clock);
    {
        TestApp app;
        StartOnSdl(app, folder);
        ASSERT_NE(app.GetDisplay()->GetScreenImage(), nullptr);

        SharedImageHandle canvas = app.GetSharedImage("!canvas");
        // On a real display a '!' image is made in the display's own image class, not as a plain
        // MemoryImage.
        EXPECT_NE(dynamic_cast<DDImage*>(canvas.GetImage()), nullptr);

        Graphics graphics(app.GetDisplay()->GetScreenImage());
        graphics.SetColor(Color(255, 0, 0));
        graphics.FillRect(0, 0, 800, 600);
        app.Redraw();
        app.TakeScreenshot();

        const std::string shot = app.mAppDataFolder + "_screenshots/image1.png";
        ImageLib::ImagePtr image = ImageLib::LoadImageFile(shot, false);
        ASSERT_NE(image, nullptr) << shot;
        EXPECT_EQ(image->GetWidth(), 800);
        EXPECT_EQ(image->GetHeight(), 600);
        // The display may run at 16 bits, so red need not come back as exactly 255.
        const std::uint32_t pixel = image->GetBits()[300 * 800 + 400];
        // Full red in five bits may come back as 0xF8, which this limit accepts. The next check
        // masks red out and demands full alpha with green and blue at zero.
        EXPECT_GE(pixel >> 16 & 0xFF, 0xF0u);
        EXPECT_EQ(pixel & 0xFF00FFFFu, 0xFF000000u) << std::hex << pixel;
    }
    SetTickSource(nullptr);
    std::filesystem::remove_all(folder);
}

// The application's resource manager takes its images from the application's shared table, so a manifest image and a
// later request by the same name are one image.
TEST_F(AppImages, ResourcesShareTheApplicationsImages) {
    const std::string path = WritePng("res.png", 3, 3);
    const std::string manifest = (mFolder / "resources.xml").string();
    {
        // The scope closes the stream, so the manifest is complete on disk before it is parsed.
        std::ofstream out(manifest);
        out << "<?xml version=\"1.0\"?>\n<ResourceManifest>\n<Resources id=\"Common\">\n<Image path=\"" << path
            << "\" id=\"IMAGE_RES\"/>\n<Font path=\"" << (mFolder / "nofont.txt").string()
            << "\" id=\"FONT_MISSING\"/>\n</Resources>\n</ResourceManifest>\n";
    }
    ResourceManager* resources = mApp->GetResourceManager();
    ASSERT_NE(resources, nullptr);
    ASSERT_TRUE(resources->ParseResourcesFile(manifest)) << resources->GetErrorText();
    // The missing font fails the group on purpose. The image is listed before it and has been
    // loaded by then.
    EXPECT_FALSE(resources->LoadResources("Common"));
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(resources->GetErrorText().rfind("Failed to load font", 0), 0u) << resources->GetErrorText();

    bool isNew = true;
    SharedImageHandle again = mApp->GetSharedImage(path, "", &isNew);
    // Not new, although this test never asked the application for the path before: the manifest's
    // load made the record.
    EXPECT_FALSE(isNew);
    ASSERT_NE(again.GetImage(), nullptr);
    EXPECT_EQ(again.GetImage()->mWidth, 3);
}

TEST_F(AppImages, ParticleEffectsReadTheirFilesThroughTheApplication) {
    // Width and height differ, so swapping them would show.
    const std::string path = WritePng("spark.png", 2, 3);
    ParticleHost* host = mApp->GetParticleHost();
    EXPECT_TRUE(host->FileExists(path));
    EXPECT_FALSE(host->FileExists((mFolder / "none.png").string()));
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = host->LoadImagePixels(path, width, height);
    ASSERT_EQ(pixels.size(), 6u);
    EXPECT_EQ(width, 2);
    // Index 5 is 2 * 2 + 1, the last of the 2 * 3 pixels, at (1, 2).
    EXPECT_EQ(pixels[5], PixelAt(1, 2));
    // A file that cannot be loaded is reported by an empty vector.
    EXPECT_TRUE(host->LoadImagePixels((mFolder / "none.png").string(), width, height).empty());
    std::unique_ptr<Image> image = host->LoadImageFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mHeight, 3);
}
