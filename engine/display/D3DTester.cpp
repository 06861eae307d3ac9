#include "engine/display/D3DTester.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/display/DDInterface.h"
#include "engine/display/DisplayHost.h"
#include "engine/foundation/Common.h"
#include "engine/platform/AdapterIdentity.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SurfaceDevice.h"

namespace Vell {

namespace {

// The results the render device's failures are reported with.
constexpr int32_t kInitFailed = int32_t(0x887602C2u);          // D3DERR_INITFAILED
constexpr int32_t kTextureCreateFailed = int32_t(0x887602D1u); // D3DERR_TEXTURE_CREATE_FAILED
constexpr int32_t kTextureLockFailed = int32_t(0x887602D3u);   // D3DERR_TEXTURE_LOCK_FAILED

constexpr const char* kCacheKey = "Test3D";
constexpr size_t kMaxCachedText = 4096;
constexpr size_t kMaxListLine = 4000;

int SquaredDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int s = 0; s < 24; s += 8) {
        const int d = int(a >> s & 0xFF) - int(b >> s & 0xFF);
        sum += d * d;
    }
    return sum;
}

bool Matches(uint32_t pixel, uint32_t expected) { return SquaredDistance(pixel, expected) <= 768; }

uint64_t Fnv1a(const std::string& text, uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

} // namespace

// ---- the test image ----

void D3DTestImage::Create(int width, int height) {
    if (width <= 0 || height <= 0) return;
    mBits.assign(size_t(width) * size_t(height), 0);
    mWidth = width;
    mHeight = height;
}

void D3DTestImage::Free() {
    mBits.clear();
    mWidth = mHeight = 0;
}

void D3DTestImage::FillRect(int x, int width, uint32_t value) {
    const int from = std::max(x, 0), to = std::min(x + width, mWidth);
    for (int y = 0; y < mHeight; ++y)
        for (int c = from; c < to; ++c) mBits[size_t(y) * size_t(mWidth) + size_t(c)] = value;
}

void D3DTestImage::MakeStripes() {
    for (int x = 0; x < mWidth; ++x) FillRect(x, 1, (x & 1) ? 0xFFFFFFFFu : 0xFF000000u);
}

// ---- the card lists ----

bool FileHasMatchingLine(const std::string& path, const std::string& description, bool& opened) {
    std::FILE* file = FileSystem::OpenFile(path, "rb");
    opened = file != nullptr;
    if (!file) return false;
    bool found = false;
    std::string line;
    auto test = [&] {
        const std::string entry = TrimString(line);
        if (!entry.empty() && StrFindNoCase(description, entry) >= 0) found = true;
        line.clear();
    };
    bool overlong = false;
    for (int c; !found && (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            test();
            overlong = false;
        } else if (line.size() < kMaxListLine && !overlong) {
            line += char(c);
        } else {
            overlong = true; // the rest of an overlong line is no entry of its own
        }
    }
    if (!found) test();
    std::fclose(file);
    return found;
}

bool IsSupportedCard(const std::string& description, int driverYear, const std::string& folder) {
    const std::string prefix = folder.empty() ? "" : folder + "/";
    bool opened = false;
    if (FileHasMatchingLine(prefix + "vhwb.dat", description, opened)) return false;
    const bool listed = FileHasMatchingLine(prefix + "vhw.dat", description, opened);
    if (opened) return listed;
    if (driverYear >= 2002) return true;
    for (const char* maker : {"nvidia", "radeon", "ati "})
        if (StrFindNoCase(description, maker) >= 0) return true;
    return false;
}

// ---- the tester ----

D3DTester::D3DTester()
    : mDeviceFactory([](void* window, int width, int height) { return CreateRenderDevice(window, width, height); }) {}

D3DTester::~D3DTester() { Release(); }

void D3DTester::SetVideoMemoryLimits(int minimumMB, int recommendedMB) {
    mMinVidMemory = minimumMB;
    mRecVidMemory = recommendedMB;
}

bool D3DTester::Fail(const std::string& text) {
    mFailureReason = text;
    return false;
}

bool D3DTester::Warn(const std::string& text) {
    mWarning = text;
    return true;
}

void D3DTester::CheckDXResult(const std::string& step, int32_t result) {
    if (result < 0) throw TestException("DXError - " + step + ": " + GetDirectXErrorString(result));
}

