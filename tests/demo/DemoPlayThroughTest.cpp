// The demo game played from the splash to the end screen and round again by the real game program on SDL's dummy
// drivers: once with clicks and typing pushed into SDL's event queue at the objects' positions, recording a demo;
// once more by replaying that demo. Time is the main loop's own: a manual tick source that only sleeping moves, so
// every update is 10 ms of game time however long it takes to compute.
//
// The route: the menu, a new player typed in and the default one deleted, the options, a new game, the study, the
// garden and the shed, the comic, the hallway, the end screen, back to the menu, Continue (the hallway with the
// finds), back to the menu, New game with its question, and the whole story again to the end screen.
#include "engine/graphics/ParticleSystem.h"
#include "game/scene/QuestObject.h"
#include "tests/demo/DemoPlaySupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

using namespace DemoPlay;

namespace {

using FrameFn = std::function<void(Player&, const char*)>;


// Ready once SCENE is current and OBJECT rests in it (a scene that has just been switched to has it).
std::function<bool(Player&)> InSceneWith(const char* scene, const char* object) {
    return [scene, object](Player& p) { return p.InScene(scene) && p.AtRest(object); };
}

// A click while the comic types makes the rest of the speech appear at once, as a player in a hurry does.
bool Typing(Player& p) {
    if (!p.ComicIs("Reading")) return false;
    const UCD& comic = *p.mApp.mUCD;
    const size_t current = static_cast<size_t>(comic.CurrentCharacter());
    return current < comic.Characters().size() && !comic.Characters()[current].speech.empty();
}
Step Hurry(const char* what) {
    return {what, [](Player& p) { return p.ComicIs("Waiting") || p.ComicIs("Asking") || Typing(p); },
            [](Player& p) {
                if (Typing(p)) p.Click(400, 300);
            }};
}

void Append(std::vector<Step>& to, std::vector<Step> more) {
    for (Step& s : more) to.push_back(std::move(s));
}

// A find: the click on OBJECT, then the count line reading COUNT, with the sparks alive where the find was clicked.
std::vector<Step> FindCountedWithSparks(const char* object, const char* count) {
    auto at = std::make_shared<Player::WindowPoint>();
    return {
        {object, After(8),
         [object, at](Player& p) {
             const QuestObject* o = p.Object(object);
             ASSERT_NE(o, nullptr) << object;
             *at = {static_cast<int>((o->mCorners[0].mX + o->mCorners[2].mX) / 2),
                    static_cast<int>((o->mCorners[0].mY + o->mCorners[2].mY) / 2)};
             p.Click(at->mX, at->mY);
         }},
        {count, [count](Player& p) { return p.Text("$count") == count; },
         [object, at](Player& p) {
             const QuestObject* sparkle = p.Object("sparkle");
             ASSERT_TRUE(sparkle && sparkle->mParticles) << "no sparks in the scene";
             EXPECT_TRUE(sparkle->mParticles->HasLiveParticles()) << "no sparks at the " << object;
             EXPECT_LT(std::hypot(sparkle->mParticles->GetX() - at->mX, sparkle->mParticles->GetY() - at->mY), 30)
                 << "the sparks burst away from the " << object;
         }},
    };
}

// The story from the study's first sight to the hallway. FRAME, when given, checks the golden frames on the way and
// leaves time for them to settle; without, the route is the same with the comic hurried.
std::vector<Step> Story(const FrameFn& frame) {
    const auto shot = [frame](const char* name) {
        return [frame, name](Player& p) {
            if (frame) frame(p, name);
        };
    };
    const auto settle = [&frame](int updates) { return After(frame ? updates : 2); };
    std::vector<Step> story = {
        {"study", InSceneWith("study", "key"),
         [](Player& p) { EXPECT_EQ(p.Text("$count"), "Found 0 of 3") << "nothing is found yet"; }},
        {"study settled", settle(30), shot("study")},
        // The pointer resting on the key shows the pointing hand and its label, typed out over a moment.
        {"hover the key", After(1), [](Player& p) { p.MoveToObject("key"); }},
        {"key label", [](Player& p) { return p.Scene()->mLabelText == "A brass key" && p.Scene()->mLabelDelay < 0.02; },
         [](Player&) {}},
        {"label frame", settle(20), shot("hover_label")},
    };
    // Each find counts on the line under the top one and bursts into sparks where it was.
    Append(story, FindCountedWithSparks("cup", "Found 1 of 3"));
    Append(story, {{"sparkle frame", After(6), shot("sparkle")}});
    Append(story, FindCountedWithSparks("feather", "Found 2 of 3"));
    Append(story,
           {
               {"note", After(8), [](Player& p) { p.ClickObject("note"); }},
               {"door locked", After(8), [](Player& p) { p.ClickObject("door"); }},
               {"hint button", After(8), [](Player& p) { p.ClickObject("hint_btn"); }},
               {"hint", [](Player& p) { return p.Scene()->mHint != -1 && p.Scene()->mHintTimer > 0; }, [](Player&) {}},
               {"hint frame", After(10), shot("hint")},
           });
    Append(story, FindCountedWithSparks("key", "Found 3 of 3"));
    Append(story, {
                      {"key in inventory", [](Player& p) { return p.Object("key")->mInInventory && p.AtRest("key"); },
                       [](Player& p) { p.ClickObject("key"); }},
                      {"key on door", After(8), [](Player& p) { p.ClickObject("door"); }},
                      {"door open frame", settle(20), shot("door_open")},
                      {"garden", InSceneWith("garden", "shell"),
                       [](Player& p) { EXPECT_EQ(p.Text("$count"), "Found 0 of 2") << "nothing is found yet"; }},
                  });
    Append(story, FindCountedWithSparks("shell", "Found 1 of 2"));
    Append(story, FindCountedWithSparks("coin", "Found 2 of 2"));
    Append(story,
           {
               {"garden frame", [](Player& p) { return p.Saved("got_coin") && p.AtRest("shell") && p.AtRest("coin"); },
                shot("garden")},
               {"shed door", After(10), [](Player& p) { p.ClickObject("shed"); }},
               // The garden's finds go along into the shed, in its inventory bar.
               {"shed", InSceneWith("shed", "lamp"),
                [](Player& p) {
                    for (const char* find : {"shell", "coin"})
                        EXPECT_TRUE(p.Object(find) && p.Object(find)->mInInventory && p.Object(find)->mVisible)
                            << "the shed's inventory lacks the " << find;
                }},
               {"lamp", After(10), [](Player& p) { p.ClickObject("lamp"); }},
               {"shed frame", settle(40), shot("shed")},
               {"leave shed", After(10), [](Player& p) { p.ClickObject("door"); }},
               {"talk begins", [](Player& p) { return p.mApp.mUCD && p.mApp.mUCD->mVisible; }, [](Player&) {}},
           });
    std::vector<Step> comic = {
        Hurry("hurry the greeting"),
        // The comic: each speech waits for a click, the question for one of its two buttons.
        {"comic greeting", [](Player& p) { return p.ComicIs("Waiting"); }, shot("comic")},
        {"greeting read", After(5), [](Player& p) { p.Click(400, 300); }},
        {"bert comes in", After(40), [](Player&) {}},
        Hurry("hurry the question"),
        {"question asked", [](Player& p) { return p.ComicIs("Asking"); }, [](Player&) {}},
        {"question frame", settle(10), shot("comic_question")},
        {"comic answer", After(1), [](Player& p) { p.ClickComicButton("yes"); }},
        {"ann answers", After(5), [](Player&) {}},
        Hurry("hurry the farewell"),
        {"comic farewell", [](Player& p) { return p.ComicIs("Waiting"); }, [](Player& p) { p.Click(400, 300); }},
        {"comic over", [](Player& p) { return p.mApp.mUCD && !p.mApp.mUCD->mVisible; }, [](Player&) {}},
        {"hub", InSceneWith("hub", "door_story"), [](Player&) {}},
        {"hub frame", settle(20), shot("hub")},
    };
    for (Step& s : comic) story.push_back(std::move(s));
    return story;
}

// From the splash into the garden entered directly, both finds taken, and into the shed.
std::vector<Step> IntoTheShedWithTheFinds() {
    return {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"garden", InSceneWith("garden", "shell"), [](Player&) {}},
        {"shell", After(10), [](Player& p) { p.ClickObject("shell"); }},
        {"coin", After(8), [](Player& p) { p.ClickObject("coin"); }},
        {"shed door", After(10), [](Player& p) { p.ClickObject("shed"); }},
        {"shed", InSceneWith("shed", "lamp"), [](Player&) {}},
    };
}

