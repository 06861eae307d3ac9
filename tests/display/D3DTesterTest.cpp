// The render checks pass on the software renderer, and a device that blends wrongly stops them at that check.
#include <gtest/gtest.h>

#include "engine/display/D3DTester.h"
#include "engine/platform/RenderDevice.h"

namespace Vell {
namespace {

TEST(D3DTester, RenderChecksPassOnTheSoftwareRenderer) {
    auto device = CreateRenderDevice(nullptr, 100, 100);
    ASSERT_TRUE(device);
    const D3DTestResult r = RunRenderChecks(*device);
    EXPECT_EQ(r.failure, "");
    // SDL's software renderer samples triangles cut at the target's edge one texel off from column 30 on, which the
    // clipping check reports; the blend checks must stay silent.
    EXPECT_TRUE(r.warning.empty() || r.warning == "Clip problem detected.") << r.warning;
}

// Additive drawing that blends normally instead.
class NoAddDevice : public RenderDevice {
public:
    explicit NoAddDevice(std::unique_ptr<RenderDevice> inner) : mInner(std::move(inner)) {
        mWidth = mInner->Width();
        mHeight = mInner->Height();
    }
    RenderCaps Caps() const override { return mInner->Caps(); }
    RenderTextureId CreateTexture(int w, int h) override { return mInner->CreateTexture(w, h); }
    bool UpdateTexture(RenderTextureId t, const uint32_t* p, int pitch) override {
        return mInner->UpdateTexture(t, p, pitch);
    }
    void DestroyTexture(RenderTextureId t) override { mInner->DestroyTexture(t); }
    bool Upload(const uint32_t* p, int pitch) override { return mInner->Upload(p, pitch); }
    bool ReadBack(uint32_t* p, int pitch) override { return mInner->ReadBack(p, pitch); }
    void Clear(uint32_t c) override { mInner->Clear(c); }
    void SetAdditive(bool) override { mInner->SetAdditive(false); }
    void SetLinearFilter(bool linear) override { mInner->SetLinearFilter(linear); }
    bool DrawTriangles(RenderTextureId t, const RenderVertex* v, int n) override {
        return mInner->DrawTriangles(t, v, n);
    }
    bool DrawLine(float a, float b, float c, float d, uint32_t e) override { return mInner->DrawLine(a, b, c, d, e); }

private:
    std::unique_ptr<RenderDevice> mInner;
};

TEST(D3DTester, AWrongBlendStopsAtItsCheck) {
    NoAddDevice device(CreateRenderDevice(nullptr, 100, 100));
    const D3DTestResult r = RunRenderChecks(device);
    EXPECT_EQ(r.failure, "Additive blend not supported.");
}

} // namespace
} // namespace Vell
