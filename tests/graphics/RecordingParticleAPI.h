/*
 * Tests register pictures by name, pass the object to the code under test as its host, then
 * compare its two public lists with expected text. Image loads go to one list and state and draw
 * calls to the other, so the order between a load and a draw is not kept. Each loaded image
 * carries its file name, and the draw calls print that name, which keeps the expected lines free
 * of pointers.
 */
#pragma once
// A particle host that keeps every call as a line of text and serves images from a table, so tests can see what
// the simulation draws without any drawing code.
#include "engine/graphics/ParticleSystemAPI.h"
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace VellTest {

class FakeParticleImage : public Vell::ParticleSystemAPI::Image {
public:
    FakeParticleImage(std::string name, int width, int height, std::vector<uint32_t> pixels)
        : mName(std::move(name)), mWidth(width), mHeight(height), mPixels(std::move(pixels)) {}
    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    std::vector<uint32_t> GetPixelCopy() const override { return mPixels; }
    std::string GetFileName() const override { return mName; }

private:
    std::string mName;
    int mWidth, mHeight;
    std::vector<uint32_t> mPixels;
};

class RecordingParticleAPI : public Vell::ParticleSystemAPI {
public:
    struct Picture {
        int mWidth, mHeight;
        std::vector<uint32_t> mPixels;
    };

    // An opaque white picture of the given size; opaque black pixels can be set afterwards.
    void AddImage(const std::string& name, int width, int height) {
        // The cast widens before the multiplication, so the pixel count is not computed in int.
        // Adding a name again replaces its picture.
        mImages[name] = {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFFFFFFFFu)};
    }
    // The pixel count is not checked against the size, so pass width * height values, row by row.
    void AddImage(const std::string& name, int width, int height, std::vector<uint32_t> pixels) {
        mImages[name] = {width, height, std::move(pixels)};
    }

    std::unique_ptr<Image> LoadImage(const std::string& fileName) override {
        // Recorded before the lookup, so names that are not in the table, and get null, are listed
        // too.
        mLoaded.push_back(fileName);
        auto it = mImages.find(fileName);
        if (it == mImages.end()) return nullptr;
        return std::make_unique<FakeParticleImage>(fileName, it->second.mWidth, it->second.mHeight,
                                                   it->second.mPixels);
    }
    void SetBlendMode(int mode) override { Add("blend %d", mode); }
    void SetColor(float r, float g, float b, float a) override { Add("color %.3f %.3f %.3f %.3f", r, g, b, a); }
    void FillRect(int x, int y, int width, int height) override { Add("fill %d %d %d %d", x, y, width, height); }
    void DrawImageRect(Image* image, const Vell::Rect& dest, const Vell::Rect& src) override {
        // GetFileName returns a temporary string; it lives until the whole call ends, so the
        // pointer stays valid while Add formats it. The image must not be null.
        Add("rect %s %d %d %d %d src %d %d %d %d", image->GetFileName().c_str(), dest.mX, dest.mY, dest.mWidth,
            dest.mHeight, src.mX, src.mY, src.mWidth, src.mHeight);
    }
    void DrawImageStretched(Image* image, int x, int y, int width, int height) override {
        Add("stretch %s %d %d %d %d", image->GetFileName().c_str(), x, y, width, height);
    }
    void DrawImageRotScaledSrc(Image* image, int x, int y, float angle, float scale, const Vell::Rect& src) override {
        Add("rotsrc %s %d %d %.3f %.3f src %d %d %d %d", image->GetFileName().c_str(), x, y, angle, scale, src.mX,
            src.mY, src.mWidth, src.mHeight);
    }
    void DrawImageRotScaled(Image* image, int x, int y, float angle, float scale) override {
        Add("rot %s %d %d %.3f %.3f", image->GetFileName().c_str(), x, y, angle, scale);
    }

    std::vector<std::string> mCalls;
    std::vector<std::string> mLoaded;

private:
    // Arguments go on to a C variadic call: floats arrive as double, which suits %.3f, but strings
    // must be passed as char pointers.
    template <typename... Args> void Add(const char* format, Args... args) {
        char line[256];
        // Cuts a line after 255 characters instead of overrunning the buffer.
        std::snprintf(line, sizeof line, format, args...);
        mCalls.push_back(line);
    }

    std::map<std::string, Picture> mImages;
};

} // namespace VellTest
