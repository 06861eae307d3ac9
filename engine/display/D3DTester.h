#pragma once
// The 3-D capability test: whether the display may draw through the accelerated renderer. It identifies the adapter,
// checks the video memory, the driver's age and the optional card lists, and, unless the settings hold a valid
// answer for this adapter and these memory limits, draws five small scenes on a 100 x 100 target of its own and
// compares what it reads back with the colours they must give. Its answer is a failure (3-D must not be used), a
// warning (3-D works but something looked wrong), and whether it tested now or answered from the settings; the
// answer passes through the demo stream, so that a replay makes the recorded 3-D choice.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/RenderDevice.h"

namespace Vell {

class SettingsStore;
class SurfaceDevice;
struct DisplayHost;

// ARGB pixels that the test draws from and reads the target back into.
class D3DTestImage {
public:
    virtual ~D3DTestImage() = default;
    // Replaces the pixels (all zero); nothing for a size <= 0.
    void Create(int width, int height);
    void Free();
    // One value into columns x .. x + width - 1 of every row.
    void FillRect(int x, int width, uint32_t value);
    // Even columns opaque black, odd columns opaque white.
    void MakeStripes();
    uint32_t At(int x, int y) const { return mBits[size_t(y) * size_t(mWidth) + size_t(x)]; }

    std::vector<uint32_t> mBits;
    int mWidth = 0, mHeight = 0;
};

// Whether the card may draw in 3-D by the lists in `folder` (the working folder when empty): "vhwb.dat" names cards
// that must not, "vhw.dat" the only cards that may; without either list, a driver older than 2002 (0: unknown) is
// trusted only on the makers whose cards were known to work.
bool IsSupportedCard(const std::string& description, int driverYear, const std::string& folder = "");
// True when a line of the file, trimmed, occurs in the description without regard to case; `opened` tells whether
// the file could be read at all.
bool FileHasMatchingLine(const std::string& path, const std::string& description, bool& opened);

class D3DTester {
public:
    class TestException : public std::exception {
    public:
        explicit TestException(std::string text) : mText(std::move(text)) {}
        const char* what() const noexcept override { return mText.c_str(); }

    private:
        std::string mText;
    };
    using DeviceFactory = std::function<std::unique_ptr<RenderDevice>(void* window, int width, int height)>;

    static constexpr int kTargetSize = 100;
    static constexpr int kTextureSize = 64;
    static constexpr uint32_t kCacheVersion = 2;

    D3DTester();
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void SetVideoMemoryLimits(int minimumMB, int recommendedMB);
    // The renderer the test draws with (the display's own kind by default); tests hand in devices that misbehave.
    void SetDeviceFactory(DeviceFactory factory) { mDeviceFactory = std::move(factory); }
    // The folder of the card lists; the working folder when empty.
    void SetCardListFolder(std::string folder) { mCardListFolder = std::move(folder); }

    // The whole test, on the display's surface device (or one of its own when null) and the renderer made for
    // `window` (a memory target when null). Afterwards it holds no device and only its answers.
    void Run(DisplayHost& app, SurfaceDevice* surfaces, void* window);

    // The video-memory rule on a desktop of this depth and size with this total: false with the failure "Not enough
    // video memory." below the minimum; the warning "Low video memory." below the recommended amount.
    bool CheckVideoMemory(int bitsPerPixel, int width, int height, uint64_t totalBytes);
    // The five render checks in order on the device made by Setup, stopping at the first that fails.
    bool RunRenderTests();
    bool Setup(DisplayHost& app, SurfaceDevice* surfaces, void* window);
    bool ReadCachedResult();
    void WriteResult();
    void Release();

    bool Fail(const std::string& text);
    bool Warn(const std::string& text);
    // Throws "DXError - <step>: <error name>" for a failing result.
    void CheckDXResult(const std::string& step, int32_t result);

    // The adapter's identity: a 16-byte id hashed from the renderer's name, its driver and its description.
    static std::array<uint8_t, 16> AdapterId(const std::string& renderer, const std::string& driver,
                                             const std::string& description);

    std::string mFailureReason;
    std::string mWarning;
    bool mTestedNow = false;
    bool mWriteNeeded = false;
    int mDriverYear = 0;
    std::array<uint8_t, 16> mDisplayGUID{};
    std::string mDriverName;
    std::string mDescription;
    int mMinVidMemory = 0, mRecVidMemory = 0;

private:
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();
    struct Pass {
        uint32_t texel, vertex;
    };
    bool BlendTest(bool additive, Pass first, Pass second, uint32_t expected, const char* failure,
                   const char* warning);
    bool GuardedTest(const std::function<bool()>& test);
    void BeginTest(bool additive);
    void DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t vertexColor);
    void DrawBlock(const D3DTestImage& image, int blockX, int blockY, int x, int y, uint32_t vertexColor);
    void UploadBlock(const D3DTestImage& image, int blockX, int blockY);
    void CopyTargetToImage();
    bool QueryAdapterInfo(DisplayHost& app, void* window);
    int ReadDriverYear() const;

    DeviceFactory mDeviceFactory;
    std::string mCardListFolder;
    SettingsStore* mSettings = nullptr;
    std::unique_ptr<SurfaceDevice> mOwnSurfaces;
    SurfaceDevice* mSurfaces = nullptr;
    std::unique_ptr<RenderDevice> mDevice;
    RenderTextureId mTexture1 = 0, mTexture2 = 0;
    D3DTestImage mTestImage;
    std::vector<uint32_t> mUpload;
};

} // namespace Vell
