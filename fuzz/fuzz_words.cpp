// Feeds word lists, alphabets and sizes to the word games' prepare, then a few steps of play. Layout of an input:
// byte 0 picks the game, bytes 1 and 2 are the word search's width and height, byte 3 seeds the generator; the rest
// is cut at 0x01 into the word list, a first alphabet (the tile letters, the button letters or the lower case), a
// second alphabet (the upper case) and play: three bytes a step (what, x, y) of presses, releases, moves, drags,
// keys and updates. Every game draws after each step.
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/platform/MessageBox.h"
#include "fuzz/FuzzQuietScene.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vell;

// Every byte is 5 pixels wide; drawing marks nothing.
class BlockFont : public Font {
public:
    BlockFont() {
        mAscent = 8;
        mHeight = 10;
    }
    int StringWidth(const std::string& text) override { return 5 * static_cast<int>(text.size()); }
    Font* Duplicate() override { return new BlockFont(*this); }
};

class Host : public StandaloneQuestHost {
public:
    Font* GetFont(int) override { return &mFont; }
    BlockFont mFont;
};

struct World {
    Host host;
    std::unique_ptr<Quest> quest;
    MiniGameSet games;
    MemoryImage screen;

    World() {
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        quest = std::make_unique<Quest>(nullptr, 0, &host);
        quest->Resize(0, 0, 800, 600);
        quest->ResetScene();
        quest->mVisible = true;
        games.mScene = quest.get();
        quest->mMiniGames = &games;
        games.Build(BuiltInMiniGames(), nullptr, 800, 600);
        const struct {
            const char* name;
            int width, height;
        } objects[] = {{"MG_Scrabble_Font", 60, 12}, {"MG_Scrabble_Pad_cyan", 14, 14},
                       {"MG_Scrabble_Pad_green", 14, 14}, {"MG_Font", 60, 12},
                       {"MG_Buttons", 48, 12},       {"MG_Jumble_strike", 24, 6},
                       {"board", 64, 48}};
        for (const auto& o : objects)
            Fuzz::AddObject(*quest, o.name, Fuzz::Picture(o.width, o.height));
        screen.Create(800, 600);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 4)
        return 0;
    Quest& quest = *world.quest;
    const int game = data[0] % 4;
    SeedRandom(data[3]);
    std::vector<std::string> fields(4);
    size_t field = 0;
    for (size_t i = 4; i < size; ++i) {
        if (data[i] == 0x01 && field + 1 < fields.size())
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }
    const std::string& words = fields[0];
    const std::string& first = fields[1];
    const std::string& second = fields[2];
    const std::string& play = fields[3];

    static const char* const kStop[] = {"stop_mg_scrabble", "stop_mg_comp", "stop_mg_jumble", "stop_mg_split"};
    static const char* const kStart[] = {"start_mg_scrabble", "start_mg_comp type_word", "start_mg_jumble",
                                         "start_mg_split"};
    static const MiniGameKind kKinds[] = {MiniGameKind::Scrabble, MiniGameKind::Comp, MiniGameKind::Jumble,
                                          MiniGameKind::SplitWords};
    switch (game) {
    case 0:
        quest.SetString("$scrabble_words", words);
        quest.SetString("$scrabble_font", first);
        quest.Execute("prepare_mg_scrabble board 10 10");
        break;
    case 1: {
        // One button per letter of the first alphabet, in a row.
        std::string xs, ys, cs;
        for (size_t k = 0; k < first.size(); ++k) {
            xs += std::to_string(20 * k) + " ";
            ys += "500 ";
            cs += std::string(1, first[k]) + ",";
        }
        quest.SetString("$buttons_x", xs);
        quest.SetString("$buttons_y", ys);
        quest.SetString("$buttons_c", cs);
        quest.SetString("$the_word", words);
        quest.Execute("prepare_mg_comp board 5 5");
        break;
    }
    case 2:
        quest.SetString("$jumble_words", words);
        quest.SetString("$jumble_lowercase", first);
        quest.SetString("$jumble_uppercase", second);
        quest.Execute("set_mg_jumble_field_params 100 100 20 18");
        quest.Execute("prepare_mg_jumble board 0 0 " + std::to_string(data[1] % 40) + " " +
                      std::to_string(data[2] % 40));
        break;
    default:
        quest.SetString("$split_words", words);
        quest.SetString("$jumble_uppercase", first);
        quest.SetString("$jumble_lowercase", second);
        quest.Execute("prepare_mg_split board 0 0");
        break;
    }
    quest.Execute(kStart[game]);
    MiniGame& widget = *world.games.Game(kKinds[game]);
    Graphics g(&world.screen);
    for (size_t i = 0; i + 2 < play.size() && i < 300; i += 3) {
        const int x = static_cast<unsigned char>(play[i + 1]) * 800 / 256;
        const int y = static_cast<unsigned char>(play[i + 2]) * 600 / 256;
        switch (static_cast<unsigned char>(play[i]) % 6) {
        case 0: widget.MouseDown(x, y, 0, 1); world.host.mButtons[0] = true; break;
        case 1: widget.MouseUp(x, y, 0, 1); world.host.mButtons[0] = false; break;
        case 2: widget.MouseMove(x, y); break;
        case 3: widget.MouseDrag(x, y); break;
        case 4: widget.KeyChar(play[i + 1]); break;
        default: widget.UpdateF(static_cast<float>(play[i + 2] % 30)); break;
        }
        world.games.DrawAtPlaceholder(&g, widget.Info().mPlaceholderKind);
    }
    quest.Execute(kStop[game]);
    quest.mMessages.clear();
    return 0;
}
