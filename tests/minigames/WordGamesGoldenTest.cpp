// The word games as the scene draws them at their placeholders, compared with golden pictures: the word search with
// a found word struck through in the field and in its list line, letter tiles dropped into their slots beside one
// still at home, and the word pieces in their grid colours (plain, hovered, picked, done) under the found words.
// The fixture font draws each letter as a block, so the pictures show places and colours, not glyphs.
#include "engine/graphics/Graphics.h"
#include "game/minigames/MGJumble.h"
#include "game/minigames/MGScrabble.h"
#include "game/minigames/MGSplitWords.h"
#include "tests/GoldenImage.h"
#include "tests/minigames/WordGameTestSupport.h"

#include <algorithm>

namespace Vell::Test {
namespace {

class WordGamesGolden : public WordGameTest {
protected:
    void Expect(MiniGameKind kind, const std::string& name) {
        MemoryImage screen;
        ASSERT_TRUE(screen.Create(800, 600));
        std::fill_n(screen.GetPixels(), 800 * 600, 0xFF202830u);
        screen.MarkPixelsChanged();
        Graphics g(&screen);
        mSet.DrawAtPlaceholder(&g, InfoOf(kind).mPlaceholderKind);
        VellTest::ExpectGoldenImage(screen.GetPixels(), 800, 600,
                                    std::string(VELL_TEST_DATA_DIR "/../minigames/golden/") + name + ".png", name,
                                    {8, 40, true});
    }
};

TEST_F(WordGamesGolden, WordSearchWithAStrikeInTheFieldAndInTheList) {
    Object("MG_Jumble_strike", Strip(3, 8, 24), 0, 0);
    mQuest->SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz");
    mQuest->SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    mQuest->SetString("$jumble_words", "tea milk soda");
    Run("set_mg_jumble_field_params 300 300 24 22");
    Run("set_mg_jumble_hint Find_the_drinks 400 260");
    Run("prepare_mg_jumble MG_Jumble_strike 0 0 8 6");
    Run("start_mg_jumble");
    auto& game = *mSet.Get<MGJumble>(MiniGameKind::Jumble);
    for (MGJumble::Word& word : game.mWords)
        if (word.mText != "soda")
            game.MouseDown(game.CentreX(word.mEndColumn), game.CentreY(word.mEndRow), 0, 1),
                game.MouseUp(game.CentreX(word.mStartColumn), game.CentreY(word.mStartRow), 0, 1);
    ASSERT_TRUE(TakeBoxes().empty());
    Expect(MiniGameKind::Jumble, "word_search");
}

TEST_F(WordGamesGolden, LetterTilesInTheirSlots) {
    Object("MG_Scrabble_Font", Strip(5, 20), 0, 0);
    Object("MG_Scrabble_Pad_cyan", Picture(24, 24, 0xFF40C0C0), 0, 0);
    Object("MG_Scrabble_Pad_green", Picture(24, 24, 0xFF40C040), 0, 0);
    mQuest->SetString("$scrabble_font", "ABCDE");
    mQuest->SetString("$scrabble_words", "BEAD");
    Run("prepare_mg_scrabble");
    Run("start_mg_scrabble");
    auto& game = *mSet.Get<MGScrabble>(MiniGameKind::Scrabble);
    // B, E and A into their slots by click-and-carry; D stays at home.
    for (int slot = 0; slot < 3; ++slot) {
        for (MGScrabble::Tile& tile : game.mTiles) {
            if ("ABCDE"[tile.mLetter] != game.mWord[static_cast<size_t>(slot)])
                continue;
            game.MouseDown(tile.mX + 3, tile.mY + 3, 0, 1);
            game.MouseUp(tile.mX + 3, tile.mY + 3, 0, 1);
            game.MouseMove(game.SlotX(slot, 400) + 3, 223);
            game.MouseDown(game.SlotX(slot, 400) + 3, 223, 0, 1);
            break;
        }
    }
    Step(game, 5);
    Expect(MiniGameKind::Scrabble, "letter_tiles");
}

TEST_F(WordGamesGolden, WordPiecesInTheirColours) {
    mQuest->SetString("$jumble_lowercase", "abcdefghijklmnopqrstuvwxyz");
    mQuest->SetString("$jumble_uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    mQuest->SetString("$split_words", "WA-TER MO-ON SUN-SET-TING");
    Run("prepare_mg_split");
    Run("start_mg_split");
    auto& game = *mSet.Get<MGSplitWords>(MiniGameKind::SplitWords);
    const auto click = [&](int word, int place) {
        for (const MGSplitWords::Piece& p : game.mPieces)
            if (p.mWord == word && p.mPlace == place)
                return game.MouseUp(p.mX + 1, p.mY - 1, 0, 1);
    };
    click(1, 1);
    click(1, 2);  // MOON done
    click(2, 1);  // SUN picked
    for (const MGSplitWords::Piece& p : game.mPieces)
        if (p.mWord == 0 && p.mPlace == 2)
            game.MouseMove(p.mX + 1, p.mY - 1);  // TER hovered
    Expect(MiniGameKind::SplitWords, "word_pieces");
}

} // namespace
} // namespace Vell::Test