// From the hallway through the front door to the end screen and back to the menu.
std::vector<Step> ToTheEnd(const FrameFn& frame) {
    auto button = std::make_shared<std::array<double, 4>>();
    return {
        {"front door", After(1), [](Player& p) { p.ClickObject("front_door"); }},
        {"ending", InSceneWith("ending", "back_button"), [](Player&) {}},
        {"ending frame", After(20),
         [frame](Player& p) {
             if (frame) frame(p, "ending");
         }},
        {"back to the menu", After(1),
         [button](Player& p) {
             const QuestObject* o = p.Object("back_button");
             ASSERT_NE(o, nullptr);
             *button = {o->mCorners[0].mX, o->mCorners[0].mY, o->mCorners[2].mX, o->mCorners[2].mY};
             p.ClickObject("back_button");
         }},
        // A double click on the end screen's button: its second click lands where the button was, on the menu.
        {"menu again", InSceneWith("menu", "b_continue"),
         [button](Player& p) {
             for (const char* name : {"b_continue", "b_new", "b_player", "b_options", "b_quit"}) {
                 const QuestObject* o = p.Object(name);
                 ASSERT_NE(o, nullptr) << name;
                 const bool apart = o->mCorners[2].mX <= (*button)[0] || (*button)[2] <= o->mCorners[0].mX ||
                                    o->mCorners[2].mY <= (*button)[1] || (*button)[3] <= o->mCorners[0].mY;
                 EXPECT_TRUE(apart) << "the end screen's button lies over the menu's " << name;
             }
             // The window is called what the game calls itself.
             EXPECT_EQ(p.mApp.mTitle, p.Text("$title"));
         }},
    };
}

