// The writing desk played by the real game program, entered directly: the letter tiles carried into their slots
// with clicks, the word typed on the keys as SDL text (lower case, one of them the code page's e acute), every word
// of the search dragged from its first letter to its last, and the word pieces joined, then back to the hallway;
// recorded, then replayed from the demo. The player reads where the pieces lie from the games themselves, so the
// test holds whatever the seed.
#include "engine/foundation/MersenneTwister.h"
#include "game/minigames/MGJumble.h"
#include "game/minigames/MGScrabble.h"
#include "game/minigames/MGSplitWords.h"
#include "game/minigames/MiniGameSet.h"
#include "game/script/Quest.h"
#include "game/script/SceneRun.h"
#include "tests/demo/DemoPlaySupport.h"

using namespace DemoPlay;

namespace {

template <typename T> T* GameOf(Player& p, MiniGameKind kind) { return p.mApp.mMiniGames->Get<T>(kind); }


// Carries the next tile of the word into its slot with two clicks: one picks it up, the next drops it.
void NextTile(Player& p) {
    auto* game = GameOf<MGScrabble>(p, MiniGameKind::Scrabble);
    for (int slot = 0; slot < static_cast<int>(game->mWord.size()); ++slot) {
        const int sx = game->SlotX(slot, game->mSlotCentreX);
        bool filled = false;
        for (const MGScrabble::Tile& t : game->mTiles)
            filled |= t.mPlaced && t.mX == sx;
        if (filled)
            continue;
        for (const MGScrabble::Tile& t : game->mTiles) {
            if (t.mPlaced || game->mFontLetters[static_cast<size_t>(t.mLetter)] != game->mWord[static_cast<size_t>(slot)])
                continue;
            p.Click(t.mX + 20, t.mY + 20);
            p.Click(sx + 20, game->mSlotTop + 20);
            return;
        }
    }
}

// Drags the word search's next unfound word, from its first letter to its last.
void NextWord(Player& p) {
    auto* game = GameOf<MGJumble>(p, MiniGameKind::Jumble);
    for (const MGJumble::Word& w : game->mWords) {
        if (w.mFound)
            continue;
        p.Drag(game->CentreX(w.mStartColumn), game->CentreY(w.mStartRow), game->CentreX(w.mEndColumn),
             game->CentreY(w.mEndRow), 8);
        return;
    }
}

// The listed words a player can read in the field other than exactly once, in any of the eight directions (forward,
// backward, up, down and both diagonals both ways), each with its count: only the place the game laid it counts, so
// a second reading would be refused.
std::string WordsNotReadOnce(const MGJumble& game) {
    std::string out;
    for (const MGJumble::Word& word : game.mWords) {
        std::string shown;  // the word as the field shows it, in capitals
        for (char c : word.mText) shown += game.mUpper[game.mLower.find(c)];
        const int length = static_cast<int>(shown.size());
        int readings = 0;
        for (int r = 0; r < game.mFieldHeight; ++r)
            for (int c = 0; c < game.mFieldWidth; ++c)
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        int k = 0;
                        for (; (dr || dc) && k < length; ++k) {
                            const int rr = r + k * dr, cc = c + k * dc;
                            if (rr < 0 || cc < 0 || rr >= game.mFieldHeight || cc >= game.mFieldWidth ||
                                game.mField[size_t(rr)][size_t(cc)] != shown[size_t(k)])
                                break;
                        }
                        readings += (dr || dc) && k == length;
                    }
        if (readings != 1) out += " " + word.mText + " x" + std::to_string(readings);
    }
    return out;
}

std::string FieldText(const MGJumble& game) {
    std::string out;
    for (const std::string& row : game.mField) out += "\n" + row;
    return out;
}

