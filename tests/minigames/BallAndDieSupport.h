#pragma once
// A scene with the die, breakout and pong built as the program builds them, and a host whose files and pictures
// live in memory, so that each test says exactly which model, textures and shadow exist.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MG3D.h"
#include "game/minigames/MGArcanoid.h"
#include "game/minigames/MGPong.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace Vell::Test {

class MemoryFilesHost : public ProbeHost {
public:
    bool SceneFileExists(const std::string& path) override { return mFiles.count(path) || mPictures.count(path); }
    bool ReadSceneFileUpTo(const std::string& path, std::string& out, size_t limit) override {
        const auto found = mFiles.find(path);
        if (found == mFiles.end())
            return false;
        out = found->second.substr(0, limit);
        mLargestRead = std::max(mLargestRead, out.size());
        return true;
    }
    // Pictures are named with their extension; a load names none and takes the .png or the .gif.
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override {
        for (const char* extension : {".png", ".gif"}) {
            const auto found = mPictures.find(path + extension);
            if (found != mPictures.end())
                return Copy(found->second);
        }
        return nullptr;
    }
    static std::unique_ptr<MemoryImage> Copy(const std::vector<uint32_t>& pixelsWithSize) {
        auto image = std::make_unique<MemoryImage>();
        const int width = static_cast<int>(pixelsWithSize[0]), height = static_cast<int>(pixelsWithSize[1]);
        image->Create(width, height);
        std::copy(pixelsWithSize.begin() + 2, pixelsWithSize.end(), image->GetPixels());
        image->MarkPixelsChanged();
        return image;
    }

    std::map<std::string, std::string> mFiles;
    // Width, height, then the pixels.
    std::map<std::string, std::vector<uint32_t>> mPictures;
    size_t mLargestRead = 0;  // the most bytes one read took
};

// A plain picture in the host's form.
inline std::vector<uint32_t> PlainPicture(int width, int height, uint32_t argb) {
    std::vector<uint32_t> picture{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    picture.resize(2 + static_cast<size_t>(width * height), argb);
    return picture;
}

// A cube of side 2 about the origin: twelve triangles, the front, right and top faces written with texture indices
// only, the back, left and bottom ones with normals too; each face takes the whole 2 x 2 texture.
inline const char* kCubeModel =
    "# cube\n"
    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\nvn 0 0 -1\nvn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\n"
    "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n"
    "f 2/1 6/2 7/3\nf 2/1 7/3 3/4\n"
    "f 4/1 3/2 7/3\nf 4/1 7/3 8/4\n"
    "f 6/1/2 5/2/2 8/3/2\nf 6/1/2 8/3/2 7/4/2\n"
    "f 5/1/4 1/2/4 4/3/4\nf 5/1/4 4/3/4 8/4/4\n"
    "f 5/1/6 6/2/6 2/3/6\nf 5/1/6 2/3/6 1/4/6\n";

class BallAndDieScene : public SceneFixture {
public:
    explicit BallAndDieScene(std::vector<MiniGameKind> kinds = {MiniGameKind::Dice3D, MiniGameKind::Arcanoid,
                                                               MiniGameKind::Pong}) {
        mQuest = std::make_unique<Quest>(nullptr, 0, &mFiles);
        mQuest->mConfig = &mConfig;
        mQuest->Resize(0, 0, 800, 600);
        mQuest->ResetScene();
        mFiles.mQuest = mQuest.get();
        mSet.mScene = mQuest.get();
        mQuest->mMiniGames = &mSet;
        const MiniGameFactory all = BuiltInMiniGames();
        MiniGameFactory chosen;
        for (MiniGameKind kind : kinds)
            chosen.Add(kind, [&all, kind](MiniGameSet& set) { return all.Make(kind, set); });
        mSet.Build(chosen, nullptr, 800, 600);
    }
    // The scene goes before the host it talks to.
    ~BallAndDieScene() {
        mSet.Clear();
        mQuest.reset();
    }

    void Do(const std::string& statement) { mQuest->Execute(statement); }
    // A step of the game alone, with the scene's message set emptied first, so the names it posted can be read.
    void Step(MiniGame& game, int count = 1) {
        for (int i = 0; i < count; ++i) {
            mQuest->mMessages.clear();
            game.UpdateF(1.0f);
        }
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const std::string& box : mFiles.mBoxes)
            out.push_back(BoxText(box));
        mFiles.mBoxes.clear();
        mFiles.mCaptions.clear();
        return out;
    }
    // An object showing a plain picture, for the games that take their pictures from objects.
    QuestObject& PictureObject(const std::string& name, int width, int height, uint32_t argb, double x = 0,
                               double y = 0) {
        return Object(name, Picture(width, height, argb), x, y);
    }

    MemoryFilesHost mFiles;
    MiniGameSet mSet;
};

} // namespace Vell::Test
