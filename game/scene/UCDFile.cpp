// Scene files, the image cache and the number parsers of the comic-scene player.
#include "game/scene/UCD.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "game/scene/Scramble.h"
#include "game/script/ScriptFiles.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Vell {

void UCDHost::EchoError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

UCD::UCD(UCDHost& host) : mHost(host) { mVisible = false; }

UCD::~UCD() = default;

// The line of the command at fault, not where reading has got to: a skip to the end of the text would name a line
// after the last.
std::string UCD::Place(size_t at) const {
    const size_t upTo = std::min(at, mScript.size());
    const long line = 1 + std::count(mScript.begin(), mScript.begin() + static_cast<std::ptrdiff_t>(upTo), '\n');
    return StrFormat("%s, line %ld: ", mFileName.c_str(), line);
}

// A comic that loops over a faulty command says so once for each place and text.
bool UCD::FirstReport(const std::string& text, size_t at) { return mReported.First(std::min(at, mScript.size()), text); }

void UCD::Error(const std::string& text, size_t at) {
    // The box keeps the player's words; the one-line form names the comic's file and line.
    if (!FirstReport(text, at))
        return;
    mHost.EchoError(Place(at) + text);
    mHost.ShowMessage("Scene error", text);
}

bool UCD::GameFile(const std::string& name, std::span<const char* const> endings, std::string& path) {
    if (GameFilePath(name, std::string(), path, endings))
        return true;
    Error(OutsideGameFolderMessage(name));
    return false;
}

bool UCD::PictureFile(const std::string& name, std::string& path) {
    if (SpellGameFilePath(name, std::string(), path) && GameFolderHolds(ImageLib::ImageFilesTried(path), std::string()))
        return true;
    path.clear();
    Error(OutsideGameFolderMessage(name));
    return false;
}

void UCD::Warning(const std::string& text, size_t at) {
    if (FirstReport(text, at))
        mHost.Warn(Place(at) + text);
}

void UCD::PlayScene(const std::string& name) {
    mSceneName = name;
    Load("|file|" + name);
}

// Off stage on the side a character enters from: right of the screen for a negative direction, else left of it.
void UCD::OffStage(Character& c) {
    const double x = c.direction < 0 ? kScreenWidth : -ImageWidth(c.image);
    c.x = x;
    c.targetX = static_cast<int>(x);
}

void UCD::Load(const std::string& source) {
    mKeepSceneStill = false;
    mScript.clear();
    const std::string prefix = "|file|";
    const std::string name = source.compare(0, prefix.size(), prefix) == 0 ? source.substr(prefix.size()) : source;
    std::vector<uint8_t> bytes;
    bool read = false;
    // Read as a scene script is: one byte past the ceiling, so that a larger file is never read whole.
    if (mHost.FileExists(name + ".ucd")) {
        mFileName = name + ".ucd";
        read = mHost.ReadFileUpTo(mFileName, bytes, kMaxScriptBytes + 1);
    } else if (mHost.FileExists(name + ".scx")) {
        mFileName = name + ".scx";
        read = mHost.ReadFileUpTo(mFileName, bytes, kMaxScriptBytes + 1);
        if (read)
            ScrambleBytes(bytes);
    }
    if (!read) {
        mHost.ShowMessage("", "There's no such dialog: " + name);
        mState = "Done";
        return;
    }
    for (Character& c : mCharacters) {
        c.speech.clear();
        c.lineSpacing = -1;
        OffStage(c);
    }
    mCurrent = 0;
    // Whole lines only: half a line could end inside a command, which would be told as a fault it does not have.
    const bool cut = bytes.size() > kMaxScriptBytes;
    if (cut) {
        const auto lineEnd = std::find(std::make_reverse_iterator(bytes.begin() + kMaxScriptBytes), bytes.rend(), '\n');
        bytes.resize(static_cast<size_t>(bytes.rend() - lineEnd));
    }
    // Every line ends "\r\n", the last one too; carriage returns of the file are dropped.
    std::string text;
    text.reserve(bytes.size() + 2);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        for (size_t i = start; i < end; ++i)
            if (bytes[i] != '\r')
                text += static_cast<char>(bytes[i]);
        text += "\r\n";
        start = end + 1;
    }
    Start(text);
    if (cut)
        Error(StrFormat("The comic grows beyond %zu bytes; the rest is left out", kMaxScriptBytes), mScript.size());
}