// Clicks the next piece of the first word not yet joined.
void NextPiece(Player& p) {
    auto* game = GameOf<MGSplitWords>(p, MiniGameKind::SplitWords);
    int word = -1, place = 1;
    if (game->mSelected >= 0) {
        word = game->mPieces[static_cast<size_t>(game->mSelected)].mWord;
        place = game->mPieces[static_cast<size_t>(game->mSelected)].mPlace + 1;
    } else {
        for (const MGSplitWords::Piece& piece : game->mPieces)
            if (!piece.mDone && (word < 0 || piece.mWord < word))
                word = piece.mWord;
    }
    for (const MGSplitWords::Piece& piece : game->mPieces)
        if (piece.mWord == word && piece.mPlace == place)
            return p.Click(piece.mX + piece.mWidth / 2, piece.mY - 4);
}

// The word on a sheet done, or null.
const QuestString* DeskWell(Player& p) {
    const Quest* scene = p.Scene();
    for (int i = 0; scene && i < scene->mStringCount; ++i)
        if (scene->mStrings[static_cast<size_t>(i)].mName == "$well") return &scene->mStrings[static_cast<size_t>(i)];
    return nullptr;
}

// A sheet done (FLAG saved) stays on the desk, its game still drawn, with its word WELL for a second and a half.
Step SheetHeld(const char* flag, MiniGameKind kind, const char* well) {
    return {flag,
            [flag, kind, well, since = -1](Player& p) mutable {
                if (!p.mApp.mSaveSet.count(flag)) return false;
                if (since < 0) since = p.mApp.mUpdateCount;
                const QuestString* word = DeskWell(p);
                EXPECT_TRUE(p.Running(kind) && word && word->mOpacity >= 1 && word->mText == well)
                    << "update " << p.mApp.mUpdateCount - since << " after " << flag << ": the sheet is gone";
                return p.mApp.mUpdateCount - since >= 150;
            },
            [](Player&) {}};
}

void TypeLetter(Player& p, const char* utf8) { PushTestText(p.mApp.GetMainWindow()->GetHandle(), utf8); }

} // namespace

using DeskPlay = DemoGameTest;