// Every step's wait also looks at the cursor: the pointer the player sees is never the "no cursor" kind unless the
// scene draws its own animated one in its place, or an object is being dragged (the object is the pointer then).
// The first update where it is hidden is kept, with the step the route was waiting for.
struct CursorWatch {
    std::string mFirstHidden;
    void Check(Player& p, const char* step) {
        if (!mFirstHidden.empty()) return;
        Quest* scene = p.Scene();
        const bool dragging = scene && scene->mDraggedObject >= 0;
        const bool drawnByScene = scene && scene->mCursorAnimating;
        const int kind = p.mApp.GetCursorKind();
        // The plain pointer is a system cursor the dummy driver does make, so its handle is looked at too; the
        // hand and dragging cursors are made from pictures, which that driver cannot show, so only their kind is.
        const bool blankPointer = kind == CURSOR_POINTER && p.mApp.mSystemCursorInUse && p.mApp.mCurrentCursor == 0;
        if ((kind == CURSOR_NONE && !drawnByScene && !dragging) || (scene && scene->mHideCursor && !dragging) ||
            blankPointer)
            mFirstHidden = std::string(step) + " (update " + std::to_string(p.mApp.mUpdateCount) + ", kind " +
                           std::to_string(kind) + ")";
    }
    std::vector<Step> Watched(std::vector<Step> steps) {
        for (Step& s : steps)
            s.mReady = [this, ready = s.mReady, what = s.mWhat](Player& p) {
                Check(p, what);
                return ready(p);
            };
        return steps;
    }
};

} // namespace

using DemoPlayThrough = DemoGameTest;