std::array<uint8_t, 16> D3DTester::AdapterId(const std::string& renderer, const std::string& driver,
                                             const std::string& description) {
    // Two 64-bit FNV-1a hashes of the same text from different starting points.
    const std::string text = renderer + '\n' + driver + '\n' + description;
    const uint64_t halves[2] = {Fnv1a(text, 0xCBF29CE484222325ull), Fnv1a(text, 0x84222325CBF29CE4ull)};
    std::array<uint8_t, 16> id{};
    for (size_t i = 0; i < 16; ++i) id[i] = uint8_t(halves[i / 8] >> (8 * (i % 8)));
    return id;
}

void D3DTester::Run(DisplayHost& app, SurfaceDevice* surfaces, void* window) {
    if (!app.IsPlayingDemo()) {
        mWriteNeeded = false;
        if (Setup(app, surfaces, window)) {
            RunRenderTests();
        } else if (!mWriteNeeded) {
            // It stopped before the settings were consulted, or they answered: the run counts as a test unless the
            // settings already held an answer.
            uint32_t type = 0;
            std::vector<uint8_t> stored;
            mTestedNow = !(mSettings && mSettings->Read(kCacheKey, "FailureReason", type, stored));
            mWriteNeeded = true;
        }
        if (mWriteNeeded) WriteResult();
        Release();
    }
    app.SyncStringWithDemo(mFailureReason);
    app.SyncStringWithDemo(mWarning);
    app.SyncFlagWithDemo(mTestedNow);
}

bool D3DTester::CheckVideoMemory(int bitsPerPixel, int width, int height, uint64_t totalBytes) {
    const int64_t megabytes = DDInterface::VideoMemoryMegabytes(bitsPerPixel, width, height, totalBytes);
    if (megabytes < mMinVidMemory) return Fail("Not enough video memory.");
    if (megabytes < mRecVidMemory) Warn("Low video memory.");
    return true;
}

bool D3DTester::QueryAdapterInfo(DisplayHost& app, void* window) {
    std::string renderer;
    AdapterIdentity identity;
    if (!app.TakeAdapterProbe(renderer, identity)) {
        // The adapter is known by its renderer: the device made to read its name is kept for the render checks.
        mDevice = mDeviceFactory ? mDeviceFactory(window, kTargetSize, kTargetSize) : nullptr;
        if (!mDevice) return false;
        renderer = mDevice->Caps().name;
        identity = QueryAdapterIdentity(renderer);
    }
    mDriverName = identity.driver;
    mDescription = identity.description;
    mDisplayGUID = AdapterId(renderer, mDriverName, mDescription);
    return true;
}

int D3DTester::ReadDriverYear() const {
    // Only a driver named by its path can be dated; a bare name has no system folder to be looked up in here.
    if (mDriverName.find('/') == std::string::npos) return 0;
    const int64_t seconds = FileSystem::GetModifiedTime(mDriverName);
    if (seconds <= 0) return 0;
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    return int(std::chrono::year_month_day(days).year());
}

bool D3DTester::Setup(DisplayHost& app, SurfaceDevice* surfaces, void* window) {
    try {
        Release();
        mDriverYear = 0;
        mSettings = app.GetSettingsStore();

        if (surfaces) {
            mSurfaces = surfaces;
        } else {
            SurfaceResult created = DD_OK;
            mOwnSurfaces = SurfaceDevice::Create(&created);
            if (!mOwnSurfaces) CheckDXResult("DirectDrawCreateEx", created < 0 ? created : DDERR_GENERIC);
            mSurfaces = mOwnSurfaces.get();
        }

        if (!QueryAdapterInfo(app, window)) {
            // Without a renderer the surface device is the only adapter there is: it has no name of its own.
            mDriverName.clear();
            mDescription.clear();
            mDisplayGUID = AdapterId("", "", "");
        }

        const DisplayMode desktop = SurfaceMachine::Get().Desktop();
        uint64_t total = 0, available = 0;
        if (const SurfaceResult r = mSurfaces->GetAvailableVidMem(total, available); r < 0)
            Warn("GetAvailableVidMem failed: " + GetDirectXErrorString(r));
        else if (!CheckVideoMemory(desktop.bitsPerPixel, desktop.width, desktop.height, total))
            return false;

        if (ReadCachedResult()) return false;
        mWriteNeeded = true;

        mDriverYear = ReadDriverYear();
        if (!IsSupportedCard(mDescription, mDriverYear, mCardListFolder))
            Warn("Unsupported video card: " + mDescription);
        // An emulated renderer known from the probe is refused whatever it would draw: the answer is software, and
        // no renderer is made here to draw the checks (its driver would stay in this process).
        if (!mDevice && IsSoftwareRenderer(mDescription) && !mWarning.empty()) return false;

        if (!mDevice) mDevice = mDeviceFactory ? mDeviceFactory(window, kTargetSize, kTargetSize) : nullptr;
        if (!mDevice) CheckDXResult("CreateDevice", kInitFailed);
        if (mDevice->Width() < kTargetSize || mDevice->Height() < kTargetSize)
            CheckDXResult("CreateSurface (Primary)", DDERR_INVALIDPARAMS);
        mTestImage.Create(kTargetSize, kTargetSize);
        // Every texture of the renderer holds 8 bits per channel, so the test never falls back to 4-bit texels.
        mTexture1 = mDevice->CreateTexture(kTextureSize, kTextureSize);
        if (mTexture1 == 0) CheckDXResult("CreateSurface (TextureSurface1)", kTextureCreateFailed);
        mTexture2 = mDevice->CreateTexture(kTextureSize, kTextureSize);
        if (mTexture2 == 0) CheckDXResult("CreateSurface (TextureSurfacd2)", kTextureCreateFailed);
        return true;
    } catch (const TestException& e) {
        return Fail(e.what());
    }
}

