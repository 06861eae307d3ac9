// The pointer-lit pictures per pointer event: the flashlight's spot and the lens rebuilt at a light or lens of
// 90 x 90 and of 200 x 200, each over a full-screen picture with ten hidden objects, and the sign's stamping of a
// 100-pixel stroke with a 5 x 5 brush. Each must stay far inside the 10 ms update.
#include "engine/foundation/Common.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MGFlashlight.h"
#include "game/minigames/MGLoupe.h"
#include "game/minigames/MgLogicSign.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// Members are destroyed in reverse order: games first, then the pictures, then the quest, and the
// host last. The destructor's body runs before all of that, so the links between the parts are
// undone while every part still exists.
struct Scene {
    explicit Scene(int lens) {
        quest = std::make_unique<Quest>(nullptr, 0, &host);
        quest->Resize(0, 0, 800, 600);
        Fill(screen, 800, 600, 0xFF406080);
        Fill(shape, lens, lens, 0xFF000000);
        Fill(object, 60, 60, 0xFFE0C020);
        // Four lens widths by one lens height, at half alpha: 360 x 90 for a lens of 90, and 800 x
        // 200 for one of 200.
        Fill(cover, 4 * lens, lens, 0x80FFFFFF);
        for (const char* name : {"MG_BG_dark", "MG_BG_light", "MG_BG"}) Add(name, &screen, 0, 0);
        Add("MG_flashlight", &shape, 0, 0);
        Add("MG_loupe_mask", &shape, 0, 0);
        Add("MG_loupe_over", &shape, 0, 0);
        Add("MG_flashlightover", &cover, 0, 0);
        // The objects run down a diagonal from (70, 40) to (700, 400). The step of 70 exceeds
        // their width of 60, so none overlap, and the last ends at (760, 460), inside the screen.
        for (int n = 1; n <= 10; ++n) Add(StrFormat("MG_obj_%d", n), &object, 70.0 * n, 40.0 * n);
        quest->Execute("make_counter LOUPE_CURSOR_X 0");
        quest->Execute("make_counter LOUPE_CURSOR_Y 0");
        // The link goes both ways and is complete before Build. The benchmarks start their games
        // through quest commands afterwards.
        games.mScene = quest.get();
        quest->mMiniGames = &games;
        games.Build(BuiltInMiniGames(), nullptr, 800, 600);
    }
    ~Scene() {
        quest->ResetScene();
        quest->mMiniGames = nullptr;
        games.Clear();
    }
    // The pixels are written through the raw pointer, so the image must be told of the change once
    // they are in.
    static void Fill(MemoryImage& image, int w, int h, uint32_t argb) {
        image.Create(w, h);
        std::fill_n(image.GetPixels(), w * h, argb);
        image.MarkPixelsChanged();
    }
    // The object just made is found as the last counted one, at mObjectCount - 1. Its bounds are
    // refreshed only after the picture and the position are set.
    QuestObject& Add(const std::string& name, Image* image, double x, double y) {
        quest->MakeObject(std::string(), name, false, false);
        QuestObject& o = quest->mObjects[size_t(quest->mObjectCount - 1)];
        o.SetImage(image);
        o.mX = x;
        o.mY = y;
        o.UpdateBounds();
        return o;
    }
    StandaloneQuestHost host;
    std::unique_ptr<Quest> quest;
    MemoryImage screen, shape, object, cover;
    MiniGameSet games;
};

void BM_FlashlightSpot(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    scene.quest->Execute("start_mg_flashlight");
    auto* game = scene.games.Get<MGFlashlight>(MiniGameKind::Flashlight);
    int x = 100;
    for (auto _ : state) {
        game->MouseMove(x, 300);
        // Each event lands 7 pixels from the one before: 100, 107 and so on up to 702, the first
        // value past the limit, and then back to 100. That makes 87 positions in a round.
        x = x >= 700 ? 100 : x + 7;
    }
}
BENCHMARK(BM_FlashlightSpot)->Arg(90)->Arg(200);

void BM_Lens(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    scene.quest->Execute("start_mg_loupe");
    auto* game = scene.games.Get<MGLoupe>(MiniGameKind::Loupe);
    int x = 100;
    for (auto _ : state) {
        game->MouseMove(x, 300);
        x = x >= 700 ? 100 : x + 7;
    }
}
BENCHMARK(BM_Lens)->Arg(90)->Arg(200);

void BM_SignStroke(benchmark::State& state) {
    Scene scene(90);
    for (const char* name : {"CURSOR_PEN_SPOT_X", "CURSOR_PEN_SPOT_Y", "N_MOUSE_PNTS_TO_CREATE_PATH",
                             "L_BETWEEN_2_POINTS_TO_SAVE_EM", "CURVE_PNT_RAND_ZONE_X", "CURVE_PNT_RAND_ZONE_Y",
                             "MOUSE_CURVE_MOVE_SPEED", "BIG_DOT_RESETS_PATH_ON_FAIL"})
        scene.quest->Execute(std::string("make_counter ") + name + " 0");
    // The counters, these strings and the objects below are all in place before mg_logic_init
    // runs.
    scene.quest->SetString("$MOUSE_CURVE_TYPE", "OFF");
    scene.quest->SetString("$PAT_01_CFG", "0:0,0:0,0:0|0:0,0:0,0:0|0:0,0:0,0:0");
    MemoryImage zone, pattern, brush;
    Scene::Fill(zone, 300, 200, 0);
    Scene::Fill(pattern, 200, 150, 0xFFFFFFFF);
    Scene::Fill(brush, 5, 5, 0xFF203060);
    scene.Add("CURSOR_PEN", &brush, 0, 0);
    // The clear zone spans (100, 100) to (400, 300) and the pattern (120, 120) to (320, 270), so
    // the stroke from x 130 to 230 at y 200 stays within both.
    scene.Add("window_sign", &zone, 100, 100);
    scene.Add("DRAW_ZONE", &zone, 100, 100);
    scene.Add("SIGN_PAT_01", &pattern, 120, 120);
    scene.Add("SIGN_BRUSH", &brush, 0, 0);
    scene.Add("SIGN_DOT_BIG", &brush, 0, 0);
    scene.quest->Execute("mg_logic_init sign");
    // The cast gives null when the command left no logic or one of another kind. The benchmark
    // then reports an error before its timed loop.
    auto* logic = dynamic_cast<c_MgLogicSign*>(scene.quest->mLogicGame);
    if (!logic) {
        state.SkipWithError("no sign logic");
        return;
    }
    int flip = 0;
    for (auto _ : state) {
        // A stroke of 100 pixels across the pattern, alternately one way and back.
        logic->mPrevX = flip ? 230 : 130;
        logic->mPrevY = 200;
        logic->mCurX = flip ? 130 : 230;
        logic->mCurY = 200;
        logic->DrawStroke();
        // Flipping between 0 and 1 makes each stroke begin where the last one ended: 130 to 230,
        // then 230 to 130.
        flip ^= 1;
    }
}
BENCHMARK(BM_SignStroke);

} // namespace

BENCHMARK_MAIN();