TEST_F(DemoPlayThrough, PlayedWithInputThenReplayedFromItsDemo) {
    const FrameFn frame = [this](Player& p, const char* name) { Frame(p.mApp, name); };
    double musicBefore = 0;
    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"menu", InSceneWith("menu", "b_new"), [](Player&) {}},
        {"menu settled", After(30), [&frame](Player& p) { frame(p, "menu"); }},
        // A player of one's own: the players screen, a name typed, back to the menu. The menu's Player button lies
        // in the middle of the screen, where a click meant for the splash lands once the menu is up.
        {"players", After(1), [](Player& p) { p.Click(400, 300); }},
        {"players screen", InSceneWith("players", "b_add"),
         [](Player& p) { EXPECT_EQ(p.Text("$title"), "Who is playing"); }},
        {"new player", After(10), [](Player& p) { p.ClickObject("b_add"); }},
        {"type the name", After(10), [](Player& p) { p.Type("Robin"); }},
        {"named", [](Player& p) { return p.mApp.mCurrentPlayer == "Robin"; }, [](Player&) {}},
        // The first start's default player goes: Delete, then its name.
        {"delete", After(10), [](Player& p) { p.ClickObject("b_delete"); }},
        {"the default player", After(10), [](Player& p) { p.ClickObject("p_1"); }},
        {"deleted",
         [](Player& p) {
             return p.mApp.mPlayers == std::vector<std::string>{"Robin"} && p.AtRest("p_1") &&
                    !p.Object("p_2")->mVisible;
         },
         [](Player&) {}},
        {"players back", After(10), [](Player& p) { p.ClickObject("b_back"); }},
        {"menu as Robin", InSceneWith("menu", "b_new"), [](Player&) {}},
        // The options: the music a step quieter, through the script's own volume command.
        {"options", After(1), [](Player& p) { p.ClickObject("b_options"); }},
        {"options screen", InSceneWith("options", "b_back"), [](Player&) {}},
        {"music quieter", After(10),
         [&musicBefore](Player& p) {
             musicBefore = p.mApp.GetMusicVolume();
             p.ClickObject("music_down");
         }},
        {"music turned down", [&musicBefore](Player& p) { return p.mApp.GetMusicVolume() < musicBefore - 0.05; },
         [](Player& p) { p.ClickObject("b_back"); }},
        {"menu from the options", InSceneWith("menu", "b_new"), [](Player&) {}},
        {"new game", After(10), [](Player& p) { p.ClickObject("b_new"); }},
    };
    Append(steps, Story(frame));
    Append(steps, ToTheEnd(frame));
    // Continue: the hallway as it was left, the garden's finds in the inventory.
    Append(steps, {
                      {"continue", After(10), [](Player& p) { p.ClickObject("b_continue"); }},
                      {"hub continued", InSceneWith("hub", "door_story"), [](Player&) {}},
                      {"finds restored",
                       [](Player& p) { return p.Object("shell")->mInInventory && p.Object("coin")->mInInventory; },
                       [](Player&) {}},
                  });
    Append(steps, ToTheEnd(nullptr));
    // New game asks first; yes clears the save and the story starts again.
    Append(steps,
           {
               {"new game again", After(10), [](Player& p) { p.ClickObject("b_new"); }},
               {"asked", [](Player& p) { return p.AtRest("b_yes"); }, [](Player& p) { p.ClickObject("b_yes"); }},
               {"save cleared", [](Player& p) { return p.InScene("study") && !p.Saved("finished"); }, [](Player&) {}},
           });
    Append(steps, Story(nullptr));
    Append(steps, ToTheEnd(nullptr));
    Append(steps, {{"end", After(10), [](Player& p) { p.mApp.StopApplication(); }}});

    CursorWatch cursor;
    const Played played = PlayRecordedThenReplayed(cursor.Watched(steps));
    EXPECT_EQ(cursor.mFirstHidden, "") << "the cursor was hidden while waiting for this step";
    const RunResult& recorded = played.mRecorded;
    for (const char* flag :
         {"started", "got_key", "door_open", "got_shell", "got_coin", "lamp_seen", "finished", "place_3", "ended"})
        EXPECT_TRUE(recorded.mSaveSet.count(flag)) << flag;
    EXPECT_NE(recorded.mSaveFile.find("finished"), std::string::npos) << "save.dat: " << recorded.mSaveFile;
    RecordProperty("updates", recorded.mEndUpdate);
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("finished"));
}

