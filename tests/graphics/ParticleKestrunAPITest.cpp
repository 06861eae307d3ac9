/*
 * Checks the adapter through which particle code loads images from a host application and draws on
 * a target. FakeHost serves files from memory and keeps the messages it is shown, while
 * RecordingTarget turns drawing calls into lines of text that are compared as a list. Images can
 * be loaded with no target set, but drawing has no effect until SetGraphics has been called. The
 * last test uses real Graphics over a software image instead and reads back the pixels.
 */
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ParticleKestrunAPI.h"
#include "engine/graphics/ParticleRandom.h"
#include "engine/graphics/ParticleSystem.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using namespace Vell;

namespace {

class FakeHost : public ParticleHost {
public:
    struct File {
        int mWidth, mHeight;
        std::vector<uint32_t> mPixels;
    };
    // An unreadable file counts as existing although both load calls fail for it. That lets a test
    // tell a missing file from one that does not decode.
    bool FileExists(const std::string& path) override { return mFiles.count(path) || mUnreadable.count(path); }
    std::unique_ptr<Image> LoadImageFile(const std::string& path) override {
        auto it = mFiles.find(path);
        if (it == mFiles.end()) return nullptr;
        auto image = std::make_unique<MemoryImage>();
        image->SetPixels(it->second.mPixels.data(), it->second.mWidth, it->second.mHeight, true);
        // RecordingTarget prints this path to identify the image, so the expected drawing lines
        // depend on it.
        image->mFilePath = path;
        return image;
    }
    std::vector<uint32_t> LoadImagePixels(const std::string& path, int& width, int& height) override {
        auto it = mFiles.find(path);
        // Failure is an empty vector, with width and height left untouched.
        if (it == mFiles.end()) return {};
        width = it->second.mWidth;
        height = it->second.mHeight;
        return it->second.mPixels;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        mMessages.push_back(caption + ": " + text);
    }

    std::map<std::string, File> mFiles;
    std::set<std::string> mUnreadable; // exists, but does not decode
    std::vector<std::string> mMessages;
};

// Writes calls down in order as text, which makes both a wrong argument and a wrong sequence show
// up. Transforms do not fit a line, so the matrix of the latest one is kept beside the list.
class RecordingTarget : public ParticleDrawTarget {
public:
    void SetDrawMode(int mode) override { Add("mode %d", mode); }
    void SetColor(const Color& c) override { Add("color %d %d %d %d", c.mRed, c.mGreen, c.mBlue, c.mAlpha); }
    void SetColorizeImages(bool colorize) override { Add("colorize %d", colorize ? 1 : 0); }
    void FillRect(int x, int y, int w, int h) override { Add("fill %d %d %d %d", x, y, w, h); }
    void DrawImageStretched(Image* image, int x, int y, int w, int h) override {
        Add("stretch %s %d %d %d %d", image->mFilePath.c_str(), x, y, w, h);
    }
    void DrawImageStretchedSrc(Image* image, const Rect& d, const Rect& s) override {
        Add("stretchsrc %s %d %d %d %d src %d %d %d %d", image->mFilePath.c_str(), d.mX, d.mY, d.mWidth, d.mHeight,
            s.mX, s.mY, s.mWidth, s.mHeight);
    }
    void DrawImageTransform(Image* image, const Transform2D& t, int x, int y) override {
        Add("transform %s %d %d", image->mFilePath.c_str(), x, y);
        mLastTransform = t;
    }
    void DrawImageTransformSrc(Image* image, const Transform2D& t, const Rect& s, int x, int y) override {
        Add("transformsrc %s %d %d src %d %d %d %d", image->mFilePath.c_str(), x, y, s.mX, s.mY, s.mWidth, s.mHeight);
        mLastTransform = t;
    }

    std::vector<std::string> mCalls;
    Transform2D mLastTransform;

private:
    // The arguments go straight on to snprintf, so their types must match the format, and strings
    // have to be passed as C strings. Text beyond 255 characters is cut off.
    template <typename... Args> void Add(const char* format, Args... args) {
        char line[256];
        std::snprintf(line, sizeof line, format, args...);
        mCalls.push_back(line);
    }
};

class ParticleKestrunAPITest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pixels are numbered 1 to 8 so that a swapped row or column would show in the copy.
        mHost.mFiles["spark.png"] = {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
        mHost.mUnreadable.insert("broken.png");
    }
    FakeHost mHost;
    RecordingTarget mTarget;
};

