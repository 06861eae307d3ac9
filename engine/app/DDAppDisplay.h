/*
 * Adapts a DDInterface to the AppDisplay interface, mostly by passing calls straight on or reading
 * the display's fields. Init comes first: it hands over the application's 3D wish, then copies
 * back the wish as the display left it, the refresh values and the error text. Those copies are
 * not renewed by the other methods here, while Is3D and the sizes are read from the display at
 * each call.
 */
#pragma once
// The application's view of the real display: DDInterface behind the narrow AppDisplay interface the shell uses.
#include "engine/app/AppDisplay.h"
#include "engine/display/DDInterface.h"

namespace Vell {

class DDAppDisplay final : public AppDisplay {
public:
    explicit DDAppDisplay(DisplayHost* host) : mDD(host) {}

    int Init(PlatformWindow* window, bool windowed) override;
    bool Redraw(bool changesOnly = false) override { return mDD.Redraw(changesOnly); }
    void SetChangedArea(const std::vector<Rect>* area) override { mDD.SetChangedArea(area); }
    void ShowScreenChanges() override { mDD.ShowScreenChanges(); }
    void ReleaseWindow() override { mDD.ReleaseWindow(); }
    bool SetCursorImage(Image* image) override { return mDD.SetCursorImage(image); }
    void SetCursorPos(int x, int y) override { mDD.SetCursorPos(x, y); }
    // Only stores the coordinates, without going through the display's own SetCursorPos.
    void SetPendingCursorPos(int x, int y) override {
        mDD.mCursorX = x;
        mDD.mCursorY = y;
    }
    // The drawn position is kept apart from the one set above, so the two can differ.
    void GetDrawnCursorPos(int& x, int& y) override {
        x = mDD.mCursorDrawnX;
        y = mDD.mCursorDrawnY;
    }
    void Remove3DData(MemoryImage* image) override { mDD.Remove3DData(image); }
    bool ReadTexturePieces(MemoryImage* image) override { return mDD.ReadTexturePieces(image); }
    bool WriteScreenshot(const std::string& path) override;
    bool GetVideoMemory(std::uint64_t& total, std::uint64_t& free) override;
    // Gives 0 while there is no 3D renderer.
    std::uint64_t TextureBytes() const override { return mDD.mD3D ? mDD.mD3D->TextureBytes() : 0; }
    std::unique_ptr<MemoryImage> CreateImage() override;
    Image* GetScreenImage() override;
    int GetWidth() const override { return mDD.mPresentationRect.mWidth; }
    int GetHeight() const override { return mDD.mPresentationRect.mHeight; }
    bool Is3D() const override { return mDD.mIs3D; }
    bool Is3DSupported() const override { return mDD.Is3DSupported(); }
    bool Is3DRecommended() const override { return mDD.Is3DRecommended(); }
    void SetVideoOnlyDraw(bool videoOnly) override { mDD.SetVideoOnlyDraw(videoOnly); }
    CriticalSection& GetLock() override { return mDD.GetLock(); }

    DDInterface& GetInterface() { return mDD; }

private:
    DDInterface mDD;
};

} // namespace Vell