// The comic's speech is ink on its bubble's paper, and its characters keep off the inventory bar: every pixel behind the typed text, away from the letters' own
// soft edges, differs from the text colour by a contrast of at least 4.5:1.
TEST_F(DemoPlayThrough, ComicTextStandsOutFromWhatIsBehindIt) {
    EnterDirectly("scenes/garden/");
    std::vector<Step> steps = IntoTheShedWithTheFinds();
    Append(steps, {
                      {"lamp", After(10), [](Player& p) { p.ClickObject("lamp"); }},
                      {"leave shed", After(10), [](Player& p) { p.ClickObject("door"); }},
                  });
    int checked = 0;
    // Both speeches that wait for a click and the question are measured, each on the frame as presented.
    const auto measure = [this, &checked](Player& p) {
        const fs::path shot = mRoot / ("contrast_" + std::to_string(checked) + ".png");
        ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
        ImageLib::ImagePtr image = ImageLib::LoadImageFile(shot.string(), false);
        ASSERT_TRUE(image);
        const UCD& comic = *p.mApp.mUCD;
        const UCD::Character& speaker = comic.Characters()[static_cast<size_t>(comic.CurrentCharacter())];
        ASSERT_FALSE(speaker.speech.empty());
        const UCD::Picture* bubble = nullptr;
        for (const UCD::Picture& picture : comic.Pictures())
            if (picture.bubbleWidth > 0) bubble = &picture;
        ASSERT_NE(bubble, nullptr) << "the speech has no bubble";
        // The bubble keeps clear of the menu's plate beside it, so that the two read as apart.
        for (const UCD::Button& button : comic.Buttons())
            if (button.label == "skip") {
                EXPECT_GE(button.x - (static_cast<int>(bubble->x) + bubble->bubbleWidth), 12)
                    << "speech " << checked << "'s bubble comes too near the menu's plate";
            }
        const std::uint32_t ink = 0xFF000000u | static_cast<std::uint32_t>(speaker.color[0]) << 16 |
                                  static_cast<std::uint32_t>(speaker.color[1]) << 8 |
                                  static_cast<std::uint32_t>(speaker.color[2]);
        // The text box: the speaker's, as deep as the bubble leaves for text.
        const int x0 = speaker.textX, y0 = speaker.textY, x1 = x0 + speaker.textWidth;
        const int y1 = static_cast<int>(bubble->y) + bubble->bubbleHeight - 16;
        const int w = image->GetWidth();
        const auto at = [&](int x, int y) {
            return image->GetBits()[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        };
        const auto isInk = [&](std::uint32_t c) { return TextContrast(c, ink) < 1.5; };
        int letters = 0, behind = 0;
        double worst = 100;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                bool nearInk = false;
                for (int dy = -2; dy <= 2 && !nearInk; ++dy)
                    for (int dx = -2; dx <= 2 && !nearInk; ++dx) nearInk = isInk(at(x + dx, y + dy));
                if (isInk(at(x, y))) ++letters;
                if (nearInk) continue;
                ++behind;
                worst = std::min(worst, TextContrast(at(x, y), ink));
            }
        EXPECT_GT(letters, 50) << "no text found in the box";
        EXPECT_GT(behind, (x1 - x0) * (y1 - y0) / 3) << "the box is mostly text-coloured";
        EXPECT_GE(worst, 4.5) << "speech " << checked;
        // The characters stand above the inventory bar (its top at y 520), clear of the slots.
        for (const UCD::Character& c : comic.Characters()) {
            if (c.image >= 0 && static_cast<size_t>(c.image) < comic.Images().size()) {
                EXPECT_LE(static_cast<int>(c.y) + comic.Images()[static_cast<size_t>(c.image)].height, 520) << c.name;
            }
        }
        ++checked;
    };
    Append(steps, {
                      Hurry("hurry the greeting"),
                      {"comic greeting", [](Player& p) { return p.ComicIs("Waiting"); }, measure},
                      {"greeting read", After(5), [](Player& p) { p.Click(400, 300); }},
                      {"bert comes in", After(40), [](Player&) {}},
                      Hurry("hurry the question"),
                      {"comic question", [](Player& p) { return p.ComicIs("Asking"); }, [](Player&) {}},
                      {"question typed", After(2), measure},
                      {"comic answer", After(1), [](Player& p) { p.ClickComicButton("no"); }},
                      {"ann answers", After(5), [](Player&) {}},
                      Hurry("hurry the farewell"),
                      {"comic farewell", [](Player& p) { return p.ComicIs("Waiting"); }, measure},
                      {"farewell read", After(5), [](Player& p) { p.Click(400, 300); }},
                      {"hub", InSceneWith("hub", "door_story"), [](Player& p) { p.mApp.StopApplication(); }},
                  });
    PlayRecordedThenReplayed(steps);
    EXPECT_EQ(checked, 3);
}

