// Every built-in widget game started in one scene, then a change to the next scene by "switch_to": the new scene is
// open and current before the command stops the games (as the game shell orders it), and then runs an update or two
// with the pointer over its things. Both scenes hold the same objects under the same names in the same slots, so a
// game that reached its objects through whatever scene is current would move, hide, fade or draw on the new scene's.
// The change comes in the pass of the start and in a later pass; a scene deleted under a game is let go.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/minigames/MiniGameTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Vell::Test {
namespace {

using K = MiniGameKind;

// The game shell's part in "switch_to", for scenes without application: the next scene shown and current.
class StackHost : public ProbeHost {
public:
    bool NoteSceneChange(const std::string& /*command*/, const std::string& /*folder*/) override {
        if (mChange)
            mChange();
        return true;
    }
    std::function<void()> mChange;
};

class Scenes;
using Setup = std::function<void(Scenes&, Quest&)>;

struct GameCase {
    K mKind;
    Setup mSetup;
    std::vector<std::string> mStart;  // the statements that set the game going, run in the first scene

    friend void PrintTo(const GameCase& c, std::ostream* os) { *os << InfoOf(c.mKind).mClassName; }
};

// What the player sees of an object.
struct Seen {
    bool mVisible;
    double mOpacity, mX, mY, mTop;
    const Image* mImage;
    uint64_t mPixels;

    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& s, std::ostream* os) {
        *os << (s.mVisible ? "shown" : "hidden") << " opacity " << s.mOpacity << " at " << s.mX << "," << s.mY
            << " top " << s.mTop << " image " << s.mImage << " pixels " << s.mPixels;
    }
};

uint64_t PixelDigest(const Image* image) {
    const auto* memory = dynamic_cast<const MemoryImage*>(image);
    if (!memory || !memory->mBits)
        return 0;
    uint64_t digest = 1469598103934665603ull;
    for (int i = 0; i < memory->mWidth * memory->mHeight; ++i)
        digest = (digest ^ memory->mBits[i]) * 1099511628211ull;
    return digest;
}

class Scenes {
public:
    Scenes() : mConfig(TestConfig()) {
        mConfig.mMiniGameY = 560;  // the jigsaw's scatter area
        mFirst = NewScene();
        mNext = NewScene();
        mFirst->mVisible = true;
        mSet.mScene = mFirst.get();
        mHost.mQuest = mFirst.get();
        mSet.Build(BuiltInMiniGames(), nullptr, 800, 600);
        mHost.mChange = [this] {
            mFirst->mVisible = false;
            mNext->mVisible = true;
            mSet.mScene = mNext.get();
            mHost.mQuest = mNext.get();
        };
        SeedRandom(4357);
    }
    ~Scenes() {
        for (int k = 0; k < kMiniGameCount; ++k)
            if (mSet.Running(static_cast<K>(k))) mSet.Game(static_cast<K>(k))->Stop();
        mFirst.reset();
        mNext.reset();
        mSet.Clear();
    }

    std::unique_ptr<Quest> NewScene() {
        auto scene = std::make_unique<Quest>(nullptr, 0, &mHost);
        scene->mConfig = &mConfig;
        scene->Resize(0, 0, 800, 600);
        scene->ResetScene();
        scene->mMiniGames = &mSet;
        scene->mVisible = false;
        return scene;
    }
    MemoryImage* Picture(int width, int height, uint32_t argb) {
        auto image = std::make_unique<MemoryImage>();
        image->Create(width, height);
        for (int i = 0; i < width * height; ++i) image->GetPixels()[i] = argb;
        image->MarkPixelsChanged();
        mPictures.push_back(std::move(image));
        return mPictures.back().get();
    }
    // A strip of cels, each its own colour (letters, buttons).
    MemoryImage* Strip(int cels, int size) {
        MemoryImage* strip = Picture(cels * size, size, 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < cels * size; ++x)
                strip->GetPixels()[y * cels * size + x] = 0xFF000000u | uint32_t(40 + 50 * (x / size)) << 16 | 0x8040;
        strip->MarkPixelsChanged();
        return strip;
    }
    // The next scene's things stand a little aside from the first's, so that a game putting the first scene's
    // positions into the next one's objects of the same name is seen too.
    void Object(Quest& scene, const std::string& name, MemoryImage* picture, double x, double y) {
        scene.MakeObject(std::string(), name, false, false);
        QuestObject& o = scene.mObjects[static_cast<size_t>(scene.mObjectCount - 1)];
        const double aside = &scene == mNext.get() ? 7 : 0;
        o.SetImage(picture);
        o.mX = x + aside;
        o.mY = y + aside;
        o.UpdateBounds();
    }
    void Object(Quest& scene, const std::string& name, int width, int height, double x, double y) {
        Object(scene, name, Picture(width, height, 0xFF000000u | uint32_t(0x305070 + 0x0B0D0F * scene.mObjectCount)), x,
               y);
    }