void UCD::Start(const std::string& text) {
    mMuted = false;
    mDrawn = true;
    mScript = text;
    mRead = 0;
    mCommandAt = 0;
    mReported.Forget();
    mState = "Reading";
    mStepTime = mHost.Now();
    SetVisible(true);
    if (mParent)
        mParent->BringToFront(this);
    mLineColumn = 0;
    mPressed = -1;
    for (Character& c : mCharacters) {
        c.speech.clear();
        c.lineSpacing = -1;
    }
    mFadeLength = 0;
    mCurrent = 0;
    mPauseLength = 0;
    mAnimCounter = 0;
    mHasDrawContext = false;
    mWindow = {0, 0, 0, 0};
    mIgnoreClicks = false;
    mTypingDelay = 40;
}

int UCD::GetImage(const std::string& name) {
    for (size_t i = 0; i < mImages.size(); ++i)
        if (mImages[i].name == name)
            return static_cast<int>(i);
    if (mImages.size() >= static_cast<size_t>(kMaxImages))
        return -1;
    CachedImage image;
    image.name = name;
    std::string path;
    if (PictureFile(name, path)) {
        image.picture = mHost.LoadImage(path);
        if (!image.picture)
            Error("Image " + name + " " + ImageLib::DescribeLoadFailure(path) + ".");
    }
    // A picture that is missing, or named outside the game's folder, stands as the placeholder.
    if (!image.picture)
        image.picture = mHost.LoadImage("images/404");
    if (image.picture) {
        image.width = image.picture->GetWidth();
        image.height = image.picture->GetHeight();
    }
    mImages.push_back(std::move(image));
    return static_cast<int>(mImages.size() - 1);
}

void UCD::PurgeTempImages() {
    // Indices into the cache shift when entries go: characters and frames that used a purged image lose it, the
    // others are renumbered.
    std::vector<int> map(mImages.size(), -1);
    std::vector<CachedImage> kept;
    for (size_t i = 0; i < mImages.size(); ++i) {
        if (mImages[i].temporary)
            continue;
        map[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(mImages[i]));
    }
    mImages = std::move(kept);
    auto remap = [&](int& image) { image = image >= 0 && image < static_cast<int>(map.size()) ? map[image] : -1; };
    for (Character& c : mCharacters) {
        remap(c.image);
        for (AnimFrame& f : c.frames)
            remap(f.image);
    }
    for (Picture& p : mPictures)
        remap(p.image);
    for (Button& b : mButtons)
        remap(b.image);
}

int UCD::ParseInt(const std::string& text) {
    if (text.empty()) {
        Error("Some command was not supplied with the necessary parameter.");
        return 0;
    }
    if (text.find_first_not_of("0123456789-") != std::string::npos) {
        Error("Parameter should be integer.");
        return 0;
    }
    int value = 0;
    StringToInt(text, value);
    return value;
}

double UCD::ParseDouble(const std::string& text) {
    if (text.empty()) {
        Error("Some command was not supplied with the necessary parameter");
        return 0;
    }
    if (text.find_first_not_of("0123456789-.") != std::string::npos) {
        Error("Parameter should be double.");
        return 0;
    }
    double value = 0;
    StringToDouble(text, value);
    return std::clamp(value, -kLargestNumber, kLargestNumber);
}

int UCD::ImageWidth(int image) const {
    return image >= 0 && image < static_cast<int>(mImages.size()) ? mImages[image].width : 0;
}
int UCD::ImageHeight(int image) const {
    return image >= 0 && image < static_cast<int>(mImages.size()) ? mImages[image].height : 0;
}

MemoryImage* UCD::ImageOf(int image) const {
    return image >= 0 && image < static_cast<int>(mImages.size()) ? mImages[image].picture.get() : nullptr;
}

UCD::Character* UCD::Current() {
    return mCurrent >= 0 && mCurrent < static_cast<int>(mCharacters.size()) ? &mCharacters[mCurrent] : nullptr;
}

} // namespace Vell
