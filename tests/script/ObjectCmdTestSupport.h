/*
 * Turns what a script statement asks of the outside world into text a test can compare. A
 * statement given to Run goes to the Quest, which holds a pointer to the host, and its calls back
 * come out as lines in the host's mCalls, or in mEchoes for script errors. Music calls go to a
 * list of their own inside mMusic, so the order between a music call and another service's call is
 * not kept. The fixture declares the host before the Quest, so the Quest is destroyed first, while
 * its host still exists. The name helpers hand out references to the Quest's own records, so a
 * test can read and change them in place.
 */
#pragma once
// A scene for the object, drawing, sound and text command tests: scripts and files from memory, every box recorded,
// and the application's services (music, volumes, cursors, screen mode, Flash, fonts, log) replaced by recorders.
#include "ScriptCmdTestSupport.h"
#include "engine/audio/MusicInterface.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/MemoryImage.h"
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace VellTest {

// Ten pixels a character, ascent 8 and height 12, drawing nothing.
class TenPixelFont : public Font {
public:
    TenPixelFont() {
        mAscent = 8;
        mHeight = 12;
    }
    // Counts bytes, so "abc" is 30 wide, and a letter stored as two bytes of UTF-8 would count as
    // 20.
    int StringWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
    Font* Duplicate() override { return new TenPixelFont(*this); }
};

class RecordingMusic : public MusicInterface {
public:
    // Refuses a file named as missing, and one larger than the libraries take.
    bool LoadMusic(int id, const std::string& file) override {
        // Recorded before the checks, so a refused load appears in the list as well.
        mCalls.push_back("load " + std::to_string(id) + " " + file);
        std::error_code error;
        // With an error code file_size does not throw but returns the largest possible value,
        // which would pass for a huge file. The test of error, evaluated after the call, keeps a
        // file that does not exist from counting as too large.
        const bool tooLarge = std::filesystem::file_size(file, error) > kMaxMusicFileBytes && !error;
        return file.find("missing") == std::string::npos && !tooLarge;
    }
    void UnloadMusic(int id) override { mCalls.push_back("unload " + std::to_string(id)); }
    void FadeIn(int id, int offset, double speed, bool noLoop) override {
        // std::to_string writes six decimals, so a speed of 0.5 is recorded as "0.500000".
        mCalls.push_back("fade_in " + std::to_string(id) + " " + std::to_string(offset) + " " + std::to_string(speed) +
                         (noLoop ? " once" : " loop"));
    }
    void FadeOutAll(bool stop, double speed) override {
        mCalls.push_back(std::string(stop ? "fade_out_all stop " : "fade_out_all keep ") + std::to_string(speed));
    }
    std::vector<std::string> mCalls;
};

class ServicesHost : public MemoryScriptHost {
public:
    // Indices 0 to 16 share the one font, which stays a member of the host, so a caller must not
    // delete it.
    Font* GetFont(int index) override { return index >= 0 && index < 17 && mFonts ? &mFont : nullptr; }
    void LogLine(const std::string& text) override { mCalls.push_back("log " + text); }
    void EchoScriptError(const std::string& text) override { mEchoes.push_back(text); }
    MusicInterface* Music() override { return &mMusic; }
    void PlayEffect(int id) override { mCalls.push_back("effect " + std::to_string(id)); }
    void ChangeVolume(Volume which, double volume) override {
        // Indexed by the enumerator's value, so the names must keep the order and number of
        // Volume's enumerators.
        static const char* names[] = {"master", "sfx", "music", "ambient"};
        mCalls.push_back(std::string("volume ") + names[static_cast<int>(which)] + " " + std::to_string(volume));
    }
    void ChangeCursorKind(int kind) override { mCalls.push_back("cursor " + std::to_string(kind)); }
    void ChangeCustomCursors(bool on) override { mCalls.push_back(std::string("custom ") + (on ? "on" : "off")); }
    void ChangeScreenMode(bool windowed) override { mCalls.push_back(windowed ? "windowed" : "full"); }
    void WarpCursor(int x, int y) override { mCalls.push_back("warp " + std::to_string(x) + " " + std::to_string(y)); }
    bool AddFlashMovie(int object, const std::string& file, const Rect& place, bool transparent) override {
        mCalls.push_back("flash " + std::to_string(object) + " " + file + " " + std::to_string(place.mX) + " " +
                         std::to_string(place.mY) + " " + std::to_string(place.mWidth) + "x" +
                         std::to_string(place.mHeight) + (transparent ? " transparent" : ""));
        return true;
    }
    void RestartFlashMovie(int object) override { mCalls.push_back("restart_flash " + std::to_string(object)); }

    TenPixelFont mFont;
    // Set to false to make GetFont return null for every index.
    bool mFonts = true;
    RecordingMusic mMusic;
    std::vector<std::string> mCalls;
    std::vector<std::string> mEchoes;  // the lines for the standard error stream
};

class ObjectCmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is attached before the scene is reset, so anything the reset asks of it is
        // already recorded when the test body starts.
        mQuest = std::make_unique<Quest>(nullptr, 0, &mHost);
        mQuest->ResetScene();
    }
    bool Run(const std::string& statement) { return mQuest->Execute(statement); }
    const std::vector<std::string>& Boxes() const { return mHost.mBoxes; }
    std::string Messages() const {
        std::string all;
        for (const std::string& m : mQuest->mMessages) all += (all.empty() ? "" : " ") + m;
        return all;
    }
    QuestObject& Object(const std::string& name) {
        // The name must exist: the quiet lookup gives -1 for an unknown one, which the cast would
        // turn into a huge index. Being quiet, it shows no box and leaves the object meant by "it"
        // alone.
        return mQuest->mObjects[static_cast<size_t>(mQuest->FindObjectQuiet(name))];
    }
    QuestString& String(const std::string& name) {
        return mQuest->mStrings[static_cast<size_t>(mQuest->FindStringQuiet(name))];
    }
    QuestObject& Make(const std::string& name) {
        mQuest->MakeObject("", name, false, false);
        return Object(name);
    }
    // An object with a picture of one colour in the image table.
    QuestObject& MakeWithImage(const std::string& name, int width, int height, uint32_t color) {
        QuestObject& o = Make(name);
        auto image = std::make_unique<MemoryImage>();
        EXPECT_TRUE(image->Create(width, height));
        std::fill_n(image->GetPixels(), width * height, color);
        image->MarkPixelsChanged();
        // The table entry takes over the image, leaving the local pointer empty, so the object's
        // raw pointer is read back from the entry.
        o.SetImage(mQuest->AddImageEntry(std::move(image), "|test|" + name)->mImage.get());
        return o;
    }
    // Two pixels alike within a blend's rounding in every channel.
    static ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2) {
        // Takes the four bytes in turn, alpha included. With a tolerance of 2, 0xFF102030 is near
        // 0xFF122030 but not 0xFF132030.
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - e) > tolerance)
                return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
        }
        return ::testing::AssertionSuccess();
    }
    static uint32_t Pixel(Image* image, int x, int y) {
        // A null image or one of another kind reads as 0, the same value as a fully transparent
        // black pixel. The coordinates are not checked and must lie inside the image.
        auto* memory = dynamic_cast<MemoryImage*>(image);
        return memory ? memory->GetPixels()[y * memory->GetWidth() + x] : 0;
    }

    ServicesHost mHost;
    std::unique_ptr<Quest> mQuest;
};

} // namespace VellTest