    std::vector<Seen> Look(const Quest& scene) const {
        std::vector<Seen> seen;
        for (int i = 1; i < scene.mObjectCount; ++i) {
            const QuestObject& o = scene.mObjects[static_cast<size_t>(i)];
            seen.push_back({o.mVisible, o.mOpacity, o.mX, o.mY, o.mCorners[0].mY, o.mImage, PixelDigest(o.mImage)});
        }
        return seen;
    }

    // One update of the current scene with the games stepped, as the widget manager runs them (games first).
    void Update(Quest& scene) {
        for (int k = 0; k < kMiniGameCount; ++k)
            if (MiniGame* game = mSet.Game(static_cast<K>(k))) game->UpdateF(1.0f);
        scene.UpdateF(1.0f);
    }
    // The player over the scene: a click and a drag on every object, a key.
    void Handle(Quest& scene) {
        for (int i = 1; i < scene.mObjectCount; ++i) {
            const QuestObject& o = scene.mObjects[static_cast<size_t>(i)];
            const int x = TruncToInt(o.mCorners[0].mX) + 5, y = TruncToInt(o.mCorners[0].mY) + 5;
            scene.MouseMove(x, y);
            scene.MouseDown(x, y, 0, 1);
            scene.MouseDrag(x + 30, y + 20);
            scene.MouseUp(x + 30, y + 20, 0, 1);
        }
        scene.KeyChar('A');
    }

    StackHost mHost;
    GameConfig mConfig;
    MiniGameSet mSet;
    std::unique_ptr<Quest> mFirst, mNext;
    std::vector<std::unique_ptr<MemoryImage>> mPictures;
};

void TokenNetObjects(Scenes& s, Quest& q) {
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 4; ++i) s.Object(q, StrFormat("MG_net_%d_%d", i, j), 40, 40, 60 + 40.0 * i, 20 + 40.0 * j);
    for (int k = 1; k <= 4; ++k) s.Object(q, StrFormat("MG_token_%d", k), 30, 20, 0, 0);
}

