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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// How each found word's strike in the field lies over its letters, from the field before any word was found and
// after: along the word, from where the first letter's ink starts to where the last letter's ends, the strike's ink
// (what changed) must reach as far; across it, the strike's middle must be the letters' middle. One line for each
// word that falls short.
std::string StrikesOffTheirLetters(const MGJumble& game, const ImageLib::Image& before, const ImageLib::Image& after) {
    const int width = before.GetWidth();
    const auto at = [width](const ImageLib::Image& image, int x, int y) { return image.GetBits()[y * width + x]; };
    const auto channel = [](std::uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    const auto isInk = [&](int x, int y) { return channel(at(before, x, y), 8) < 160; };
    const auto changed = [&](int x, int y) {
        const std::uint32_t a = at(before, x, y), b = at(after, x, y);
        return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
                   std::abs(channel(a, 0) - channel(b, 0)) > 40;
    };
    std::string out;
    for (const MGJumble::Word& word : game.mWords) {
        if (!word.mFound) continue;
        const double x0 = game.CentreX(word.mStartColumn), y0 = game.CentreY(word.mStartRow);
        const double x1 = game.CentreX(word.mEndColumn), y1 = game.CentreY(word.mEndRow);
        const double length = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / length, uy = (y1 - y0) / length;
        const auto along = [&](int x, int y) { return (x - x0) * ux + (y - y0) * uy; };
        const auto across = [&](int x, int y) { return (y - y0) * ux - (x - x0) * uy; };
        // The ink of each letter of the word, in its cell: the baseline and the cell's width round its centre.
        double inkFrom = 1e9, inkTo = -1e9;
        std::vector<double> middles;
        const int letters = static_cast<int>(word.mText.size());
        for (int k = 0; k < letters; ++k) {
            const int r = word.mStartRow + k * (word.mEndRow - word.mStartRow) / std::max(1, letters - 1);
            const int c = word.mStartColumn + k * (word.mEndColumn - word.mStartColumn) / std::max(1, letters - 1);
            const int baseline = game.mOriginY + game.mPitchY * r, centre = game.CentreX(c);
            double low = 1e9, high = -1e9;
            for (int y = baseline - game.mPitchY / 2 - 4; y <= baseline + 4; ++y)
                for (int x = centre - game.mPitchX / 2 + 1; x < centre + game.mPitchX / 2; ++x) {
                    if (!isInk(x, y)) continue;
                    low = std::min(low, across(x, y)), high = std::max(high, across(x, y));
                    if (k == 0) inkFrom = std::min(inkFrom, along(x, y));
                    if (k == letters - 1) inkTo = std::max(inkTo, along(x, y));
                }
            middles.push_back((low + high) / 2);
        }
        std::sort(middles.begin(), middles.end());
        const double inkMiddle = middles[middles.size() / 2];
        double strikeFrom = 1e9, strikeTo = -1e9, strikeLow = 1e9, strikeHigh = -1e9;
        for (int y = int(std::min(y0, y1)) - 30; y <= int(std::max(y0, y1)) + 30; ++y)
            for (int x = int(std::min(x0, x1)) - 30; x <= int(std::max(x0, x1)) + 30; ++x) {
                const double t = along(x, y), s = across(x, y);
                if (t < -30 || t > length + 30 || std::abs(s - inkMiddle) > 9 || !changed(x, y)) continue;
                strikeFrom = std::min(strikeFrom, t), strikeTo = std::max(strikeTo, t);
                strikeLow = std::min(strikeLow, s), strikeHigh = std::max(strikeHigh, s);
            }
        char line[200];
        const double strikeMiddle = (strikeLow + strikeHigh) / 2;
        std::snprintf(line, sizeof line, "%s: letters %.0f to %.0f, middle %.1f; strike %.0f to %.0f, middle %.1f\n",
                      word.mText.c_str(), inkFrom, inkTo, inkMiddle, strikeFrom, strikeTo, strikeMiddle);
        if (strikeFrom > inkFrom + 2 || strikeTo < inkTo - 2 || std::abs(strikeMiddle - inkMiddle) > 1.5)
            out += line;
    }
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
        if (k == 5) {
            steps.push_back({"search frame", After(4), frame("desk_search")});
            // Each strike lies over its word's letters, from the first letter's ink to the last's.
            steps.push_back({"pointer off the field", After(0), [](Player& p) { p.MoveTo(700, 560); }});
            steps.push_back({"strikes over their letters", After(3), [this](Player& p) {
                                 const fs::path shot = mRoot / "search_struck.png";
                                 ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
                                 const ImageLib::ImagePtr before =
                                     ImageLib::LoadImageFile((mRoot / "search.png").string(), false);
                                 const ImageLib::ImagePtr after = ImageLib::LoadImageFile(shot.string(), false);
                                 ASSERT_TRUE(before && after);
                                 EXPECT_EQ(StrikesOffTheirLetters(*GameOf<MGJumble>(p, MiniGameKind::Jumble), *before,
                                                                  *after),
                                           "");
                             }});
        }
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