bool D3DTester::ReadCachedResult() {
    mTestedNow = true;
    if (!mSettings) return false;
    int32_t version = 0, minimum = 0, recommended = 0;
    uint32_t type = 0;
    std::vector<uint8_t> guid;
    if (!mSettings->ReadInteger(kCacheKey, "Version", version) || uint32_t(version) != kCacheVersion ||
        !mSettings->ReadInteger(kCacheKey, "MinVidMemory", minimum) || minimum != mMinVidMemory ||
        !mSettings->ReadInteger(kCacheKey, "RecVidMemory", recommended) || recommended != mRecVidMemory ||
        !mSettings->Read(kCacheKey, "DisplayGUID", type, guid) || type != REG_BINARY ||
        !std::equal(guid.begin(), guid.end(), mDisplayGUID.begin(), mDisplayGUID.end()))
        return false;
    std::string failure, warning;
    if (!mSettings->ReadString(kCacheKey, "FailureReason", failure) || failure.size() >= kMaxCachedText ||
        !mSettings->ReadString(kCacheKey, "Warning", warning) || warning.size() >= kMaxCachedText)
        return false;
    mFailureReason = failure;
    mWarning = warning;
    // A stored failure is kept, but the checks and the render tests run again: this start then tests now.
    mTestedNow = !failure.empty();
    return failure.empty();
}

void D3DTester::WriteResult() {
    if (!mSettings) return;
    mSettings->WriteInteger(kCacheKey, "Version", int32_t(kCacheVersion));
    mSettings->WriteInteger(kCacheKey, "MinVidMemory", mMinVidMemory);
    mSettings->WriteInteger(kCacheKey, "RecVidMemory", mRecVidMemory);
    mSettings->Write(kCacheKey, "DisplayGUID", REG_BINARY, std::vector<uint8_t>(mDisplayGUID.begin(), mDisplayGUID.end()));
    mSettings->WriteString(kCacheKey, "FailureReason", mFailureReason);
    mSettings->WriteString(kCacheKey, "Warning", mWarning);
}

void D3DTester::Release() {
    if (mDevice) {
        if (mTexture1) mDevice->DestroyTexture(mTexture1);
        if (mTexture2) mDevice->DestroyTexture(mTexture2);
    }
    mTexture1 = mTexture2 = 0;
    mDevice.reset();
    mOwnSurfaces.reset();
    mSurfaces = nullptr;
    mSettings = nullptr;
}

// ---- the render checks ----

bool D3DTester::RunRenderTests() {
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping();
}

bool D3DTester::GuardedTest(const std::function<bool()>& test) {
    try {
        if (!mDevice) CheckDXResult("CreateDevice", kInitFailed);
        return test();
    } catch (const TestException& e) {
        return Fail(e.what());
    }
}

void D3DTester::BeginTest(bool additive) {
    // The renderer's normal blend takes the source alpha and its inverse; its additive blend adds the source
    // weighted by its alpha, which with opaque texels is also a plain sum.
    mDevice->Clear(0xFF000000u);
    mDevice->SetLinearFilter(false);
    mDevice->SetAdditive(additive);
}

bool D3DTester::BlendTest(bool additive, Pass first, Pass second, uint32_t expected, const char* failure,
                          const char* warning) {
    return GuardedTest([&] {
        BeginTest(additive);
        D3DTestImage block;
        block.Create(kTextureSize, kTextureSize);
        for (const Pass& pass : {first, second}) {
            block.FillRect(0, kTextureSize, pass.texel);
            DrawTestImage(block, 0, 0, pass.vertex);
        }
        CopyTargetToImage();
        bool error = false, uniform = true;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                if (!Matches(mTestImage.At(x, y), expected)) error = true;
                if (mTestImage.At(x, y) != mTestImage.At(0, 0)) uniform = false;
            }
        if (error) return Fail(failure);
        if (!uniform) Warn(warning);
        return true;
    });
}

