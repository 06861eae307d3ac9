// Every stage of every room of the demo game, as a player who leaves it half done: from the hallway, the room's door
// leads to the stage the save says was reached, the arrow there leads back to the hallway, and after a quit the
// menu's Continue returns to the stage left. The stages are reached by the save flags each stage sets when it is
// won, put into the save set as the game would have put them.
#include "tests/demo/DemoPlaySupport.h"
#include "tests/demo/RoomStages.h"

using namespace DemoPlay;

using RoomStagesPlay = RoomsGameTest;

TEST_F(RoomStagesPlay, EveryStageLeadsBackToTheHallwayAndIsComeBackTo) {
    EnterDirectly("scenes/hub/");
    std::vector<Step> steps = IntoTheHallway();
    for (const RoomStage& stage : kRoomStages) {
        steps.push_back({stage.mScene, After(20), [stage](Player& p) {
                             if (stage.mFlag) p.mApp.mSaveSet.insert(stage.mFlag);
                             p.ClickObject(stage.mDoor);
                         }});
        steps.push_back({stage.mScene,
                         [stage, wait = 0](Player& p) mutable {
                             return p.InScene(stage.mScene) && (!stage.mBack || p.AtRest(stage.mBack)) && ++wait > 40;
                         },
                         [stage](Player& p) {
                             if (stage.mNote) {
                                 EXPECT_TRUE(p.Scene()->mNotes.count(stage.mNote))
                                     << stage.mScene << " is not at " << stage.mNote;
                             }
                             if (stage.mBack) p.ClickObject(stage.mBack);
                         }});
        if (stage.mBack)
            steps.push_back({"back in the hallway", [](Player& p) { return p.InScene("hub/") && p.AtRest("door_story"); },
                             [](Player&) {}});
    }
    steps.push_back({"quit", After(10), [](Player& p) { p.mApp.StopApplication(); }});

    PlaySteps(steps);

    // The next start, from the menu: Continue goes back to the stage left, not to the hallway.
    EnterDirectly("scenes/menu/");
    steps = {
        {"splash ready", SplashReady, [](Player& p) { p.Click(400, 300); }},
        {"menu", [](Player& p) { return p.InScene("menu/") && p.AtRest("b_continue"); },
         [](Player& p) { p.ClickObject("b_continue"); }},
        {"continued", [](Player& p) { return p.Scene() && !p.InScene("menu/") && p.Scene()->mUpdateCount > 30; },
         [](Player& p) {
             EXPECT_TRUE(p.InScene("cellar_4/")) << "Continue went to " << p.Scene()->mSceneName;
             p.mApp.StopApplication();
         }},
    };
    PlaySteps(steps);
}
