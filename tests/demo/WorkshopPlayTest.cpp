// The workshop played by the game program, entered directly: the fuse box wired until both bulbs light, the clock's
// two brass wheels put on their pegs, and the till's sequences pressed back to the last round, with clicks pushed
// into SDL's queue; recorded, then replayed from the demo. The seed is fixed through the path a recording takes it
// (the clock at start-up, stored in the demo's header); every move is found from what the seeded game shows.
#include "game/minigames/MGElectrics.h"
#include "game/minigames/MGGears.h"
#include "game/minigames/MiniGameSet.h"
#include "game/minigames/P_MGCashr.h"
#include "tests/demo/DemoPlaySupport.h"

#include <cmath>
#include <map>
#include <memory>

using namespace DemoPlay;

namespace {

constexpr double kWorkshopSeedMillis = 141421; // the clock at start-up, which a recording takes as its seed

MGElectrics* Wiring(Player& p) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<MGElectrics>(MiniGameKind::Electrics) : nullptr;
}
MGGears* Train(Player& p) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<MGGears>(MiniGameKind::Gears) : nullptr;
}
P_MGCashr* Till(Player& p) {
    return p.mApp.mMiniGames ? p.mApp.mMiniGames->Get<P_MGCashr>(MiniGameKind::Cashr) : nullptr;
}

// The fuse box's path (the scene's layout): the second row from the plug through the first bulb, then down the last
// column to the second bulb, over the socket. A straight lies across the row at even rotations, a bulb at odd ones;
// the bend joins left and down at rotation 1.
struct PathTile {
    int mRow, mColumn, mWanted; // mWanted: the rotation, or -2 for "even", -1 for "odd"
};
constexpr PathTile kFirstHalf[] = {{1, 0, -2}, {1, 1, -1}, {1, 2, -2}};
constexpr PathTile kSecondHalf[] = {{1, 3, -2}, {1, 4, -2}, {1, 5, 1}, {2, 5, -1}, {3, 5, -2}};

// Left clicks (each a quarter turn back) that bring the tile to its wanted rotation.
template <size_t N> void TurnPath(Player& p, const PathTile (&path)[N]) {
    MGElectrics* game = Wiring(p);
    if (!game || !game->IsRunning()) return;
    for (const PathTile& t : path) {
        const int k = game->mTiles[size_t(t.mRow)][size_t(t.mColumn)].mK;
        const int clicks = t.mWanted >= 0 ? (k - t.mWanted + 4) % 4 : ((k % 2 == 0) == (t.mWanted == -2) ? 0 : 1);
        for (int n = 0; n < clicks; ++n)
            p.Click(game->mX0 + t.mColumn * game->mColumnPitch, game->mY0 + t.mRow * game->mRowPitch);
    }
}

bool BoardResting(Player& p) {
    MGElectrics* game = Wiring(p);
    if (!game || !game->IsRunning()) return true;
    for (const auto& row : game->mTiles)
        for (const MGElectrics::Tile& t : row)
            if (t.mK < 0) return false;
    return true;
}

// Ready when the till takes presses and the last press has been judged (or the till has stopped).
std::function<bool(Player&)> TillWaits() {
    return [count = 0](Player& p) mutable {
        P_MGCashr* till = Till(p);
        if (!till || !till->IsRunning()) return true;
        if (++count < 4 || till->mShown <= till->mRound || till->mPauseTimer > 0) return false;
        for (int b = 0; b < till->mButtonCount; ++b)
            if (till->mPressTimers[size_t(b)] > 0) return false;
        return true;
    };
}

// Ready once the coin, let go, has slid back to its inventory slot.
bool CoinHome(Player& p) {
    const QuestObject* coin = p.Object("coin");
    return p.Scene()->mDraggedObject < 0 && coin && coin->mX == coin->mHomeX && coin->mY == coin->mHomeY;
}

