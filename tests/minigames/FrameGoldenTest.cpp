// A headless run of a fixture scene (tests/data/minigames/frame) whose script starts stand-in games and stops one
// again, then a few mouse events, and the frame compared with a golden picture. The picture shows the layering (each
// game is a box in its own colour: pong and gears under the scene's panel, the memento game at its placeholder above
// the panel and under the object loaded after it, the compare game at its placeholder, the stopped flashlight not at
// all) and, drawn by the loupe's lens layer over everything, the order in which the games received the events: one
// row per event (down, up, move, drag), one square per call in the receiving game's colour; calls at the compare
// game's second pointer carry a white top edge, drags inside a move are drawn as small squares.
#include "engine/graphics/ImageLib.h"
#include "tests/minigames/MiniGameTestSupport.h"
#include "tests/GoldenImage.h"

#include <gtest/gtest.h>

#include <map>

namespace Vell::Test {
namespace {

using K = MiniGameKind;

class ImageHost : public ProbeHost {
public:
    std::unique_ptr<MemoryImage> LoadSceneImage(const std::string& path) override {
        ImageLib::ImagePtr decoded = ImageLib::LoadImageFile(path);
        if (!decoded)
            return nullptr;
        auto image = std::make_unique<MemoryImage>();
        if (!image->SetPixels(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight(), true))
            return nullptr;
        return image;
    }
};

struct Stand {
    K mKind;
    uint32_t mColour;
    Rect mBox;
};

const Stand kStands[] = {
    {K::Pong, 0xFF466EE6, Rect(100, 100, 300, 200)},   {K::Flashlight, 0xFFFF0000, Rect(0, 0, 800, 600)},
    {K::Gears, 0xFFF0AA28, Rect(250, 180, 200, 200)},  {K::Memento, 0xFFC83CC8, Rect(450, 300, 200, 150)},
    {K::Loupe, 0xFF3CC8C8, Rect(600, 60, 150, 120)},    {K::Scrabble, 0xFFE6E63C, Rect(0, 0, 800, 600)},
    {K::Compare, 0xFF78DC5A, Rect(20, 400, 120, 100)},
};

TEST(FrameGolden, ScriptStartsAndStopsGamesThatTheSceneDrawsAndFeedsInOrder) {
    ImageHost host;
    MiniGameSet games;  // outlives the scene, which tells it when it goes
    auto quest = std::make_unique<Quest>(nullptr, 0, &host);
    host.mQuest = quest.get();
    quest->Resize(0, 0, 800, 600);
    quest->ResetScene();

    std::vector<std::string> log;
    std::map<std::string, uint32_t> colours;
    MiniGameFactory factory;
    for (const Stand& stand : kStands) {
        colours[InfoOf(stand.mKind).mClassName] = stand.mColour;
        factory.Add(stand.mKind, [&log, stand](MiniGameSet& set) {
            return new FakeGame(set, stand.mKind, log, stand.mColour, stand.mBox);
        });
    }
    games.mScene = quest.get();
    quest->mMiniGames = &games;
    games.Build(factory, nullptr, 800, 600);

    ASSERT_TRUE(quest->LoadScene(nullptr, std::string(VELL_TEST_DATA_DIR "/minigames/frame/")));
    quest->UpdateF(1.0f);  // posts "scene_is_ready"
    quest->UpdateF(1.0f);  // the script starts the games
    quest->Post("stop_flashlight");
    quest->UpdateF(1.0f);
    for (K kind : {K::Pong, K::Gears, K::Memento, K::Loupe, K::Scrabble, K::Compare})
        EXPECT_TRUE(games.Running(kind)) << InfoOf(kind).mClassName;
    EXPECT_FALSE(games.Running(K::Flashlight));
    EXPECT_TRUE(host.mBoxes.empty()) << BoxText(host.mBoxes.front());

    // One row of the log per event the scene gets.
    std::vector<std::vector<std::string>> rows;
    const auto event = [&](const std::function<void()>& send) {
        log.clear();
        send();
        rows.push_back(log);
    };
    event([&] { quest->MouseDown(100, 100, 0, 1); });
    event([&] { quest->MouseUp(100, 100, 0, 1); });
    event([&] { quest->MouseMove(120, 130); });
    event([&] { quest->MouseDrag(140, 150); });
    EXPECT_EQ(rows[0], (std::vector<std::string>{"MGScrabble.down 100,100", "MGMemento.down 100,100",
                                                 "MGLoupe.down 100,100", "MGGears.down 100,100", "MGPong.down 100,100",
                                                 "MGScrabble.down 500,100", "MGMemento.down 500,100",
                                                 "MGLoupe.down 500,100", "MGGears.down 500,100",
                                                 "MGPong.down 500,100"}));

    static_cast<FakeGame*>(games.Game(K::Loupe))->mPaintOver = [&](Graphics* g) {
        for (size_t row = 0; row < rows.size(); ++row) {
            for (size_t i = 0; i < rows[row].size(); ++i) {
                const std::string& entry = rows[row][i];
                const uint32_t c = colours[entry.substr(0, entry.find('.'))];
                const int x = 200 + static_cast<int>(i) * 20, y = 500 + static_cast<int>(row) * 24;
                const bool drag = entry.find(".drag") != std::string::npos && row == 2;
                const bool second = entry.find(" 5") != std::string::npos;
                g->SetColor(Color(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                  static_cast<int>(c & 0xFF)));
                g->FillRect(x + (drag ? 4 : 0), y + (drag ? 4 : 0), drag ? 8 : 16, drag ? 8 : 16);
                if (second) {
                    g->SetColor(Color(255, 255, 255));
                    g->FillRect(x, y, 16, 3);
                }
            }
        }
    };
    quest->UpdateF(1.0f);

    MemoryImage screen;
    ASSERT_TRUE(screen.Create(800, 600));
    std::fill_n(screen.GetPixels(), 800 * 600, 0xFF000000u);
    screen.MarkPixelsChanged();
    Graphics g(&screen);
    quest->Draw(&g);
    VellTest::ExpectGoldenImage(screen.GetPixels(), 800, 600, std::string(VELL_TEST_DATA_DIR "/minigames/frame.png"),
                                "minigames_frame", {8, 20, true});
}

} // namespace
} // namespace Vell::Test