const GameCase kCases[] = {
    {K::Dice3D, [](Scenes&, Quest&) {}, {"start_mg_3d"}},
    {K::Loupe,
     [](Scenes& s, Quest& q) {
         s.Object(q, "MG_BG", 800, 600, 0, 0);
         s.Object(q, "MG_loupe_over", 100, 100, 0, 0);
         s.Object(q, "MG_loupe_mask", 90, 90, 0, 0);
         s.Object(q, "MG_obj_1", 30, 30, 405, 300);
     },
     {"start_mg_loupe"}},
    {K::Electrics,
     [](Scenes& s, Quest& q) {
         for (const char* name : {"MG_BG", "MG_shadows", "MG_left_input", "MG_low_input", "MG_corner", "MG_straight",
                                  "MG_bulb", "MG_litbulb"})
             s.Object(q, name, 20, 20, 10, 20);
         const char* lines[] = {"LIO|-Q", "PPPPPP", "||||||", "------"};
         for (int r = 0; r < 4; ++r) q.SetString("$line" + std::to_string(r + 1), lines[r]);
     },
     {"start_mg_electrics"}},
    {K::Flashlight,
     [](Scenes& s, Quest& q) {
         s.Object(q, "MG_BG_dark", 800, 600, 0, 0);
         s.Object(q, "MG_BG_light", 800, 600, 0, 0);
         s.Object(q, "MG_flashlight", 60, 40, 0, 0);
         s.Object(q, "MG_flashlightover", 100, 100, 0, 0);
         s.Object(q, "MG_obj_1", 10, 10, 395, 295);
     },
     {"start_mg_flashlight"}},
    {K::Comp,
     [](Scenes& s, Quest& q) {
         s.Object(q, "MG_Font", s.Strip(6, 20), 0, 0);
         s.Object(q, "MG_Buttons", s.Strip(5, 30), 0, 0);
         s.Object(q, "board", 300, 200, 100, 100);
         q.SetString("$buttons_x", "100,140 180, 220,260");
         q.SetString("$buttons_y", "400 400 400 400 400");
         q.SetString("$buttons_c", "A,B,C,D,E");
         q.SetString("$the_word", "ABBA CAB DAD");
     },
     {"prepare_mg_comp board 100 100", "start_mg_comp"}},
    {K::Gears,
     [](Scenes& s, Quest& q) {
         s.Object(q, "MG_start", 100, 100, 100, 300);
         s.Object(q, "MG_finish", 100, 100, 370, 300);
         for (int p = 1; p <= 2; ++p) s.Object(q, "MG_GP" + std::to_string(p), 40, 40, 80 + 90 * p, 280);
         for (int n = 1; n <= 2; ++n) s.Object(q, StrFormat("MG_gear_%02d", n), 100, 100, 150.0 * n, 450);
     },
     {"prepare_mg_gears", "start_mg_gears"}},
    {K::Puzzle,
     [](Scenes& s, Quest& q) {
         for (int n = 1; n <= 4; ++n) s.Object(q, StrFormat("MG_p_%d", n), 50, 50, 100 + 50 * ((n - 1) % 2), 100 + 50 * ((n - 1) / 2));
     },
     {"start_mg_puzzle"}},
    {K::Compare, [](Scenes&, Quest&) {}, {"start_mg_compare"}},
    {K::Match3, TokenNetObjects, {"start_mg_match3"}},
    {K::Bloppit,
     [](Scenes& s, Quest& q) {
         TokenNetObjects(s, q);
         s.Object(q, "MG_mask", 8, 8, 0, 0);
         s.Object(q, "MG_HL", 36, 26, 0, 0);
     },
     {"start_mg_bloppit"}},
    {K::Memento, [](Scenes& s, Quest& q) { s.Object(q, "MG_image", 120, 90, 0, 0); }, {"start_mg_memento"}},
    {K::Arcanoid,
     [](Scenes& s, Quest& q) {
         for (int n = 1; n <= 3; ++n) s.Object(q, StrFormat("MG_brick_%d", n), 40, 16, 0, 0);
         s.Object(q, "MG_bat", 80, 12, 0, 0);
         s.Object(q, "MG_ball", 16, 16, 0, 0);
     },
     {"start_mg_arcanoid"}},
    {K::Pong,
     [](Scenes& s, Quest& q) {
         s.Object(q, "MG_bat1", 12, 80, 0, 0);
         s.Object(q, "MG_bat2", 20, 60, 0, 0);
         s.Object(q, "MG_ball", 16, 16, 0, 0);
     },
     {"start_mg_pong"}},
    {K::Scrabble,
     [](Scenes& s, Quest& q) {
         s.Object(q, "MG_Scrabble_Font", s.Strip(5, 20), 0, 0);
         s.Object(q, "MG_Scrabble_Pad_cyan", 24, 24, 0, 0);
         s.Object(q, "MG_Scrabble_Pad_green", 24, 24, 0, 0);
         s.Object(q, "board", 300, 200, 100, 100);
         q.SetString("$scrabble_font", "ABCDE");
         q.SetString("$scrabble_words", "BAD");
     },
     {"prepare_mg_scrabble board 100 100", "start_mg_scrabble"}},
    {K::Jumble,
     [](Scenes& s, Quest& q) {
         s.Object(q, "board", 300, 200, 100, 100);
         q.SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz");
         q.SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
         q.SetString("$jumble_words", "tea milk");
     },
     {"prepare_mg_jumble board 100 100 6 6", "start_mg_jumble"}},
    {K::SplitWords,
     [](Scenes& s, Quest& q) {
         s.Object(q, "board", 300, 200, 100, 100);
         q.SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz");
         q.SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
         q.SetString("$split_words", "A-B-C D-E-F");
     },
     {"prepare_mg_split board 100 100", "start_mg_split"}},
    {K::Box,
     [](Scenes& s, Quest& q) {
         for (int n = 1; n <= 3; ++n) s.Object(q, StrFormat("MG_box_obj_%d", n), 50, 50, 100.0 * n, 200);
     },
     {"start_mg_box"}},
    {K::Cashr,
     [](Scenes& s, Quest& q) {
         for (int b = 1; b <= 4; ++b) {
             const double x = 100 + 60 * (b - 1);
             s.Object(q, "MG_but" + std::to_string(b), 40, 30, x, 400);
             s.Object(q, "MG_butlit" + std::to_string(b), 40, 30, x, 400);
             s.Object(q, "MG_tab" + std::to_string(b), 40, 40, x, 300);
         }
         for (int j = 1; j <= 4; ++j) s.Object(q, "MG_ico" + std::to_string(j), 20, 20, 0, 0);
     },
     {"start_mg_cashr"}},
};