// The colour most of an image's opaque pixels have: a key's face, a good's body.
std::uint32_t MainColour(const std::string& file) {
    ImageLib::ImagePtr image = ImageLib::LoadImageFile(std::string(VELL_GAME_DATA_DIR) + "/scenes/workshop_3/" + file,
                                                       false);
    if (!image) return 0;
    std::map<std::uint32_t, int> counts;
    for (int i = 0; i < image->GetWidth() * image->GetHeight(); ++i)
        if (image->GetBits()[i] >> 24 == 0xFF) ++counts[image->GetBits()[i]];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The colour most of a screen box's strongly coloured pixels have (a good over its white tab, a lit key), from the
// frame presented last.
std::uint32_t ColourOnScreen(Player& p, const fs::path& shot, const QuestObject& o) {
    if (!p.mApp.GetDisplay()->WriteScreenshot(shot.string())) return 0;
    ImageLib::ImagePtr screen = ImageLib::LoadImageFile(shot.string(), false);
    if (!screen) return 0;
    std::map<std::uint32_t, int> counts;
    for (int y = int(o.mCorners[0].mY); y < int(o.mCorners[2].mY); ++y)
        for (int x = int(o.mCorners[0].mX); x < int(o.mCorners[2].mX); ++x) {
            if (x < 0 || y < 0 || x >= screen->GetWidth() || y >= screen->GetHeight()) continue;
            const std::uint32_t c = screen->GetBits()[size_t(y * screen->GetWidth() + x)] | 0xFF000000u;
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++counts[c];
        }
    if (counts.empty()) return 0;
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// What a player who reads only the screen keeps in mind at the till: the colour of each good as it comes up this
// round, and the keys' lit colours. A showing that follows lit keys is a new round, or the till starting over.
struct TillWatcher {
    fs::path mShot;
    std::vector<std::uint32_t> mGoods;
    std::string mGood;   // the good in sight, and for how many updates
    int mSeenFor = 0;
    bool mRecorded = false;
    bool mKeysLit = false;
    size_t mPressed = 0; // presses made since the keys lit
    std::uint32_t mKeys[4] = {};

    void Watch(Player& p) {
        bool lit = false;
        for (int b = 1; b <= 4; ++b) {
            const QuestObject* key = p.Object(("MG_butlit" + std::to_string(b)).c_str());
            lit = lit || (key && key->mVisible);
        }
        if (lit) {
            mKeysLit = true;
            return;
        }
        if (mKeysLit) mGoods.clear(), mPressed = 0, mGood.clear();
        mKeysLit = false;
        std::string good;
        for (int j = 1; j <= 4; ++j) {
            const QuestObject* o = p.Object(("MG_ico" + std::to_string(j)).c_str());
            if (o && o->mVisible && o->mOpacity > 0) good = o->mName;
        }
        if (good != mGood) mGood = good, mSeenFor = 0, mRecorded = false;
        // A good is read a few updates after it comes, once the frame presented shows it.
        if (!good.empty() && ++mSeenFor == 3 && !mRecorded) {
            mGoods.push_back(ColourOnScreen(p, mShot, *p.Object(good.c_str())));
            mRecorded = true;
        }
    }
    // The key whose lit colour is the colour of the next good to answer, or -1.
    int KeyForNextGood() const {
        if (mPressed >= mGoods.size()) return -1;
        for (int b = 0; b < 4; ++b)
            if (mKeys[b] && !PixelsDiffer(mKeys[b], mGoods[mPressed])) return b;
        return -1;
    }
};

// Ready once the till's coin slot rests in the till scene.
bool AtTheShutTill(Player& p) { return p.InScene("workshop_3") && p.AtRest("coin_slot"); }

} // namespace

using WorkshopPlay = DemoGameTest;

TEST_F(WorkshopPlay, FuseBoxClockAndTillSolvedThenReplayed) {
    EnterDirectly("scenes/workshop/");
    // The player comes from the hallway with the garden's coin, as the story leaves everyone who reaches it.
    {
        const fs::path init = mRoot / "game" / "scenes" / "workshop" / "init.scr";
        std::ifstream in(init, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        in.close();
        std::ofstream(init, std::ios::binary | std::ios::trunc) << "[save got_coin]\n" << text;
    }
    mClock.AdvanceMillis(kWorkshopSeedMillis);
    const auto frame = [this](const char* name) { return [this, name](Player& p) { Frame(p.mApp, name); }; };
    int presses = 0;

    std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"fuse box", [](Player& p) { return Wiring(p) && Wiring(p)->IsRunning(); }, [](Player&) {}},
        {"first half of the path", After(3), [](Player& p) { TurnPath(p, kFirstHalf); }},
        {"first bulb lit", [count = 0](Player& p) mutable { return ++count > 3 && BoardResting(p); },
         frame("workshop_fuse")},
        {"second half of the path", After(1), [](Player& p) { TurnPath(p, kSecondHalf); }},
        // What the line asks is what wins: the fuse box is mended in the update both bulbs light (or the next, as
        // the script reads the game's word), never left with both lit and the part still open.
        {"both bulbs lit, and won",
         [litAt = -1](Player& p) mutable {
             const bool won = p.Saved("workshop_fuse_done");
             MGElectrics* game = Wiring(p);
             int bulbs = 0, lit = 0;
             for (const auto& row : game->mTiles)
                 for (const MGElectrics::Tile& t : row)
                     if (t.mKind == MGElectrics::Bulb) ++bulbs, lit += t.mLit;
             EXPECT_EQ(bulbs, 2);
             if (lit == bulbs && litAt < 0) litAt = p.mApp.mUpdateCount;
             EXPECT_FALSE(won && lit < bulbs) << "won with " << lit << " of the bulbs lit";
             EXPECT_FALSE(!won && litAt >= 0 && p.mApp.mUpdateCount - litAt > 2)
                 << "both bulbs lit for " << p.mApp.mUpdateCount - litAt << " updates, and the fuse box not mended";
             return won || (litAt >= 0 && p.mApp.mUpdateCount - litAt > 2);
         },
         [](Player&) {}},
        RewardHeld("workshop_fuse_done", "workshop/", "Both bulbs are lit! Now the clock.",
                   [](Player& p) { return Wiring(p) && Wiring(p)->IsRunning(); }),
        {"clock", [](Player& p) { return Train(p) && Train(p)->IsRunning(); }, [](Player&) {}},
    };
    // A wheel picked up by a click towards its rim, as a player grabs it, and dropped by a click on its peg's pin:
    // the wheel's middle comes down 30 pixels beside the pin, which the peg still takes.
    const auto carry = [&steps](int gear, int peg) {
        steps.push_back({"pick up a wheel", After(3), [gear](Player& p) {
                             const MGGears::Gear& g = Train(p)->mGears[size_t(gear)];
                             p.Click(int(g.CentreX()) + 30, int(g.CentreY()));
                         }});
        steps.push_back({"drop it on its peg", After(3), [peg](Player& p) {
                             const MGGears::Peg& at = Train(p)->mPegs[size_t(peg)];
                             p.Click(at.mX, at.mY);
                         }});
    };
    carry(0, 0);
    steps.push_back({"one wheel turning", After(20), frame("workshop_clock_1")});
    carry(1, 1);
    steps.push_back({"the clock runs", After(20), frame("workshop_clock_2")});
    // What runs is a clock: the hands' wheel rings the clock's face, which the case shows under it, and the hands
    // sweep round over the face.
    const auto hands = std::make_shared<ImageLib::ImagePtr>();
    steps.push_back({"the hands", After(0), [this, hands](Player& p) {
                         ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot((mRoot / "hands.png").string()));
                         *hands = ImageLib::LoadImageFile((mRoot / "hands.png").string(), false);
                     }});
    steps.push_back({"the hands moved on", After(20), [this, hands](Player& p) {
                         const MGGears& train = *Train(p);
                         const MGGears::Gear& wheel = train.mGears[size_t(train.mGearCount - 1)];
                         ASSERT_EQ(wheel.mKind, MGGears::Driven);
                         EXPECT_NE(wheel.mSpeed, 0) << "the hands stand still";
                         ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot((mRoot / "hands_later.png").string()));
                         ImageLib::ImagePtr later = ImageLib::LoadImageFile((mRoot / "hands_later.png").string(), false);
                         ImageLib::ImagePtr bare = ImageLib::LoadImageFile(
                             std::string(VELL_GAME_DATA_DIR) + "/scenes/workshop_2/bk.png", false);
                         ASSERT_TRUE(*hands && later && bare);
                         const int cx = int(wheel.CentreX()), cy = int(wheel.CentreY()), face = wheel.mRadius * 3 / 4;
                         int paper = 0, inside = 0, moved = 0;
                         for (int y = cy - face; y <= cy + face; ++y)
                             for (int x = cx - face; x <= cx + face; ++x) {
                                 if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > face * face) continue;
                                 const size_t at = size_t(y * later->GetWidth() + x);
                                 ++inside;
                                 paper += TextLuminance(bare->GetBits()[at]) > 0.6;
                                 moved += PixelsDiffer((*hands)->GetBits()[at], later->GetBits()[at]);
                             }
                         EXPECT_GT(paper, inside * 8 / 10) << "no clock face under the hands' wheel";
                         EXPECT_GT(moved, 100) << "the hands did not move over the face";
                     }});
    // The minute hand is a clock's: it goes the hour hand's way, and far faster. (The wheel turns by passes, the
    // script's spin by time, so the ratio follows the frame step: twelve at one pass an update.)
    const auto turned = std::make_shared<std::pair<double, double>>();
    const auto wheelAngle = [](Player& p) {
        const MGGears& train = *Train(p);
        return train.mGears[size_t(train.mGearCount - 1)].mAngle;
    };
    steps.push_back({"the hands' angles", After(0), [turned, wheelAngle](Player& p) {
                         *turned = {wheelAngle(p), p.Object("minute_hand")->mRotation};
                     }});
    steps.push_back({"the hands' angles later", After(6), [turned, wheelAngle](Player& p) {
                         const double hour = std::remainder(wheelAngle(p) - turned->first, 360.0);
                         const double minute = p.Object("minute_hand")->mRotation - turned->second;
                         EXPECT_LT(hour, -1) << "the hour hand does not go clockwise";
                         EXPECT_LT(minute, 3 * hour) << "the hour hand turned " << hour;
                     }});
    steps.push_back(
        {"clock mended", [](Player& p) { return p.mApp.mSaveSet.count("workshop_clock_done") > 0; }, [](Player&) {}});
    // The till stays shut until the coin is taken from the inventory and clicked on its slot; it is spent there.
    steps.push_back({"till shut", [](Player& p) { return AtTheShutTill(p) && p.AtRest("coin"); },
                     [](Player& p) {
                         EXPECT_TRUE(p.Object("coin")->mInInventory);
                         EXPECT_EQ(p.Text("$title"), "The till is shut: it opens with a coin in its slot.");
                         p.ClickObject("coin_slot");
                     }});
    steps.push_back({"slot without the coin", After(10), [](Player& p) {
                         EXPECT_EQ(p.Text("$title"),
                                   "Shut. Take the coin from the inventory below, then click the slot with it.");
                         EXPECT_FALSE(Till(p) && Till(p)->IsRunning()) << "the till opened without the coin";
                         p.ClickObject("coin");
                     }});
    steps.push_back({"coin on a key", After(10), [](Player& p) { p.ClickObject("MG_but1"); }});
    steps.push_back({"coin back in its slot", CoinHome, [](Player& p) {
                         EXPECT_TRUE(p.Object("coin")->mInInventory);
                         EXPECT_EQ(p.Text("$title"), "The coin goes into the till's slot, below the keys.");
                         EXPECT_FALSE(Till(p) && Till(p)->IsRunning()) << "the till opened with the coin on a key";
                         p.ClickObject("coin");
                     }});
    steps.push_back({"coin in the slot", After(10), [](Player& p) { p.ClickObject("coin_slot"); }});
    steps.push_back({"till", [](Player& p) { return p.InScene("workshop_3") && Till(p) && Till(p)->IsRunning(); },
                     [](Player& p) {
                         EXPECT_FALSE(p.Object("coin")->mInInventory || p.Object("coin")->mVisible)
                             << "the coin was not spent";
                         EXPECT_TRUE(p.Saved("coin_in_till"));
                     }});
    // While the till waits for presses every key is drawn lit, in the colour of the goods that belong to it.
    // (The till shows the lit keys from its update after the last good has gone down.)
    const auto watcher = std::make_shared<TillWatcher>();
    watcher->mShot = mRoot / "till.png";
    steps.push_back({"keys to press",
                     [answering = 0, watcher](Player& p) mutable {
                         watcher->Watch(p);
                         P_MGCashr* till = Till(p);
                         const bool now = till && till->IsRunning() && till->mShown > till->mRound;
                         answering = now ? answering + 1 : 0;
                         return answering > 2;
                     },
                     [&, watcher](Player& p) {
                         Frame(p.mApp, "workshop_till");
                         // The line tells a player who reads only the screen that a good wants the key of its
                         // colour: the goods ride up on the tabs in turn, not over their own keys.
                         EXPECT_NE(p.Text("$title").find("colour"), std::string::npos)
                             << "the line does not say to press by colour: " << p.Text("$title");
                         for (int b = 0; b < 4; ++b)
                             watcher->mKeys[b] =
                                 ColourOnScreen(p, watcher->mShot, *p.Object(("MG_but" + std::to_string(b + 1)).c_str()));
                         P_MGCashr* till = Till(p);
                         for (int b = 0; b < till->mButtonCount; ++b) {
                             const std::string n = std::to_string(b + 1);
                             EXPECT_TRUE(p.Object(("MG_butlit" + n).c_str())->mVisible) << "key " << n << " unseen";
                             for (int j = b; j < till->mIconCount; j += till->mButtonCount)
                                 EXPECT_EQ(MainColour("keylit" + n + ".png"),
                                           MainColour("ico" + std::to_string(j + 1) + ".png"))
                                     << "key " << n << " is not the colour of good " << j + 1;
                         }
                     }});
    // Four keys: 1 + 2 + 3 + 4 presses, each of the key whose colour the shown good had on the screen; the till
    // takes each as the key the good belongs to.
    for (int n = 0; n < 12; ++n)
        steps.push_back({"press",
                         [watcher, ready = TillWaits()](Player& p) mutable {
                             watcher->Watch(p);
                             return ready(p);
                         },
                         [&presses, watcher](Player& p) {
                             P_MGCashr* till = Till(p);
                             if (!till || !till->IsRunning()) return;
                             const int key = watcher->KeyForNextGood();
                             ASSERT_GE(key, 0) << "no key has the colour of good " << watcher->mPressed + 1
                                               << " of the round on the screen";
                             EXPECT_EQ(key, till->mIconOrder[size_t(till->mProgress)] % till->mButtonCount)
                                 << "the key of the good's colour is not the key it belongs to";
                             p.ClickObject(("MG_but" + std::to_string(key + 1)).c_str());
                             ++watcher->mPressed;
                             ++presses;
                         }});
    steps.push_back(
        {"room done", [](Player& p) { return p.mApp.mSaveSet.count("workshop_done") > 0; }, [](Player&) {}});
    // The mastered till keeps its lit keys.
    steps.push_back({"back", After(10), [](Player& p) {
                         for (const char* key : {"MG_butlit1", "MG_butlit2", "MG_butlit3", "MG_butlit4"})
                             EXPECT_TRUE(p.Object(key)->mVisible) << key << " gone with the till";
                         p.ClickObject("back");
                     }});
    // The hallway and the garden no longer show the spent coin, in the inventory or in the grass; it still counts
    // as found.
    steps.push_back({"hallway", [](Player& p) { return p.InScene("hub") && p.AtRest("door_story"); },
                     [](Player& p) { EXPECT_FALSE(p.Object("coin")->mInInventory || p.Object("coin")->mVisible); }});
    steps.push_back({"story door", After(20), [](Player& p) { p.ClickObject("door_story"); }});
    steps.push_back({"garden", [](Player& p) { return p.InScene("garden") && p.AtRest("shed"); },
                     [](Player& p) {
                         EXPECT_FALSE(p.Object("coin")->mInInventory || p.Object("coin")->mVisible);
                         EXPECT_EQ(p.Text("$count"), "Found 1 of 2");
                     }});
    steps.push_back({"end", After(10), [](Player& p) { p.mApp.StopApplication(); }});

    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("workshop_fuse_done"));
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("workshop_clock_done"));
    EXPECT_TRUE(played.mRecorded.mSaveSet.count("workshop_done"));
    EXPECT_TRUE(played.mReplayed.mSaveSet.count("workshop_done"));
    EXPECT_EQ(presses, 10);
    RecordProperty("updates", played.mRecorded.mEndUpdate);
}

// Entered without the coin (a room tried on its own): the till says where a coin lies and stays shut.
TEST_F(WorkshopPlay, TillWithoutTheCoinSaysWhereOneLies) {
    EnterDirectly("scenes/workshop_3/");
    static const char* const kWhere = "The till is shut and wants a coin: there is one in the garden's grass.";
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"till shut", [](Player& p) { return AtTheShutTill(p) && p.Scene()->mUpdateCount > 20; },
         [](Player& p) {
             EXPECT_EQ(p.Text("$title"), kWhere);
             EXPECT_FALSE(p.Object("coin")->mVisible || p.Object("coin")->mInInventory);
             p.ClickObject("coin_slot");
         }},
        {"slot clicked", After(20),
         [](Player& p) {
             EXPECT_EQ(p.Text("$title"), kWhere);
             EXPECT_FALSE(Till(p) && Till(p)->IsRunning()) << "the till opened without a coin";
             p.mApp.StopApplication();
         }},
    };
    const Played played = PlayRecordedThenReplayed(steps);
    EXPECT_FALSE(played.mRecorded.mSaveSet.count("coin_in_till"));
}
