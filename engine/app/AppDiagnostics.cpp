// Developer diagnostics: the frame-rate, mouse-position and demo-clock overlays in the corner of the screen, the idle
// test that lets the system screen saver start over a windowed game left alone, the video statistics box and the
// image report (an HTML page with a thumbnail and a PNG copy of every image in memory).
#include "engine/app/DevDiagnostics.h"
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/DDImage.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/ScreenSaverSettings.h"
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <vector>

namespace Vell {

// Works in one pass, character by character, so an ampersand produced by a replacement is never
// escaped a second time: a<b&c becomes a&lt;b&amp;c. Both quote kinds are replaced too, so the
// result also fits inside a quoted attribute value.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Creates the diagnostics state on first use. Code that only asks about it tests mDiagnostics
// instead, so that asking does not bring it into being.
DevDiagnostics& VellAppBase::Diagnostics() {
    if (!mDiagnostics) mDiagnostics = std::make_unique<DevDiagnostics>();
    return *mDiagnostics;
}

// Reads the pointer directly, since a const method cannot go through the creating accessor. Until
// something has created the state, the answer is not idle.
bool VellAppBase::IsIdle() const { return mDiagnostics && mDiagnostics->mIdle; }

// Only leaves a request. The next UpdateFpsOverlay acts on it without waiting for its second to
// run out, and shows 0 until a full period has been counted.
void VellAppBase::RestartFpsOverlay() { Diagnostics().mRestartRequested = true; }

// ----- overlays

namespace {

// One font per slot, made at its first use and owned by the diagnostics state. The returned
// pointer is borrowed.
SysFont* OverlayFont(DevDiagnostics& d, int which) {
    if (!d.mFonts[which]) d.mFonts[which] = std::make_unique<SysFont>("Tahoma", 8);
    return d.mFonts[which].get();
}

// White text on opaque black, on the baseline at the font's ascent. The drawing marks the image changed itself, and
// a display image keeps the copy it drew on.
void DrawOverlayText(MemoryImage* image, Font* font, const std::string& text) {
    Graphics g(image);
    g.SetFont(font);
    g.SetColor(Color(0, 0, 0, 255));
    // The same image is drawn on again and again, so the fill has to come first: it covers the
    // previous text, which may have been longer.
    g.FillRect(0, 0, image->mWidth, image->mHeight);
    g.SetColor(Color(255, 255, 255, 255));
    g.DrawString(text, 2, font->mAscent);
}

} // namespace

// The frame rate and the mouse position share one image, and the demo clock has its own because it
// can be on screen together with either. The size is fixed when the image is first made; the
// shared one takes its height from the frame-rate font, which OverlayFont builds with the same
// face and size as the mouse font.
MemoryImage* VellAppBase::OverlayImage(bool clock) {
    DevDiagnostics& d = Diagnostics();
    std::unique_ptr<MemoryImage>& image = clock ? d.mClockImage : d.mOverlayImage;
    if (!image) {
        Font* font = OverlayFont(d, clock ? DevDiagnostics::FONT_CLOCK : DevDiagnostics::FONT_FPS);
        // Without a display a plain memory image stands in, so the update methods can draw without
        // testing for one.
        image = mDisplay ? mDisplay->CreateImage() : std::make_unique<MemoryImage>();
        image->Create(50, font->mHeight + 4);
        image->SetAlphaFlags(false, false);
        image->SetVolatileFlag(true);
    }
    return image.get();
}

void VellAppBase::UpdateFpsOverlay() {
    DevDiagnostics& d = Diagnostics();
    // Counts calls, so the rate is right only if this runs once per frame. The early return below
    // must come after the count.
    ++d.mFrameCount;
    const double elapsed = d.mFpsTimer.GetDuration();
    // A new figure appears about once a second; a pending restart request cuts the period short.
    if (elapsed < 1000 && !d.mRestartRequested) return;
    d.mFpsTimer.Start();
    if (d.mRestartRequested) {
        d.mLastFps = 0;
        d.mRestartRequested = false;
    } else {
        // Divides by the time that really passed, not by a nominal second: 61 frames in 1016 ms
        // give 60.04, shown as 60.
        d.mLastFps = static_cast<int>(std::lround(d.mFrameCount * 1000.0 / elapsed));
    }
    d.mFrameCount = 0;
    DrawOverlayText(OverlayImage(false), OverlayFont(d, DevDiagnostics::FONT_FPS), StrFormat("FPS: %d", d.mLastFps));
    // The frame time beside the rate: a low rate says little without what an update and a draw cost.
    d.mLastUpdateMs = d.mUpdates > 0 ? d.mUpdateMs / d.mUpdates : 0;
    d.mLastDrawMs = d.mDraws > 0 ? d.mDrawMs / d.mDraws : 0;
    // Sums and counts are cleared together, so that the next averages cover only the new period.
    d.mUpdateMs = d.mDrawMs = 0;
    d.mUpdates = d.mDraws = 0;
    Font* font = OverlayFont(d, DevDiagnostics::FONT_FPS);
    if (!d.mFrameTimeImage) {
        d.mFrameTimeImage = mDisplay ? mDisplay->CreateImage() : std::make_unique<MemoryImage>();
        d.mFrameTimeImage->Create(150, font->mHeight + 4);
        d.mFrameTimeImage->SetAlphaFlags(false, false);
        d.mFrameTimeImage->SetVolatileFlag(true);
    }
    DrawOverlayText(d.mFrameTimeImage.get(), font,
                    StrFormat("update %.2f  draw %.2f ms", d.mLastUpdateMs, d.mLastDrawMs));
}

// Adds a measured time to the sums that UpdateFpsOverlay averages. The ms value covers all count
// updates or draws together. Nothing is gathered unless the frame-rate overlay is showing, because
// only that method clears the sums.
void VellAppBase::AddFrameTime(bool draw, double ms, int count) {
    if (!mShowOverlay || mOverlayKind != 0) return;
    DevDiagnostics& d = Diagnostics();
    (draw ? d.mDrawMs : d.mUpdateMs) += ms;
    (draw ? d.mDraws : d.mUpdates) += count;
}

void VellAppBase::UpdateMouseOverlay(int x, int y) {
    DevDiagnostics& d = Diagnostics();
    DrawOverlayText(OverlayImage(false), OverlayFont(d, DevDiagnostics::FONT_MOUSE), StrFormat("%d,%d", x, y));
}

void VellAppBase::UpdateDemoClockOverlay() {
    DevDiagnostics& d = Diagnostics();
    const std::uint32_t now = ClockMillis();
    // The clock counts demo time, so it is redrawn once per demo second: at a speed factor of 2
    // that is every 500 ms. A factor of zero or less falls back to one real second, which also
    // avoids the division by zero.
    const double interval = mSpeedFactor > 0 ? 1000.0 / mSpeedFactor : 1000.0;
    // The difference of the unsigned times is read as signed, so it stays right when the
    // millisecond counter wraps. mClockShown lets the very first call through, when there is no
    // earlier refresh to compare with.
    if (d.mClockShown && static_cast<double>(static_cast<std::int32_t>(now - d.mLastClockRefresh)) < interval) return;
    d.mClockShown = true;
    d.mLastClockRefresh = now;
    const int total = mDemoRecorder ? mDemoRecorder->Header().mTotalUpdates : 0;
    // Time left, from the updates still to play: 6000 updates at 10 ms each are 60 seconds, shown
    // as 00:01:00. Widening before the multiplication keeps long demos from overflowing an int,
    // and the lower bound shows zero once the demo has run past its total or when there is no
    // recorder.
    const long long seconds = std::max(0LL, static_cast<long long>(total - mUpdateCount) * mFrameTime / 1000);
    DrawOverlayText(OverlayImage(true), OverlayFont(d, DevDiagnostics::FONT_CLOCK),
                    StrFormat("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                              static_cast<int>(seconds % 60)));
}

// The overlays are refreshed only while they are shown, but the idle test runs either way.
void VellAppBase::RefreshDiagnostics(std::uint32_t now) {
    if (mShowOverlay) {
        if (mOverlayKind == 0) UpdateFpsOverlay();
        else UpdateMouseOverlay(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
        if (DemoPlaying()) UpdateDemoClockOverlay();
    }
    RunIdleTestWhenDue(now);
}

void VellAppBase::RunIdleTestWhenDue(std::uint32_t now) {
    // The test is run when its interval has passed, or early when input arrived during idle. With
    // a last check at 10000 and input at 10200, a call at 10250 tests at once and does not wait
    // for the interval.
    DevDiagnostics& d = Diagnostics();
    // Idle, input since the last test is tested at once: a second later it could already count as older than the
    // shortest limit, and the window would stay idle under the user's hand.
    const bool inputWhileIdle = d.mIdle && static_cast<std::int32_t>(mLastInputTime - d.mLastIdleCheck) >= 0;
    if (!inputWhileIdle && MillisUntilIdleTest(now) > 0) return;
    d.mIdleChecked = true;
    // Recorded before the test, so input older than this check no longer counts as new. While a
    // running screen saver keeps the window idle, the same input therefore does not force a test
    // on every call.
    d.mLastIdleCheck = now;
    CheckIdle(now);
}

// Zero means a test is due, which holds before the first one. The added 1 makes the test due only
// when more than the interval has passed: at exactly the interval, 1 ms is still left.
int VellAppBase::MillisUntilIdleTest(std::uint32_t now) {
    const DevDiagnostics& d = Diagnostics();
    if (!d.mIdleChecked) return 0;
    return std::max(0, kIdleTestIntervalMs + 1 - static_cast<std::int32_t>(now - d.mLastIdleCheck));
}

void VellAppBase::DrawDiagnosticOverlays() {
    // Nothing is drawn until an update has made the shared image, since the positions of the other
    // two overlays are derived from its size.
    if (!mShowOverlay || !mDiagnostics || !mDiagnostics->mOverlayImage || !mDisplay) return;
    Image* screen = mDisplay->GetScreenImage();
    if (!screen) return;
    mWidgetManager->mWholeFrame = true; // drawn over the frame: the widgets cannot tell it apart from their own
    MemoryImage* overlay = mDiagnostics->mOverlayImage.get();
    Graphics g(screen);
    // Ten pixels from the right and bottom edges: on a screen 800 wide, the 50-wide overlay starts
    // at 740, and the 150-wide frame times to its left at 585, with a gap of 5.
    const int overlayX = screen->mWidth - overlay->mWidth - 10, overlayY = screen->mHeight - overlay->mHeight - 10;
    g.DrawImage(overlay, overlayX, overlayY);
    // The frame-time image stays in memory after a switch to the mouse overlay, so the kind is
    // tested here to keep old figures off the screen.
    if (MemoryImage* times = mDiagnostics->mFrameTimeImage.get(); times && mOverlayKind == 0)
        g.DrawImage(times, overlayX - times->mWidth - 5, overlayY);
    // The clock sits above the overlay. With a screen 600 high and both images 17 high, the
    // overlay starts at 573 and the clock at 551, which leaves 5 pixels between them.
    if (MemoryImage* clock = mDiagnostics->mClockImage.get(); clock && DemoPlaying())
        g.DrawImage(clock, screen->mWidth - clock->mWidth - 10,
                    screen->mHeight - overlay->mHeight - clock->mHeight - 15);
}

// ----- idle test

void VellAppBase::CheckIdle(std::uint32_t now) {
    DevDiagnostics& d = Diagnostics();
    if (IsScreenSaverMode() || !mIsWindowed) {
        // Switched to full screen while idle (by a key, which is input): nothing would ever end the idle state.
        if (d.mIdle) {
            d.mIdle = false;
            mWidgetManager->MarkAllDirty();
        }
        return;
    }
    // The system settings are kept for ten seconds between readings, so a change made by the user
    // takes effect with that delay.
    if (!d.mSettingsRead || static_cast<std::int32_t>(now - d.mLastSettingsRead) > 10000) {
        d.mSettingsRead = true;
        d.mLastSettingsRead = now;
        const ScreenSaverSettings settings = QueryScreenSaverSettings();
        // The window goes idle two seconds before the system's own timeout: 600 seconds give a
        // limit of 598000 ms. The lower bound keeps very short timeouts at one second, never at
        // zero or below.
        d.mIdleLimitMs = std::max(1, settings.mTimeoutSeconds - 2) * 1000;
        d.mScreenSaverActive = settings.mActive;
        if (!settings.mActive) d.mIdle = false;
    }
    if (!d.mScreenSaverActive) return;
    // The last input the window layer saw, never later than now.
    const std::uint32_t lastInput = static_cast<std::int32_t>(now - mLastInputTime) < 0 ? now : mLastInputTime;
    const std::int64_t quiet = static_cast<std::int32_t>(now - lastInput);
    if (d.mIdle) {
        // The running state is asked afresh at each test while idle, not taken from the ten-second
        // copy. As long as the saver runs, the window stays idle even if input has arrived.
        if (QueryScreenSaverSettings().mRunning || quiet >= d.mIdleLimitMs) return;
        d.mIdle = false;
        // Everything is repainted on the way out of idle.
        mWidgetManager->MarkAllDirty();
    } else if (quiet > d.mIdleLimitMs) {
        d.mIdle = true;
    }
}

// ----- video statistics

namespace {

// The texture formats as the statistics and the image report name them, in the order the statistics list them.
struct TextureFormatName {
    std::uint32_t mFormat;
    const char* mName;
};
// ShowVideoStats indexes its counters by position in this table and sizes them from it, so a
// format added here gets its own line there and its name in the image report.
constexpr TextureFormatName kTextureFormats[] = {
    {TEXFMT_A8R8G8B8, "A8R8G8B8"}, {TEXFMT_A4R4G4B4, "A4R4G4B4"}, {TEXFMT_R5G6B5, "R5G6B5"}, {TEXFMT_PAL8, "Palette8"}};

// Rounds down to whole kilobytes, so 1536 bytes show as 1. The upper bound is applied before the
// cast, because a larger value would not fit the int.
std::string KiloBytes(std::uint64_t bytes) {
    return CommaSeparate(static_cast<int>(std::min<std::uint64_t>(bytes / 1024, 0x7FFFFFFF)));
}

} // namespace

void VellAppBase::ShowVideoStats() {
    std::uint64_t totalVideo = 0, freeVideo = 0;
    // A failed query may have left either value half set, so both are cleared and the box shows
    // 0/0.
    if (!mDisplay || !mDisplay->GetVideoMemory(totalVideo, freeVideo)) totalVideo = freeVideo = 0;
    const std::uint64_t textureBytes = mDisplay ? mDisplay->TextureBytes() : 0;
    int count[std::size(kTextureFormats)] = {};
    std::uint64_t bytes[std::size(kTextureFormats)] = {};
    {
        // The lock covers only the walk over the image list and is released before the message box
        // opens, so it is not held while the user reads.
        std::lock_guard<CriticalSection> lock(ImageLock());
        for (MemoryImage* image : mMemoryImages) {
            // Images without texture data are passed over. A texture whose format is not in the
            // table is counted in none of the lines, so the lines need not add up to the texture
            // memory total.
            if (!image->mD3DData) continue;
            for (std::size_t f = 0; f < std::size(kTextureFormats); ++f)
                if (image->mD3DData->format == kTextureFormats[f].mFormat) {
                    ++count[f];
                    bytes[f] += image->mD3DData->byteSize;
                }
        }
    }
    const char* support = Is3DRecommended() ? "Recommended" : Is3DSupported() ? "Supported" : "Unsupported";
    std::string text = StrFormat("3D-Mode is %s (3D is %s on this system)\r\n\r\n", Is3DAccelerated() ? "On" : "Off",
                                 support);
    text += StrFormat("Num Images: %d\r\n", static_cast<int>(GetMemoryImageCount()));
    text += StrFormat("Num Sounds: %d\r\n", mSoundManager ? mSoundManager->GetNumSounds() : 0);
    // Used memory is total minus free. Free is capped at the total because the subtraction is
    // unsigned and would otherwise wrap to a huge number.
    text += StrFormat("Video Memory: %s/%s KB\r\n", KiloBytes(totalVideo - std::min(freeVideo, totalVideo)).c_str(),
                      KiloBytes(totalVideo).c_str());
    text += StrFormat("Texture Memory: %s KB\r\n", KiloBytes(textureBytes).c_str());
    for (std::size_t f = 0; f < std::size(kTextureFormats); ++f)
        text += StrFormat("%s: %d - %s KB\r\n", kTextureFormats[f].mName, count[f], KiloBytes(bytes[f]).c_str());
    MsgBox(text, "Video Stats");
    // The time spent looking at the box is not caught up afterwards.
    mLastRedrawTime = ClockMillis();
    ResetUpdateTimer();
}

// ----- image report

namespace {

// What one image holds, in bytes per part.
struct ImageMemory {
    // Borrowed from the application's image list, and left null in the record that holds the
    // totals.
    MemoryImage* mImage = nullptr;
    long long mBits = 0, mPalette = 0, mSurface = 0, mTexture = 0, mNative = 0, mRLAlpha = 0, mRLAdditive = 0;
    long long Total() const { return mBits + mPalette + mSurface + mTexture + mNative + mRLAlpha + mRLAdditive; }
};

// Works the sizes out from the dimensions and from which buffers exist, except for the texture,
// which carries its own byte count. A 100 x 50 image has an area of 5000: its pixels count 20000
// bytes, its palette form 6024 and each run-length buffer 5000.
ImageMemory MeasureImage(MemoryImage* image) {
    ImageMemory m;
    m.mImage = image;
    // Widened before multiplying, so that large dimensions do not overflow an int.
    const long long area = static_cast<long long>(image->mWidth) * image->mHeight;
    if (image->mBits) m.mBits = area * 4;
    if (const DDImage* display = dynamic_cast<const DDImage*>(image); display && display->HasSurface())
        m.mSurface = area * 4;
    if (image->mColorIndices) m.mPalette = area + 1024;
    if (image->mNativeAlphaData) m.mNative = static_cast<long long>(image->mNativeCount) * 4;
    if (image->mRLAlphaData) m.mRLAlpha = area;
    if (image->mRLAdditiveData) m.mRLAdditive = area;
    if (image->mD3DData) m.mTexture = static_cast<long long>(image->mD3DData->byteSize);
    return m;
}

// Values above 2,147,483,647 are shown as that number, because the formatting goes through an int.
std::string Commas(long long value) {
    return CommaSeparate(static_cast<int>(std::min<long long>(value, 0x7FFFFFFF)));
}

// An absent part still yields a cell, with a non-breaking space in it, so the columns stay aligned
// from row to row.
std::string PartCell(const char* name, long long bytes) {
    return bytes > 0 ? "<TD>" + std::string(name) + "<BR>" + Commas(bytes) + "</TD>" : "<TD>&nbsp;</TD>";
}

// A format missing from the table leaves the name line blank, but the byte count is still shown.
std::string TextureCell(const TextureData* texture) {
    if (!texture) return "<TD>&nbsp;</TD>";
    const char* name = "";
    for (const TextureFormatName& f : kTextureFormats)
        if (f.mFormat == texture->format) name = f.mName;
    return "<TD>Texture<BR>" + std::string(name) + "<BR>" + Commas(static_cast<long long>(texture->byteSize)) + "</TD>";
}

std::string FlagCell(const char* name, bool set) { return set ? "<TD>" + std::string(name) + "</TD>" : "<TD>&nbsp;</TD>"; }

// A 64 x 64 sample of the image at the cell centres.
bool WriteThumbnail(const std::string& path, MemoryImage* image) {
    const std::uint32_t* pixels = image->GetPixels();
    ImageLib::Image thumb;
    if (!pixels || image->mWidth <= 0 || image->mHeight <= 0 || !thumb.Allocate(64, 64)) return false;
    for (int y = 0; y < 64; ++y) {
        const int sy = static_cast<int>((y + 0.5) * image->mHeight / 64);
        for (int x = 0; x < 64; ++x) {
            const int sx = static_cast<int>((x + 0.5) * image->mWidth / 64);
            thumb.GetBits()[y * 64 + x] = pixels[static_cast<std::size_t>(sy) * image->mWidth + sx];
        }
    }
    // The proportions are lost in the square sample; the page restores them by giving the
    // thumbnail the width and height of the original.
    return ImageLib::WriteJPEGImage(path, thumb);
}

bool WriteWholeImage(const std::string& path, MemoryImage* image) {
    const std::uint32_t* pixels = image->GetPixels();
    ImageLib::Image copy;
    if (!pixels || !copy.Allocate(image->mWidth, image->mHeight, false)) return false;
    // Copies the pixels as one block, which relies on GetPixelCount matching the width times
    // height allocated above.
    std::copy(pixels, pixels + image->GetPixelCount(), copy.GetBits());
    return ImageLib::WritePNGImage(path, copy);
}

// Makes the report folder afresh. The folder must lie in an absolute application-data folder; a link standing in
// its place is removed as a link, and the tree below is deleted without following links, so the report can never
// delete or write outside that folder.
bool PrepareDumpFolder(const std::string& folder) {
    std::error_code error;
    // symlink_status looks at the link itself, not at its target. This has to come before the
    // Exists test and the tree deletion, so that a link is removed as a single entry.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder, error)))
        std::filesystem::remove(folder, error);
    if (FileSystem::Exists(folder)) FileSystem::DeleteFolderTree(folder);
    // Creation is tried up to ten times with 100 ms between tries, about a second in all, before
    // giving up. The folder is made with access for its owner only, and a result that turns out to
    // be a link does not count as success.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (FileSystem::MakeFolder(folder, 0700) &&
            !std::filesystem::is_symlink(std::filesystem::symlink_status(folder, error)))
            return true;
        SleepMillis(100);
    }
    return false;
}

} // namespace

// Measures all images, sorts them, then writes the page row by row along with the two picture
// files for each. The result tells only whether the page itself was written; a thumbnail or PNG
// that fails does not change it.
bool VellAppBase::DumpImages() {
    const std::string base = mAppDataFolder;
    if (base.empty() || base.front() != '/') {
        MsgBox("The image report needs the application-data folder, which is not known.", "Image Report",
               MB_ICONERROR);
        return false;
    }
    // The separator is added only if the base folder does not already end in one.
    const std::string folder = base + (base.back() == '/' ? "" : "/") + "_dump";
    if (!PrepareDumpFolder(folder)) {
        MsgBox("Unable to create the folder " + folder + " for the image report.", "Image Report", MB_ICONERROR);
        ResetUpdateTimer();
        return false;
    }

    std::vector<ImageMemory> images;
    {
        std::lock_guard<CriticalSection> lock(ImageLock());
        // All sizes are taken before the loop below asks for pixels, so nothing that fetching them
        // might allocate enters the figures.
        for (MemoryImage* image : mMemoryImages) images.push_back(MeasureImage(image));
    }
    // Largest first. The stable sort leaves images of equal size in list order.
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageMemory& a, const ImageMemory& b) { return a.Total() > b.Total(); });
    ImageMemory totals;
    long long grandTotal = 0;
    for (const ImageMemory& m : images) {
        grandTotal += m.Total();
        totals.mBits += m.mBits;
        totals.mPalette += m.mPalette;
        totals.mSurface += m.mSurface;
        totals.mTexture += m.mTexture;
        totals.mNative += m.mNative;
        totals.mRLAlpha += m.mRLAlpha;
        totals.mRLAdditive += m.mRLAdditive;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string html = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    html += std::asctime(&local);
    html += "</B></FONT><BR>\n";
    html += "Total Image Allocation: " + Commas(grandTotal) + " bytes<BR>";
    html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    for (std::size_t n = 0; n < images.size(); ++n) {
        const ImageMemory& m = images[n];
        MemoryImage* image = m.mImage;
        // The number is the place in the sorted list, so img0000 is the largest image, and the
        // same image can get another number in the next report. Four digits are a minimum; beyond
        // 9999 the names grow longer but stay distinct.
        const std::string number = StrFormat("%04d", static_cast<int>(n));
        html += "<TR>";
        html += "<TD><A HREF=img" + number + ".png><IMG SRC=thumb" + number + ".jpg WIDTH=" +
                std::to_string(image->mWidth) + " HEIGHT=" + std::to_string(image->mHeight) + "></A></TD>";
        html += "<TD ALIGN=RIGHT>" + StrFormat("%d x %d<BR>%s bytes", image->mWidth, image->mHeight,
                                               Commas(m.Total()).c_str()) + "</TD>";
        html += PartCell("mBits", m.mBits) + PartCell("Palletized", m.mPalette) + PartCell("DDSurface", m.mSurface);
        html += TextureCell(image->mD3DData);
        html += FlagCell("Volatile", image->mIsVolatile) + FlagCell("Forced", image->mAlphaFixed) +
                FlagCell("HasAlpha", image->mHasAlpha) + FlagCell("HasTrans", image->mHasTrans);
        html += PartCell("NativeAlpha", m.mNative) + PartCell("RLAlpha", m.mRLAlpha) +
                PartCell("RLAdditive", m.mRLAdditive);
        // The path is the one piece of free text in the row, so it is escaped before it goes into
        // the page.
        html += image->mFilePath.empty() ? "<TD>&nbsp;</TD>" : "<TD>" + EscapeHtml(image->mFilePath) + "</TD>";
        html += "</TR>";
        WriteThumbnail(folder + "/thumb" + number + ".jpg", image);
        WriteWholeImage(folder + "/img" + number + ".png", image);
    }
    html += "<TR><TD>Totals</TD><TD>" + Commas(grandTotal) + "</TD>";
    for (long long part : {totals.mBits, totals.mPalette, totals.mSurface, totals.mTexture})
        html += "<TD>" + Commas(part) + "</TD>";
    // Empty cells under the four flag columns, and one more below for the path, bring this row to
    // the same 14 columns as the image rows. A column added above needs its counterpart here.
    html += "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>";
    for (long long part : {totals.mNative, totals.mRLAlpha, totals.mRLAdditive}) html += "<TD>" + Commas(part) + "</TD>";
    html += "<TD>&nbsp;</TD></TR>";
    html += "</TABLE></CENTER></BODY></HTML>";
    const bool written = FileSystem::WriteFileBelow(folder, "imagelist.html", html.data(), html.size());
    // Writing the pictures can take long; the timer is reset so that this time is not caught up
    // with updates.
    ResetUpdateTimer();
    return written;
}

} // namespace Vell