TEST_F(ParticleKestrunAPITest, LoadsSpritesThroughTheApplication) {
    ParticleKestrunAPI api(&mHost);
    auto image = api.LoadImage("spark.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetFileName(), "spark.png");
    EXPECT_EQ(image->GetPixelCopy(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(mHost.mMessages.empty());

    EXPECT_FALSE(api.LoadImage("missing.png"));
    EXPECT_EQ(mHost.mMessages, std::vector<std::string>{"No such PS image: missing.png"});
    // A file that exists but does not decode still gives an image, of no size, which the emitter treats as none.
    auto broken = api.LoadImage("broken.png");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->GetWidth(), 0);
    EXPECT_TRUE(broken->GetPixelCopy().empty());

    // While a caller routes the loads (a script statement that says its place), the names pass its rule, which may
    // refuse them or lead them elsewhere, and what goes wrong goes to it instead.
    struct Route : ParticleImageRoute {
        bool ImagePath(const std::string& name, std::string& path) override {
            // The name is noted before the answer is given, so refused names appear in the list as
            // well.
            mSaid.push_back("name " + name);
            path = name == "here.png" ? "spark.png" : name;
            return name != "outside.png";
        }
        void ShowMessage(const std::string& text, const std::string& caption) override {
            mSaid.push_back(caption + ": " + text);
        }
        void ImageNotLoaded(const std::string& path) override { mSaid.push_back("not loaded " + path); }
        std::vector<std::string> mSaid;
    } route;
    api.SetImageRoute(&route);
    EXPECT_FALSE(api.LoadImage("outside.png"));
    EXPECT_FALSE(api.LoadImage("gone.png"));
    auto here = api.LoadImage("here.png");
    ASSERT_TRUE(here);
    // The image carries the path the route led to, not the name that was asked for.
    EXPECT_EQ(here->GetFileName(), "spark.png");
    EXPECT_EQ(here->GetWidth(), 4);
    ASSERT_TRUE(api.LoadImage("broken.png"));
    // The route was declared after api and is destroyed before it, so it is taken out first. From
    // here on messages go to the host again, as lost.png shows.
    api.SetImageRoute(nullptr);
    EXPECT_FALSE(api.LoadImage("lost.png"));
    // A refused name leaves no message behind it. gone.png passes the rule and is then reported
    // missing, while broken.png is reported as not loaded even though an image was returned.
    EXPECT_EQ(route.mSaid, (std::vector<std::string>{"name outside.png", "name gone.png", "No such PS image: gone.png",
                                                     "name here.png", "name broken.png", "not loaded broken.png"}));
    EXPECT_EQ(mHost.mMessages,
              (std::vector<std::string>{"No such PS image: missing.png", "No such PS image: lost.png"}));

    ParticleKestrunAPI withoutApp(nullptr);
    EXPECT_FALSE(withoutApp.LoadImage("spark.png"));
}

TEST_F(ParticleKestrunAPITest, TranslatesEachCallToTheDrawingContext) {
    ParticleKestrunAPI api(&mHost);
    auto sprite = api.LoadImage("spark.png");
    api.SetGraphics(&mTarget);
    api.SetBlendMode(0);
    api.SetBlendMode(1);
    // Blend modes 0 and 2 both arrive at the target as draw mode 0.
    api.SetBlendMode(2);
    // Channels scale by 255 and round to nearest: 0.5 gives 127.5 and so 128, and 0.2 gives 51.
    api.SetColor(0, 0.5f, 0.2f, 1);
    // Values are limited before the conversion to int: 2 and 1e30 become 255, and -1 and NaN
    // become 0.
    api.SetColor(2, -1, NAN, 1e30f); // kept to the channel range
    api.FillRect(1, 2, 3, 4);
    api.DrawImageRect(sprite.get(), Rect(5, 6, 7, 8), Rect(0, 0, 2, 2));
    api.DrawImageStretched(sprite.get(), 1, 1, 8, 4);
    api.DrawImageRotScaledSrc(sprite.get(), 10, 20, 0.5f, 2.0f, Rect(2, 0, 2, 2));
    const std::vector<std::string> expected = {
        "mode 0", "mode 1", "mode 0", "color 0 128 51 255", "color 255 0 0 255", "fill 1 2 3 4",
        "stretchsrc spark.png 5 6 7 8 src 0 0 2 2", "stretch spark.png 1 1 8 4",
        "transformsrc spark.png 10 20 src 2 0 2 2",
    };
    EXPECT_EQ(mTarget.mCalls, expected);

    // Rotated by the angle, then scaled.
    Matrix3 expectedMatrix;
    expectedMatrix.Rotate(0.5f);
    expectedMatrix.Scale(2, 2);
    const Matrix3& m = mTarget.mLastTransform.GetMatrix();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.m[row][col], expectedMatrix.m[row][col], 1e-6);
    }
    // This check does not go through Rotate or Scale: a turn of 0.5 radians at scale 2 puts 2 *
    // cos(0.5), about 1.755, in the corner.
    EXPECT_NEAR(std::fabs(m.m[0][0]), 2 * std::cos(0.5f), 1e-5);

    mTarget.mCalls.clear();
    api.DrawImageRotScaled(sprite.get(), 3, 4, 1, 1);
    EXPECT_EQ(mTarget.mCalls, std::vector<std::string>{"transform spark.png 3 4"});
}

