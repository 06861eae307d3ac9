// The cellar played by the game program, entered directly: the three hidden things found in the dark vault with the
// flashlight, the three marks on the map found through the lens, the three differences between the shelves found by
// clicks in the other picture (so that only the second handling at the second cursor can find them), and the
// delivery note ticked and signed with strokes along the signs' own lines; recorded, then replayed from the demo.
#include "game/minigames/MGCompare.h"
#include "game/minigames/MGFlashlight.h"
#include "game/minigames/MGLoupe.h"
#include "game/minigames/MiniGameSet.h"
#include "tests/demo/DemoPlaySupport.h"
#include "tools/demoart/cellar.h"

using namespace DemoPlay;

namespace {

// The top-left corner of an object's box (hidden objects have one too).
std::pair<int, int> Corner(Player& p, const char* name) {
    const QuestObject* o = p.Object(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? std::pair{static_cast<int>(o->mCorners[0].mX), static_cast<int>(o->mCorners[0].mY)} : std::pair{0, 0};
}

// The middle of the place a lens object takes on the map: its picture is drawn at the lens's scale of 3.
std::pair<int, int> MapMiddle(Player& p, const char* name) {
    const auto [x, y] = Corner(p, name);
    const QuestObject* o = p.Object(name);
    return {x + (o ? o->mImage->GetWidth() / 6 : 0), y + (o ? o->mImage->GetHeight() / 6 : 0)};
}

std::pair<int, int> Middle(Player& p, const char* name) {
    const QuestObject* o = p.Object(name);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {0, 0};
    return {static_cast<int>((o->mCorners[0].mX + o->mCorners[2].mX) / 2),
            static_cast<int>((o->mCorners[0].mY + o->mCorners[2].mY) / 2)};
}

void Button(Player& p, bool down, int x, int y) {
    PlatformWindow* window = p.mApp.GetMainWindow();
    const WindowRect rect = window->GetWindowRect();
    PushTestMouseButton(window->GetHandle(), 1, down, 1, (2 * x + 1) * rect.mWidth / (2 * p.mApp.mWidth),
                        (2 * y + 1) * rect.mHeight / (2 * p.mApp.mHeight));
}

// A sign drawn as a player would: the pen put on the line's first point, pressed, moved through the line's points
// one update apiece (the logic draws from the pointer's last point to its new one at each step), and let go.
template <size_t N>
void AddStroke(std::vector<Step>& steps, const char* what, const CellarForm::Point& at,
               const CellarForm::Point (&line)[N], const std::function<bool(Player&)>& ready) {
    steps.push_back({what, ready, [at, &line](Player& p) { p.MoveTo(at.mX + line[0].mX, at.mY + line[0].mY); }});
    steps.push_back({"pen down", After(2), [at, &line](Player& p) {
                         // Over the note the pen stands in for the pointer.
                         EXPECT_EQ(p.Object("CURSOR_PEN")->mOpacity, 1.0);
                         Button(p, true, at.mX + line[0].mX, at.mY + line[0].mY);
                     }});
    for (size_t k = 1; k < N; ++k)
        steps.push_back(
            {"stroke", After(0), [at, &line, k](Player& p) { p.MoveTo(at.mX + line[k].mX, at.mY + line[k].mY); }});
    steps.push_back({"pen up", After(1), [at, &line](Player& p) {
                         EXPECT_EQ(p.Object("CURSOR_PEN")->mOpacity, 1.0);
                         Button(p, false, at.mX + line[N - 1].mX, at.mY + line[N - 1].mY);
                     }});
}

} // namespace

using CellarPlay = DemoGameTest;

TEST_F(CellarPlay, EverythingFoundAndTheNoteSignedThenReplayed) {
    EnterDirectly("scenes/cellar/");
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };

    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"vault", [](Player& p) { return p.InScene("cellar") && p.Running<MGFlashlight>(MiniGameKind::Flashlight); },
         [](Player& p) {
             const auto [x, y] = Middle(p, "MG_obj_2");
             p.MoveTo(x - 30, y + 20);
         }},
        {"the beam over the watch", After(3), frame("cellar_spot")},
    };
    // Each find is made before the next click: the game marks it found.
    for (const int n : {1, 2, 3})
        steps.push_back({"a hidden thing",
                         [n](Player& p) {
                             MGFlashlight* game = p.mApp.mMiniGames->Get<MGFlashlight>(MiniGameKind::Flashlight);
                             return n == 1 || (game->mFound.size() == 3 && game->mFound[size_t(n - 2)]);
                         },
                         [n](Player& p) {
                             const auto [x, y] = Middle(p, ("MG_obj_" + std::to_string(n)).c_str());
                             p.Click(x, y);
                         }});
    steps.insert(
        steps.end(),
        {
            {"map", [](Player& p) { return p.InScene("cellar_2") && p.Running<MGLoupe>(MiniGameKind::Loupe); },
             [](Player& p) {
                 const auto [x, y] = MapMiddle(p, "MG_obj_1");
                 p.MoveTo(x, y);
             }},
            {"the lens over the cross", After(3), frame("cellar_lens")},
        });
    // Each mark is ringed on the map, as the scene answers its found name, before the next click.
    for (const int n : {1, 2, 3})
        steps.push_back({"a mark",
                         [n](Player& p) { return n == 1 || p.AtRest(("ring_" + std::to_string(n - 1)).c_str()); },
                         [n](Player& p) {
                             const auto [x, y] = MapMiddle(p, ("MG_obj_" + std::to_string(n)).c_str());
                             p.Click(x, y);
                         }});
    steps.insert(
        steps.end(),
        {
            {"shelves", [](Player& p) { return p.InScene("cellar_3") && p.Running<MGCompare>(MiniGameKind::Compare); },
             [](Player& p) { p.MoveTo(150, 260); }},
            // The second cursor takes 34 updates to slide across to the other picture.
            {"the second cursor over the right picture", After(40), frame("cellar_compare")},
        });
    // Each difference lies in one picture: the click goes to the same place in the other one. The pointer rests
    // there first, so that the second cursor has come to the matching point before the click.
    for (const int n : {1, 2, 3}) {
        const auto counterpart = [n](Player& p) {
            const auto [x, y] = Middle(p, ("diff_" + std::to_string(n)).c_str());
            return std::pair{x < 400 ? x + 400 : x - 400, y};
        };
        const auto ready = [n](Player& p) {
            return n == 1 || (p.AtRest(("ring_" + std::to_string(n - 1) + "_a").c_str()) &&
                              p.AtRest(("ring_" + std::to_string(n - 1) + "_b").c_str()));
        };
        steps.push_back({"a difference", ready, [counterpart](Player& p) {
                             const auto [x, y] = counterpart(p);
                             p.MoveTo(x, y);
                         }});
        steps.push_back({"click", After(3), [counterpart](Player& p) {
                             const auto [x, y] = counterpart(p);
                             p.Click(x, y);
                         }});
    }
    // Off the note before it comes: the check of the pointer two updates after a scene opens wants the plain
    // pointer, and over the note the pen takes its place.
    steps.push_back({"away from the note", After(2), [](Player& p) { p.MoveTo(760, 560); }});
    AddStroke(steps, "tick", CellarForm::kTickAt, CellarForm::kTick,
              [](Player& p) { return p.InScene("cellar_4") && p.AtRest("guide_1"); });
    AddStroke(steps, "signature", CellarForm::kSignatureAt, CellarForm::kSignature,
              [](Player& p) { return p.AtRest("ink_1") && p.AtRest("guide_2"); });
    steps.insert(steps.end(), {
                                  {"signed", [](Player& p) { return p.mApp.mSaveSet.count("cellar_done") > 0; },
                                   [](Player& p) { p.MoveTo(720, 560); }},
                                  {"the signed note", After(3), frame("cellar_signed")},
                                  {"up to the hallway", After(1), [](Player& p) { p.ClickObject("back"); }},
                                  {"hallway", [](Player& p) { return p.InScene("hub") && p.AtRest("done_cellar"); },
                                   [](Player& p) { p.mApp.StopApplication(); }},
                              });

    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("cellar_done"));
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("cellar_done"));
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}