TEST_F(DeskPlay, FourWordGamesSolvedThenReplayedFromTheDemo) {
    EnterDirectly("scenes/desk/");
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"tiles shown", [](Player& p) { return p.InScene("desk") && p.Running(MiniGameKind::Scrabble); },
         [](Player&) {}},
    };
    for (int k = 0; k < 5; ++k) {
        steps.push_back({"tile", After(6), NextTile});
        if (k == 2)
            steps.push_back({"tiles frame", After(4), frame("desk_tiles")});
    }
    steps.push_back(SheetHeld("desk_tiles", MiniGameKind::Scrabble, "Well done! On to the next sheet."));
    steps.push_back({"keys shown", [](Player& p) { return p.Running(MiniGameKind::Comp); }, [](Player&) {}});
    // One key at a time: a key that comes while a key still moves is lost.
    for (const char* letter : {"c", "a", "f", "\xC3\xA9"}) {
        steps.push_back({"key", After(30), [letter](Player& p) { TypeLetter(p, letter); }});
        if (letter[0] == 'f')
            steps.push_back({"keys frame", After(30), frame("desk_keys")});
    }
    // The word search draws its list itself: its ink must read on the sheet beside it.
    steps.push_back(SheetHeld("desk_keys", MiniGameKind::Comp, "Well done! On to the next sheet."));
    steps.push_back({"search shown", [](Player& p) { return p.Running(MiniGameKind::Jumble); },
                     [this](Player& p) {
                         const auto* game = GameOf<MGJumble>(p, MiniGameKind::Jumble);
                         const fs::path shot = mRoot / "search.png";
                         ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
                         ImageLib::ImagePtr frame = ImageLib::LoadImageFile(shot.string(), false);
                         ASSERT_TRUE(frame);
                         // The paper just past the end of the first line, at the height of its letters.
                         const int lineWidth = game->mWords[game->mWords.size() / 2 - 1].mEndOffset;
                         const std::uint32_t paper = frame->GetBits()[(game->mLineAY - 5) * frame->GetWidth() +
                                                                      game->mLineAX + lineWidth / 2 + 12];
                         const Color& c = game->mWordsColour;
                         const std::uint32_t ink = 0xFF000000u | std::uint32_t(c.mRed) << 16 |
                                                   std::uint32_t(c.mGreen) << 8 | std::uint32_t(c.mBlue);
                         EXPECT_GE(TextContrast(ink, paper | 0xFF000000u), 4.5);
                         EXPECT_EQ(WordsNotReadOnce(*game), "") << FieldText(*game);
                     }});
    for (int k = 0; k < 8; ++k) {
        steps.push_back({"word", After(4), NextWord});
        if (k == 5)
            steps.push_back({"search frame", After(4), frame("desk_search")});
    }
    steps.push_back(SheetHeld("desk_search", MiniGameKind::Jumble, "Well done! On to the next sheet."));
    steps.push_back({"pieces shown", [](Player& p) { return p.Running(MiniGameKind::SplitWords); }, [](Player&) {}});
    for (int k = 0; k < 9; ++k) {
        steps.push_back({"piece", After(4), NextPiece});
        if (k == 4)
            steps.push_back({"pieces frame", After(4), frame("desk_pieces")});
    }
    steps.push_back(SheetHeld("desk_done", MiniGameKind::SplitWords, "Well done! That was the last sheet."));
    steps.push_back({"done", [](Player& p) { return !p.Running(MiniGameKind::SplitWords); }, [](Player&) {}});
    steps.push_back({"done frame", After(10), frame("desk_done")});
    // The closing word lies where the game menu opens: the menu's panel covers it.
    steps.push_back({"menu", After(5), [](Player& p) { p.PressEscape(); }});
    steps.push_back({"menu over the done desk",
                     [count = 0](Player& p) mutable { return p.AtRest("gm_continue") && ++count > 5; },
                     frame("desk_done_menu")});
    steps.push_back({"continued", After(5), [](Player& p) { p.ClickObject("gm_continue"); }});
    steps.push_back({"menu shut", [](Player& p) { return !p.AtRest("gm_panel"); }, [](Player&) {}});
    // The way back leads to the hallway, whose desk door now carries its done mark.
    steps.push_back({"back", After(10), [](Player& p) { p.ClickObject("back"); }});
    steps.push_back({"hallway", [](Player& p) {
                         const QuestObject* mark = p.Object("done_desk");
                         return p.InScene("hub") && mark && mark->mVisible;
                     },
                     [](Player&) {}});

    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("desk_done"));
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("desk_done"));
}

// The desk's word search laid afresh by many seeds, as starts of the game at other times lay it: the letters around
// the words are random, yet no listed word may be read a second time anywhere in the field, in any direction.
TEST(DeskSearch, NoListedWordCanBeReadTwiceWhateverTheSeed) {
    const fs::path oldFolder = fs::current_path();
    fs::current_path(VELL_GAME_DATA_DIR);
    {
        HeadlessScene scene;
        scene.mHost.mEchoErrors = false;
        scene.mHost.mSaveSet.insert("desk_keys");  // the tiles and the keys done: the desk lays the word search
        ASSERT_TRUE(scene.Load("scenes/desk/"));
        scene.Update();
        auto* game = scene.mGames.Get<MGJumble>(MiniGameKind::Jumble);
        ASSERT_TRUE(game && game->IsRunning());
        const int object = game->mObject, width = game->mFieldWidth, height = game->mFieldHeight;
        for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
            SeedRandom(seed);
            game->Prepare(object, 0, 0, width, height);
            ASSERT_EQ(game->mFieldHeight, height);
            EXPECT_EQ(WordsNotReadOnce(*game), "") << "seed " << seed << FieldText(*game);
        }
        EXPECT_EQ(scene.mHost.mErrorCount, 0);
    }
    fs::current_path(oldFolder);
}
