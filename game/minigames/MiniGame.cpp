/*
 * Holds the fixed table of facts about each widget mini-game and the behaviour the games share:
 * starting, stopping, stepping, painting and keeping to one scene. A start command leads to Start,
 * which settles the scene, raises the visible flag and adds the note; UpdateF then lets StepF
 * through only while that flag is up and the game's scene is the current one. Stop undoes this by
 * the rules in the table. The free functions at the end find numbered scene objects by name and
 * warn about those a binding left out.
 */
#include "game/minigames/MiniGame.h"

#include "engine/foundation/Common.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/QuestObject.h"
#include "game/script/Quest.h"

namespace Vell {

namespace {

using K = MiniGameKind;
using P = PlaceholderRule;
using N = ShownNoteRule;
using L = GameLayer;

// In the building order.
constexpr MiniGameInfo kInfo[kMiniGameCount] = {
    {K::Dice3D, "MG3D", "start_mg_3d", "stop_mg_3d", MG_3D_DICE, "MG_3D_DICE", P::EveryStartAfter, "mg_3d_shown",
     N::AlwaysRemoved, false, false, L::Placeholder},
    {K::Loupe, "MGLoupe", "start_mg_loupe", "stop_mg_loupe", 0, nullptr, P::None, nullptr, N::None, true, true,
     L::UnderObjects},
    {K::Electrics, "MGElectrics", "start_mg_electrics", "stop_mg_electrics", 0, nullptr, P::None, nullptr, N::None,
     true, true, L::UnderObjects},
    {K::Flashlight, "MGFlashlight", "start_mg_flashlight", "stop_mg_flashlight", 0, nullptr, P::None, nullptr, N::None,
     true, true, L::Itself},
    {K::Comp, "MGComp", "start_mg_comp", "stop_mg_comp", MG_COMP, "MG_COMP", P::ByPrepare, nullptr, N::None, false,
     true, L::Placeholder},
    {K::Gears, "MGGears", "start_mg_gears", "stop_mg_gears", 0, nullptr, P::None, "mg_gears_shown",
     N::RemovedWhileSceneVisible, true, true, L::Itself},
    {K::Puzzle, "MGPuzzle", "start_mg_puzzle", "stop_mg_puzzle", MG_PUZZLE, "MG_PUZZLE", P::EveryStartBefore,
     "mg_puzzle_shown", N::RemovedWhileSceneVisible, true, true, L::Placeholder},
    {K::Compare, "MGCompare", "start_mg_compare", "stop_mg_compare", MG_COMPARE, "MG_COMPARE", P::IfMissingBefore,
     "mg_compare_shown", N::RemovedWhileSceneVisible, true, true, L::Placeholder},
    {K::Match3, "MGMatch3", "start_mg_match3", "stop_mg_match3", MG_MATCH3, "MG_MATCH3", P::EveryStartBefore,
     "mg_match3_shown", N::RemovedWhileSceneVisible, true, true, L::Placeholder},
    {K::Bloppit, "MGBloppit", "start_mg_bloppit", "stop_mg_bloppit", 0, nullptr, P::None, "mg_bloppit_shown",
     N::RemovedWhileSceneVisible, true, true, L::Itself},
    {K::Memento, "MGMemento", "start_mg_memento", "stop_mg_memento", MG_MEMENTO, "MG_MEMENTO", P::EveryStartBefore,
     "mg_memento_shown", N::RemovedWhileSceneVisible, true, true, L::Placeholder},
    {K::Arcanoid, "MGArcanoid", "start_mg_arcanoid", "stop_mg_arcanoid", 0, nullptr, P::None, "mg_arcanoid_shown",
     N::AlwaysRemoved, true, true, L::UnderObjects},
    {K::Pong, "MGPong", "start_mg_pong", "stop_mg_pong", 0, nullptr, P::None, "mg_pong_shown",
     N::RemovedWhileSceneVisible, true, true, L::UnderObjects},
    {K::Scrabble, "MGScrabble", "start_mg_scrabble", "stop_mg_scrabble", MG_SCRABBLE, "MG_SCRABBLE", P::ByPrepare,
     nullptr, N::None, false, true, L::Placeholder},
    {K::Jumble, "MGJumble", "start_mg_jumble", "stop_mg_jumble", MG_JUMBLE, "MG_JUMBLE", P::ByPrepare, nullptr,
     N::None, false, false, L::Placeholder},
    {K::SplitWords, "MGSplitWords", "start_mg_split", "stop_mg_split", MG_SPLIT_WORDS, "MG_SPLIT_WORDS", P::ByPrepare,
     nullptr, N::None, false, false, L::Placeholder},
    {K::Box, "MGBox", "start_mg_box", "stop_mg_box", 0, nullptr, P::None, nullptr, N::None, false, true, L::Nobody},
    {K::Cashr, "P_MGCashr", "start_mg_cashr", "stop_mg_cashr", 0, nullptr, P::None, "mg_cashr_shown",
     N::RemovedWhileSceneVisible, false, true, L::Nobody},
};

// The pattern with its first "%d" replaced by the text.
std::string WithNumber(const std::string& pattern, const std::string& number) {
    // Only the first "%d" is replaced, and the 2 skips its two characters: "key_%d_up" with "07"
    // gives "key_07_up". A pattern without "%d" comes back unchanged.
    const size_t at = pattern.find("%d");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + number + pattern.substr(at + 2);
}

} // namespace

// The kind is used directly as an index, so the rows of kInfo must stand in the order of the
// MiniGameKind values. A row moved or inserted on one side only would give games each other's
// words, notes and rules.
const MiniGameInfo& InfoOf(MiniGameKind kind) { return kInfo[static_cast<size_t>(kind)]; }

bool KindOfWord(const std::string& word, MiniGameKind& kind, bool& isStart) {
    for (const MiniGameInfo& info : kInfo) {
        if (word == info.mStartWord || word == info.mStopWord) {
            // kind and isStart are written only on a match; after a false result they still hold
            // what the caller put there.
            kind = info.mKind;
            isStart = word == info.mStartWord;
            return true;
        }
    }
    return false;
}

MiniGame::MiniGame(MiniGameSet& set, MiniGameKind kind) : mApp(set.mApp), mSet(&set), mKind(kind) {
    // Every event reaches a game through the scene (see MiniGame.h); the manager's hit test passes over it.
    mMouseVisible = false;
    mVisible = false;
}

void MiniGame::Start() {
    // A prepared game keeps the scene it was prepared in; one never prepared (or whose scene has gone) takes the
    // current one, so that its note lands where it starts.
    if (!BindsAtPrepare() || !mScene)
        BindScene();
    mVisible = true;
    // The scene can be null when there is no current one; the game is then marked as running but
    // no note is added.
    if (Info().mShownNote)
        if (Quest* scene = Scene())
            scene->AddNote(Info().mShownNote);
}

void MiniGame::Stop() {
    mVisible = false;
    const MiniGameInfo& info = Info();
    if (info.mShownNote) {
        Quest* scene = Scene();
        // Under RemovedWhileSceneVisible a hidden scene keeps the note, while AlwaysRemoved takes
        // it away in either case. The scene asked is the game's own, which need not be the current
        // one.
        if (scene && (info.mNoteRule == ShownNoteRule::AlwaysRemoved || scene->mVisible))
            scene->RemoveNote(info.mShownNote);
    }
    if (info.mStopResetsCursor)
        SetCursorKind(1);
}

void MiniGame::StartCommand(Quest& /*quest*/) { Start(); }

void MiniGame::StopCommand(Quest& /*quest*/) {
    // The script's stop of a game that has no scene (never started, or its scene has gone) is for the scene that
    // asks: its note and its cursor are put right there.
    if (!mScene)
        BindScene();
    Stop();
}

void MiniGame::DrawForScene(Graphics* g) {
    // Draw paints only while this flag is up, so it must be lowered again right after the call;
    // left up, a Draw from elsewhere would paint the game a second time.
    mDrawnByScene = true;
    Draw(g);
    mDrawnByScene = false;
}

void MiniGame::DrawOverForScene(Graphics* g) {
    mDrawnByScene = true;
    PaintOver(g);
    mDrawnByScene = false;
}

void MiniGame::UpdateF(float step) {
    const Quest* scene = CurrentScene();
    // This clears the running flag itself, so a game hidden here does not resume when the scene is
    // shown again; the flag has to be raised anew, as Start does. Stop is not called, so note and
    // cursor stay as they are.
    if (!scene || !scene->mVisible)
        mVisible = false;
    if (!mVisible)
        return;
    // A game that binds scene objects is left without a scene here, and the next test then stops
    // its step: slots of a discarded scene mean nothing in another one.
    if (!mScene && !BindsSceneObjects())
        BindScene();
    if (!InItsScene())
        return;
    StepF(step);
}

void MiniGame::Draw(Graphics* g) {
    if (mDrawnByScene)
        Paint(g);
}

Quest* MiniGame::CurrentScene() const { return mSet->CurrentScene(); }

Quest* MiniGame::BindScene() {
    mScene = CurrentScene();
    return mScene;
}

void MiniGame::AnswerTo(Quest& asking) { mScene = &asking; }

void MiniGame::ForgetScene(const Quest* scene) {
    // Discarding some other scene leaves the binding alone. The pointer is only compared, not
    // followed.
    if (scene && scene == mScene)
        mScene = nullptr;
}

void MiniGame::SetCursorKind(int kind) { mSet->SetCursorKind(kind); }

// Leaves the wanted kind in the scene's own field instead of setting the cursor at once, after
// ShownCursorKind has mapped it.
void MiniGame::WantCursorKind(Quest& scene, int kind) { scene.mWantedCursorKind = mSet->ShownCursorKind(kind); }

bool MiniGame::IsMuted() const { return mSet->IsMuted(); }

void MiniGame::PassMouseDownToScene(int x, int y, int button, int clickCount) {
    // While the set is routing, the scene is the source of the event and handles it itself
    // afterwards; passing it back would handle it twice.
    if (mSet->mRouting)
        return;
    if (Quest* scene = Scene())
        scene->MouseDown(x, y, button, clickCount);
}

void MiniGame::PassMouseMoveToScene(int x, int y) {
    if (mSet->mRouting)
        return;
    if (Quest* scene = Scene())
        scene->MouseMove(x, y);
}

std::string PaddedName(const std::string& prefix, int value, int digits, const std::string& suffix) {
    // The zeros are chosen by comparing with 10, 100, ...: as many as thresholds the value lies below.
    std::string zeros;
    // With value 42 and 4 digits the thresholds are 10, 100 and 1000; 42 lies below the last two,
    // which gives "00" and so "0042". A value with more digits than asked for is written in full.
    // The type is long long because the loop multiplies once more after its last comparison: for
    // 10 digits that reaches 10000000000, too large for a 32-bit int.
    long long threshold = 10;
    for (int k = 1; k < digits; ++k, threshold *= 10)
        if (value < threshold)
            zeros += '0';
    return prefix + zeros + std::to_string(value) + suffix;
}

int BindNumbered(Quest& quest, const std::string& pattern, NumberForms forms, int capacity,
                 const std::function<void(int object, int number)>& bind) {
    int count = 0;
    // The numbers are bound without gaps, so the count returned is also the highest number bound.
    // With objects 1, 2 and 4 the loop binds two and stops at 3, and 4 is not looked at. A
    // capacity of 0 binds nothing.
    for (int n = 1; count < capacity; ++n) {
        const std::string digits = std::to_string(n);
        const std::string plain = WithNumber(pattern, digits);
        const std::string zero = WithNumber(pattern, std::string(1, '0').append(digits));
        int object = -1;
        switch (forms) {
        case NumberForms::PlainThenZero:
            object = quest.FindObjectQuiet(plain);
            // The zero form is just one "0" put in front, which for 10 would spell "010"; hence
            // the limit to numbers below ten.
            if (object < 0 && n < 10)
                object = quest.FindObjectQuiet(zero);
            break;
        case NumberForms::PlainOnly:
            object = quest.FindObjectQuiet(plain);
            break;
        case NumberForms::ZeroBelowTenOnly:
            object = quest.FindObjectQuiet(n < 10 ? zero : plain);
            break;
        }
        if (object < 0)
            break;
        bind(object, n);
        ++count;
    }
    return count;
}

void ForEachObjectWithPrefix(Quest& quest, const std::string& prefix,
                             const std::function<void(const std::string& name, int object)>& visit) {
    // The map is sorted by name, so names sharing the prefix stand together: the walk starts at
    // the first one and ends at the first that differs. Entries whose slot is 0 or negative are
    // passed over. visit runs inside the walk and must not remove the entry it is given.
    for (auto it = quest.mObjectMap.lower_bound(prefix);
         it != quest.mObjectMap.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        if (it->second > 0)
            visit(it->first, it->second);
}

void WarnUnboundNumbers(Quest& quest, const std::string& prefix, int bound, const NumberedWords& words,
                        const std::string& afterGap) {
    bool zero = false;
    int above = 0;  // the lowest number above the bound
    ForEachObjectWithPrefix(quest, prefix, [&](const std::string& name, int) {
        const std::string digits = name.substr(prefix.size());
        int n = 0;
        // Only the plain spelling is a number of the binding: "MG_but01" and "MG_butlit1" are other names.
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0') ||
            digits.find_first_not_of("0123456789") != std::string::npos || !StringToInt(digits, n))
            return;
        // Names arrive in text order, where "10" comes before "2", so the lowest number above the
        // bound has to be searched for and is not simply the first one met.
        if (n == 0)
            zero = true;
        else if (n > bound && (above == 0 || n < above))
            above = n;
    });
    const char* p = prefix.c_str();
    if (zero)
        quest.ReportWarning(StrFormat("Warning: '%s': the %s count from %s1, so %s0 is no %s of the %s and %s",
                                      words.mCommand, words.mThings, p, p, words.mThing, words.mGame, words.mFate));
    // If above is exactly bound + 1, the next number does exist and the binding ended at its
    // capacity, so there is no gap to report. With 3 bound and objects 5 and 8 left over, the
    // warning names 4 as missing and 5 as left out.
    if (above > bound + 1)
        quest.ReportWarning(StrFormat("Warning: '%s': the %s end before the first number missing, %s%d, so %s%d is "
                                      "no %s of the %s and %s%s",
                                      words.mCommand, words.mThings, p, bound + 1, p, above, words.mThing, words.mGame,
                                      words.mFate, afterGap.c_str()));
}

} // namespace Vell