bool D3DTester::TestAlphaBlend() {
    return BlendTest(false, {0xFF0000FF, 0xFFFFFFFF}, {0x80FF0000, 0xFFFFFFFF}, 0x7F007F, "Alpha blend Not Supported",
                     "Alpha blend test not uniform.");
}

bool D3DTester::TestAdditiveBlend() {
    return BlendTest(true, {0xFF404040, 0xFFFFFFFF}, {0xFF404040, 0xFFFFFFFF}, 0x808080,
                     "Additive blend not supported.", "Additive blend test not uniform.");
}

bool D3DTester::TestAlphaAddBlend() {
    return BlendTest(true, {0xFF404040, 0xFFFFFFFF}, {0x80808080, 0xFFFFFFFF}, 0x808080,
                     "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform.");
}

bool D3DTester::TestAlphaModulatedBlend() {
    return BlendTest(false, {0xFF0000FF, 0xFFFFFFFF}, {0xFFFF0000, 0x80FFFFFF}, 0x7F007F,
                     "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform.");
}

bool D3DTester::TestClipping() {
    // A picture that does not survive being cut at the target's edge is only worth a warning.
    return GuardedTest([&] {
        BeginTest(false);
        D3DTestImage stripes;
        stripes.Create(kTextureSize, kTextureSize);
        stripes.MakeStripes();
        DrawTestImage(stripes, -2, -2, 0xFFFFFFFF);
        CopyTargetToImage();
        for (int y = 0; y < kTextureSize - 2; ++y)
            for (int x = 0; x < kTextureSize - 2; ++x)
                if (!Matches(mTestImage.At(x, y), (x & 1) ? 0xFFFFFF : 0)) return Warn("Clip problem detected.");
        return true;
    });
}

void D3DTester::DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t vertexColor) {
    for (int by = 0; by < image.mHeight; by += kTextureSize)
        for (int bx = 0; bx < image.mWidth; bx += kTextureSize) DrawBlock(image, bx, by, x + bx, y + by, vertexColor);
}

void D3DTester::DrawBlock(const D3DTestImage& image, int blockX, int blockY, int x, int y, uint32_t vertexColor) {
    UploadBlock(image, blockX, blockY);
    // The quad covers the pixel centres x .. x + 63 where pixel centres lie on whole numbers; the renderer puts
    // them half a pixel further on.
    const float l = float(x) - 0.5f + 0.5f, t = float(y) - 0.5f + 0.5f;
    const float r = l + kTextureSize, b = t + kTextureSize;
    const RenderVertex lt{l, t, vertexColor, 0, 0}, rt{r, t, vertexColor, 1, 0}, lb{l, b, vertexColor, 0, 1},
        rb{r, b, vertexColor, 1, 1};
    // The strip's two triangles, as a triangle strip of four corners would give them; the device copies such an
    // upright quad texel for texel.
    const RenderVertex list[6] = {lt, rt, lb, lb, rt, rb};
    if (!mDevice->DrawTriangles(mTexture1, list, 6)) CheckDXResult("DrawPrimitive", DDERR_SURFACELOST);
}

void D3DTester::UploadBlock(const D3DTestImage& image, int blockX, int blockY) {
    const int width = std::min(kTextureSize, image.mWidth - blockX);
    const int height = std::min(kTextureSize, image.mHeight - blockY);
    if (width < kTextureSize || height < kTextureSize || mUpload.empty())
        mUpload.assign(size_t(kTextureSize) * kTextureSize, 0);
    for (int y = 0; y < height; ++y)
        std::copy_n(&image.mBits[size_t(blockY + y) * size_t(image.mWidth) + size_t(blockX)], width,
                    &mUpload[size_t(y) * kTextureSize]);
    if (!mDevice->UpdateTexture(mTexture1, mUpload.data(), kTextureSize))
        CheckDXResult("Lock Texture", kTextureLockFailed);
}

void D3DTester::CopyTargetToImage() {
    // The renderer's target always reads back as 32-bit ARGB with alpha 255.
    if (mTestImage.mWidth != mDevice->Width() || mTestImage.mHeight != mDevice->Height())
        mTestImage.Create(mDevice->Width(), mDevice->Height());
    if (!mDevice->ReadBack(mTestImage.mBits.data(), mTestImage.mWidth))
        CheckDXResult("CopyPrimary Lock", DDERR_SURFACELOST);
}

} // namespace Vell