class SceneChange : public ::testing::TestWithParam<GameCase> {};

// Started, with `passes` updates of the first scene before the change (0: the change in the start's own pass).
void StartThenChange(const GameCase& c, int passes) {
    Scenes s;
    // Things of the scenes' own first, in the slots a game's objects would take in a scene without them.
    for (Quest* scene : {s.mFirst.get(), s.mNext.get()}) {
        s.Object(*scene, "lamp", 60, 80, 620, 100);
        s.Object(*scene, "door", 120, 240, 40, 200);
        c.mSetup(s, *scene);
    }
    // The next scene as its own first update leaves it, before any game could reach it.
    s.mNext->mVisible = true;
    s.mNext->UpdateF(1.0f);
    s.mNext->mVisible = false;
    const std::vector<Seen> before = s.Look(*s.mNext);
    ASSERT_FALSE(before.empty());

    for (const std::string& statement : c.mStart) s.mFirst->Execute(statement);
    MiniGame& game = *s.mSet.Game(c.mKind);
    ASSERT_TRUE(game.IsRunning()) << (s.mHost.mBoxes.empty() ? "" : s.mHost.mBoxes.back());
    for (int n = 0; n < passes; ++n) {
        s.Update(*s.mFirst);
        s.Handle(*s.mFirst);
    }
    s.mFirst->Execute("switch_to scenes/next");
    ASSERT_EQ(s.mSet.CurrentScene(), s.mNext.get());
    EXPECT_EQ(s.Look(*s.mNext), before) << "at the change";
    for (int n = 0; n < 3; ++n) {
        s.Update(*s.mNext);
        s.Handle(*s.mNext);
    }
    EXPECT_EQ(s.Look(*s.mNext), before) << "in the next scene's updates";

    // The first scene goes (a child scene left by the change is deleted at the end of its update): the games
    // that a change does not stop hold nothing of it, and the next scene's updates go on untouched; nor does the
    // next scene's own stop of the game put away what the game had bound in the first.
    s.mFirst.reset();
    for (int n = 0; n < 3; ++n) {
        s.Update(*s.mNext);
        s.Handle(*s.mNext);
    }
    s.mNext->Execute(InfoOf(c.mKind).mStopWord);
    EXPECT_FALSE(game.IsRunning());
    EXPECT_EQ(s.Look(*s.mNext), before) << "after the first scene went";
}

TEST_P(SceneChange, TheNextScenesObjectsAreUntouchedWhenTheChangeComesInTheStartsPass) { StartThenChange(GetParam(), 0); }

TEST_P(SceneChange, TheNextScenesObjectsAreUntouchedWhenTheChangeComesInALaterPass) { StartThenChange(GetParam(), 2); }

INSTANTIATE_TEST_SUITE_P(EveryWidgetGame, SceneChange, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             return std::string(InfoOf(info.param.mKind).mClassName);
                         });

TEST(SceneChangeCases, CoverEveryWidgetGame) {
    std::vector<bool> covered(kMiniGameCount);
    for (const GameCase& c : kCases) covered[static_cast<size_t>(c.mKind)] = true;
    for (int k = 0; k < kMiniGameCount; ++k) EXPECT_TRUE(covered[static_cast<size_t>(k)]) << InfoOf(static_cast<K>(k)).mClassName;
}

} // namespace
} // namespace Vell::Test