// The shed left before its lamp is lit, as a mis-aimed click does: back in the garden the line and the bulb lead
// back into the shed. The bulb's ring is read off the screen round the shed's middle: most of a ring's width of
// pixels there are the ring's yellow.
TEST_F(DemoPlayThrough, TheShedLeftBeforeItsLampIsWhereTheGardenLeads) {
    EnterDirectly("scenes/garden/");
    const auto ringPixels = [this](Player& p, const char* name) {
        const QuestObject* o = p.Object(name);
        ImageLib::ImagePtr screen = p.Screenshot(mRoot / "garden_ring.png");
        if (!o || !screen) return 0;
        const double cx = (o->mCorners[0].mX + o->mCorners[2].mX) / 2, cy = (o->mCorners[0].mY + o->mCorners[2].mY) / 2;
        int yellow = 0;
        for (int y = int(cy) - 32; y <= int(cy) + 32; ++y)
            for (int x = int(cx) - 32; x <= int(cx) + 32; ++x) {
                const double r = std::hypot(x - cx, y - cy);
                const std::uint32_t c = screen->GetBits()[size_t(y * screen->GetWidth() + x)];
                yellow += r > 24 && r < 30 && (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 190 && (c & 0xFF) < 140;
            }
        return yellow;
    };
    std::vector<Step> steps = IntoTheShedWithTheFinds();
    Append(steps, {
                      {"left at once", After(10), [](Player& p) { p.ClickObject("door"); }},
                      {"garden again", InSceneWith("garden", "shed"),
                       [](Player& p) {
                           EXPECT_FALSE(p.Saved("lamp_seen"));
                           EXPECT_EQ(p.Text("$line"),
                                     "The lamp in the shed is not lit yet: look inside the shed again.");
                       }},
                      {"bulb", After(20), [](Player& p) { p.ClickObject("hint_btn"); }},
                      {"ring", After(3),
                       [&ringPixels](Player& p) {
                           EXPECT_FALSE(p.mApp.mUCD && p.mApp.mUCD->mVisible) << "the talk began before the lamp";
                           EXPECT_GT(ringPixels(p, "shed"), 400) << "no ring round the shed";
                           EXPECT_EQ(p.Text("$line"), "The ring is on the shed: go in and light the old lamp.");
                       }},
                      {"shed again", After(10), [](Player& p) { p.ClickObject("shed"); }},
                      {"in the shed again", InSceneWith("shed", "lamp"), [](Player&) {}},
                      {"lamp", After(10), [](Player& p) { p.ClickObject("lamp"); }},
                      {"leave", After(10), [](Player& p) { p.ClickObject("door"); }},
                      {"talk begins", [](Player& p) { return p.mApp.mUCD && p.mApp.mUCD->mVisible; },
                       [](Player& p) { p.mApp.StopApplication(); }},
                  });
    PlayRecordedThenReplayed(steps);
}

// A room added the way the hallway's README tells its authors: a door file, one include line in place of the
// room's placeholder, a room that sets its done flag and switches back. The cellar's door, the last one added, is
// tried with a stand-in room that is done at one click: the door leads in, the way back leads out, and the door then
// wears the done mark.
TEST_F(DemoPlayThrough, RoomDoorAddedAsTheHallwaysReadmeSays) {
    const fs::path game = mRoot / "game";
    std::ifstream in(game / "scenes/hub/game.scr");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("Door slot 4, cellar: its include line goes here."), std::string::npos);
    ASSERT_NE(text.find("#include \"doors/cellar.scr\""), std::string::npos);
    ASSERT_TRUE(fs::exists(game / "scenes/hub/doors/cellar.scr"));
    fs::copy_file(game / "scenes/hub/done.png", game / "scenes/cellar/finish.png");
    std::ofstream(game / "scenes/cellar/init.scr", std::ios::trunc)
        << "[load finish.png as finish] [tport finish 386 286]\n";
    std::ofstream(game / "scenes/cellar/game.scr", std::ios::trunc)
        << "[if finish_is_clicked] [save cellar_done] [save_game] [switch_to scenes/hub/] [endif]\n";
    EnterDirectly("scenes/hub/");

    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"hub", InSceneWith("hub", "door_cellar"),
         [](Player& p) { EXPECT_FALSE(p.Object("done_cellar")->mVisible) << "done before the room was played"; }},
        {"cellar door", After(10), [](Player& p) { p.ClickObject("door_cellar"); }},
        {"cellar", InSceneWith("cellar", "finish"), [](Player&) {}},
        {"finish", After(10), [](Player& p) { p.ClickObject("finish"); }},
        {"back in the hub", [](Player& p) { return p.InScene("hub") && p.AtRest("done_cellar"); },
         [](Player& p) { p.mApp.StopApplication(); }},
    };
    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("cellar_done"));
}
