// The wiring board and the gear train from the input: the board's four row strings (of any length and symbols), the
// input row and output column (also out of range), gear sizes, tooth counts, inner rings and gear numbers (also
// outside the bound gears), then a bounded run of clicks, drags, steps and recomputes. The only script errors
// allowed are the refusals the games make of bad numbers and the box of a wrong row length; anything else (or a
// crash, a hang, an out-of-range access) is a finding.
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/MemoryImage.h"
#include "game/minigames/MGElectrics.h"
#include "game/minigames/MGGears.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace Vell;

class QuietHost : public StandaloneQuestHost {
public:
    QuietHost() { mDebugMode = true; }
    int ShowBox(const std::string& text, const std::string&, unsigned) override {
        const bool expected = text.find("lines for elctrics minigame") != std::string::npos ||
                              text.find("Electrics mini-game ") != std::string::npos ||
                              text.find("Gears mini-game has no gear") != std::string::npos ||
                              text.find("Lower input shoud be") != std::string::npos;
        if (!expected) {
            std::fprintf(stderr, "unexpected script error: %s\n", text.c_str());
            std::abort();
        }
        return 1;
    }
    void LogLine(const std::string&) override {}
};

MemoryImage* Picture(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<MemoryImage>> made;
    auto& image = made[{width, height}];
    if (!image) {
        image = std::make_unique<MemoryImage>();
        image->Create(width, height);
        for (int i = 0; i < width * height; ++i) image->GetPixels()[i] = 0xFF806040;
        image->MarkPixelsChanged();
    }
    return image.get();
}

struct Reader {
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    int Next() { return mAt < mSize ? mData[mAt++] : 0; }
    bool More() const { return mAt < mSize; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    static MiniGameSet games;
    static bool built = false;
    if (!built) {
        games.Build(BuiltInMiniGames(), nullptr, 800, 600);
        built = true;
    }
    static std::unique_ptr<Quest> scene = [] {
        auto made = std::make_unique<Quest>(nullptr, 0, &host);
        made->Resize(0, 0, 800, 600);
        return made;
    }();
    Quest* quest = scene.get();
    quest->ResetScene();
    quest->mObjectCount = 1;
    quest->mObjectMap.clear();
    quest->mObjectMap[quest->mObjects[0].mName] = 0;
    quest->mMessages.clear();
    quest->mNotes.clear();
    quest->mMiniGames = &games;
    games.mScene = quest;
    SeedRandom(4357);
    const auto object = [&](const std::string& name, Image* image, double x, double y) {
        quest->MakeObject(std::string(), name, false, false);
        QuestObject& o = quest->mObjects[static_cast<size_t>(quest->mObjectCount - 1)];
        o.SetImage(image);
        o.mX = x;
        o.mY = y;
        o.UpdateBounds();
    };

    Reader in{data, size};
    // The board.
    static const char kSymbols[] = "LIO|-QPx";
    for (int r = 1; r <= 4; ++r) {
        std::string line;
        const int length = 4 + in.Next() % 4;  // 6 mostly, sometimes not
        for (int c = 0; c < length; ++c) line += kSymbols[in.Next() % 8];
        quest->SetString("$line" + std::to_string(r), line);
    }
    for (const char* name : {"MG_BG", "MG_shadows", "MG_left_input", "MG_low_input", "MG_corner", "MG_straight",
                             "MG_bulb", "MG_litbulb"})
        object(name, Picture(20, 20), 0, 0);
    quest->Execute("set_mg_electrics_in_row " + std::to_string(in.Next() % 7 - 1));
    quest->Execute("set_mg_electrics_in_col " + std::to_string(in.Next() % 9 - 1) + (in.Next() & 1 ? " is_on" : ""));
    quest->Execute("start_mg_electrics");

    // The gear train: pegs in a row, gears of the input's sizes.
    const int pegs = in.Next() % 8, gears = in.Next() % 8;
    for (int p = 1; p <= pegs; ++p) object("MG_GP" + std::to_string(p), Picture(40, 40), 60.0 * p, 200);
    for (int n = 1; n <= gears; ++n) {
        const int width = 2 + in.Next() % 120;
        object(n < 10 ? "MG_gear_0" + std::to_string(n) : "MG_gear_" + std::to_string(n), Picture(width, width),
               40.0 * n, 400);
    }
    object("MG_start", Picture(2 + in.Next() % 120, 10), 30, 200);
    object("MG_finish", Picture(2 + in.Next() % 120, 10), 30 + 60.0 * (pegs + 1), 200);
    quest->Execute("prepare_mg_gears");
    quest->Execute("start_mg_gears");
    for (int k = 0; k < 6; ++k) {
        static const char* kWords[] = {"mg_gears_teeth ", "mg_gears_inner_teeth ", "mg_gears_inner_r "};
        quest->Execute(kWords[in.Next() % 3] + std::to_string(in.Next() % 12 - 1) + " " +
                       std::to_string(in.Next() % 40 - 4));
    }

    MGElectrics& wiring = *games.Get<MGElectrics>(MiniGameKind::Electrics);
    MGGears& train = *games.Get<MGGears>(MiniGameKind::Gears);
    for (int action = 0; action < 96 && in.More(); ++action) {
        const int op = in.Next();
        const int x = in.Next() * 4 - 100, y = in.Next() * 3 - 100;
        switch (op % 8) {
        case 0: wiring.MouseUp(x, y, op / 8 % 2, 1); break;
        case 1:
            for (int n = 0; n <= op / 8 % 20; ++n) wiring.UpdateF(1.0f);
            break;
        case 2: wiring.Recompute(); break;
        case 3: train.MouseMove(x, y); break;
        case 4: train.MouseDown(x, y, 0, 1); break;
        case 5: train.MouseUp(x, y, 0, 1); break;
        case 6: train.MouseDrag(x, y); break;
        case 7:
            for (int n = 0; n <= op / 8 % 20; ++n) train.UpdateF(1.0f);
            break;
        }
        quest->mMessages.clear();
    }
    if (wiring.IsRunning()) wiring.Stop();
    if (train.IsRunning()) train.Stop();
    return 0;
}