TEST_F(ParticleKestrunAPITest, DrawsNothingWithoutAContextAndTurnsColouringOffAtTheEnd) {
    auto api = std::make_unique<ParticleKestrunAPI>(&mHost);
    auto sprite = api->LoadImage("spark.png");
    api->SetColor(1, 1, 1, 1);
    // Calls made before a target is set are dropped, not queued, so the list is still empty after
    // SetGraphics.
    api->FillRect(0, 0, 1, 1);
    api->DrawImageRect(sprite.get(), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
    api->SetGraphics(&mTarget);
    EXPECT_TRUE(mTarget.mCalls.empty());
    // The destructor makes a last call on the target, so the target must outlive the API. Holding
    // the API by pointer lets the test choose that moment.
    api.reset();
    EXPECT_EQ(mTarget.mCalls, std::vector<std::string>{"colorize 0"});
}

TEST_F(ParticleKestrunAPITest, DrawsAnEffectThroughGraphicsOntoASoftwareImage) {
    MemoryImage canvas;
    ASSERT_TRUE(canvas.Create(32, 32));
    uint32_t* pixels = canvas.GetPixels();
    std::fill(pixels, pixels + 32 * 32, 0xFF000000u);
    // The pixels were filled through the raw pointer, which the image cannot notice, so it has to
    // be told before anything draws on it.
    canvas.MarkPixelsChanged();
    Graphics graphics(&canvas);
    graphics.SetColorizeImages(true);
    GraphicsParticleTarget target(&graphics);
    ParticleKestrunAPI api(&mHost);
    api.SetGraphics(&target);

    // Particles draw on a shared random source, so a fixed seed makes the run repeatable.
    SeedParticleRandom(3);
    ParticleSystem system;
    auto emitter = std::make_unique<ParticleEmitter>(&system, &api); // the default sprite is missing: squares
    EXPECT_EQ(emitter->mPartType, 0);
    // One particle with no spawn area, speed or acceleration stays exactly at the system's
    // position, and equal start and end sizes keep it 4 pixels wide at any age.
    emitter->mNumGenerateParticle = 1;
    emitter->mQuadRespSizeX = emitter->mQuadRespSizeY = 0;
    emitter->mStartSpeed0 = emitter->mStartSpeed1 = 0;
    emitter->mAcceleration0 = emitter->mAcceleration1 = 0;
    emitter->mStartSize0 = emitter->mStartSize1 = emitter->mEndSize = 4;
    emitter->mBlendType = 1;
    const float color[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    // The three colours are the same, so the result does not depend on how far the particle is
    // through its life.
    std::copy(color, color + 4, emitter->mColor1);
    std::copy(color, color + 4, emitter->mColor2);
    std::copy(color, color + 4, emitter->mColor3);
    system.AddEmitter(std::move(emitter));
    system.SetPosition(10, 12);
    // Even an update of zero time generates the first particle, so there is something to draw.
    system.Update(0);
    system.Draw(&api);

    pixels = canvas.GetPixels();
    const uint32_t inside = pixels[12 * 32 + 10];
    // Over black the square's colour comes through unchanged: 0.5, 0.25 and 1.0 give 0x80, 0x40
    // and 0xFF. The square spans x 8 to 12 and y 10 to 14, so the outside samples at x 14 and y 7
    // leave a margin for rounding at its edges.
    EXPECT_EQ(inside & 0xFFFFFF, 0x8040FFu);
    EXPECT_EQ(pixels[12 * 32 + 14], 0xFF000000u); // outside the 4 x 4 square centred on (10, 12)
    EXPECT_EQ(pixels[7 * 32 + 10], 0xFF000000u);
}

} // namespace
