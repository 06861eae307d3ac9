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

#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace DemoPlay;

namespace {

std::pair<int, int> Middle(Player& p, const char* name) {
    const QuestObject* o = p.Object(name);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {0, 0};
    return {static_cast<int>((o->mCorners[0].mX + o->mCorners[2].mX) / 2),
            static_cast<int>((o->mCorners[0].mY + o->mCorners[2].mY) / 2)};
}

// The key in the vault is taken by its ring, where a player clicks it: the middle of the ring.
std::pair<int, int> KeyRingMiddle(Player& p) {
    const QuestObject* key = p.Object("MG_obj_1");
    EXPECT_NE(key, nullptr);
    if (!key) return {0, 0};
    return {static_cast<int>(key->mCorners[0].mX) + CellarVault::kKeyRing.mX,
            static_cast<int>(key->mCorners[0].mY) + CellarVault::kKeyRing.mY};
}

// What a player sees of the marks through the lens. Each mark is told by colours of its own, which neither the map
// nor another mark has: the lens shows one where its pixels of those colours are, while the lens itself shows.
class LensEye {
public:
    // The colours of every mark, less the map's and the other marks', once the lens game has bound its pictures.
    void Learn(Player& p) {
        MGLoupe* game = p.Running<MGLoupe>(MiniGameKind::Loupe);
        ASSERT_TRUE(game && game->mPicture);
        std::set<std::uint32_t> map, shared;
        const auto colours = [](Image* image, bool opaqueOnly) {
            std::set<std::uint32_t> out;
            auto* memory = dynamic_cast<MemoryImage*>(image);
            const std::uint32_t* bits = memory ? memory->GetPixels() : nullptr;
            if (bits)
                for (size_t i = 0; i < memory->GetPixelCount(); ++i)
                    if (!opaqueOnly || bits[i] >> 24 == 0xFF) out.insert(bits[i] | 0xFF000000u);
            return out;
        };
        map = colours(game->mPicture, false);
        for (const int n : {1, 2, 3}) {
            const QuestObject* o = p.Object(("MG_obj_" + std::to_string(n)).c_str());
            ASSERT_TRUE(o && o->mImage);
            for (std::uint32_t c : colours(o->mImage, true))
                if (!map.count(c)) (mOwn[n].count(c) || shared.count(c) ? shared : mOwn[n]).insert(c);
        }
        for (const int n : {1, 2, 3}) {
            for (std::uint32_t c : shared) mOwn[n].erase(c);
            EXPECT_FALSE(mOwn[n].empty()) << "mark " << n << " has no colour of its own";
        }
    }

    // Where on the map mark N shows in the lens now, when a player can make it out: enough of its own pixels, in a
    // lens drawn at more than half strength.
    std::optional<std::pair<int, int>> Sees(Player& p, int n) const {
        MGLoupe* game = p.Running<MGLoupe>(MiniGameKind::Loupe);
        if (!game || !game->mLens || game->mAlpha <= 128) return std::nullopt;
        MemoryImage& lens = *game->mLens;
        const std::uint32_t* bits = lens.GetPixels();
        if (!bits) return std::nullopt;
        const auto found = mOwn.find(n);
        if (found == mOwn.end()) return std::nullopt;
        const std::set<std::uint32_t>& own = found->second;
        long count = 0, sumX = 0, sumY = 0;
        for (int y = 0; y < lens.mHeight; ++y)
            for (int x = 0; x < lens.mWidth; ++x) {
                const std::uint32_t c = bits[size_t(y) * size_t(lens.mWidth) + size_t(x)];
                if (c >> 24 > 128 && own.count(c | 0xFF000000u)) ++count, sumX += x, sumY += y;
            }
        if (count < 40) return std::nullopt;
        // The lens shows the map part round its middle three times as big.
        const double scale = game->mScale;
        const int left = int(game->mCentreX - (lens.mWidth / 2) / scale),
                  top = int(game->mCentreY - (lens.mHeight / 2) / scale);
        return std::pair{left + int(sumX / count / scale), top + int(sumY / count / scale)};
    }

private:
    std::map<int, std::set<std::uint32_t>> mOwn;
};

// The pointer's resting places and whether the lens shows there: just inside each of the map's four edges (the
// parchment runs from (100, 60) to (699, 489)), the places near the top, right and bottom where a full screen of
// 1024 x 768 once showed no lens ((510, 100), (870, 320), (510, 595) there), and the table beside the map.
struct LensPlace {
    const char* mWhere;
    int mX, mY;
    bool mShows;
};
constexpr LensPlace kLensPlaces[] = {
    {"at the map's left edge", 100, 275, true},   {"at the map's right edge", 699, 275, true},
    {"at the map's top edge", 400, 60, true},     {"at the map's bottom edge", 400, 489, true},
    {"near the map's top", 398, 78, true},        {"near the map's right", 679, 250, true},
    {"near the map's bottom", 398, 464, true},    {"on the table left of the map", 60, 275, false},
    {"on the line of text above the map", 400, 30, false},
};

// The lens as the screen shows it now: whether the brass at the far left of its rim is drawn, at full strength, where
// the pointer puts the lens.
void CheckLensOnScreen(Player& p, const fs::path& shot, const LensPlace& place) {
    MGLoupe* game = p.Running<MGLoupe>(MiniGameKind::Loupe);
    ASSERT_TRUE(game && game->mFrame) << place.mWhere;
    auto* frame = dynamic_cast<MemoryImage*>(game->mFrame);
    ASSERT_TRUE(frame && frame->mWidth > 1 && frame->mHeight > game->mHotY) << place.mWhere;
    const int fx = 1, fy = game->mHotY;
    const std::uint32_t rim = frame->GetPixels()[size_t(fy) * size_t(frame->mWidth) + size_t(fx)];
    ASSERT_EQ(rim >> 24, 0xFFu) << "the frame's rim is not where the check looks for it";
    ASSERT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
    ImageLib::ImagePtr screen = ImageLib::LoadImageFile(shot.string(), false);
    ASSERT_TRUE(screen);
    const int x = place.mX - game->mHotX + fx, y = place.mY - game->mHotY + fy;
    ASSERT_TRUE(x >= 0 && y >= 0 && x < screen->GetWidth() && y < screen->GetHeight()) << place.mWhere;
    const std::uint32_t seen = screen->GetBits()[size_t(y) * size_t(screen->GetWidth()) + size_t(x)];
    EXPECT_EQ(!PixelsDiffer(seen, rim), place.mShows)
        << "the lens " << (place.mShows ? "does not show" : "shows") << " with the pointer " << place.mWhere;
    if (place.mShows) {
        EXPECT_EQ(game->mAlpha, 255) << "the lens is faint with the pointer " << place.mWhere;
    }
}

// The points a player's pointer passes through when it sweeps the lens along LINE, about five pixels apart.
std::vector<std::pair<int, int>> SweptPoints(const std::vector<std::pair<int, int>>& line) {
    std::vector<std::pair<int, int>> out;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const auto [x0, y0] = line[k];
        const auto [x1, y1] = line[k + 1];
        const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 5));
        for (int s = 0; s < steps; ++s) out.push_back({x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps});
    }
    out.push_back(line.back());
    return out;
}

// A ring of points round (X, Y) at RADIUS, closed.
std::vector<std::pair<int, int>> RingOfPoints(int x, int y, int radius) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k <= 16; ++k)
        out.push_back({x + int(radius * std::cos(k * 3.14159265 / 8)), y + int(radius * std::sin(k * 3.14159265 / 8))});
    return out;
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
    // Over the note the pen stands in for the pointer: the player puts it down once it shows.
    steps.push_back({"pen down", [](Player& p) { return p.Object("CURSOR_PEN")->mOpacity == 1.0; },
                     [at, &line](Player& p) { Button(p, true, at.mX + line[0].mX, at.mY + line[0].mY); }});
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
    auto eye = std::make_shared<LensEye>();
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
                             const auto [x, y] =
                                 n == 1 ? KeyRingMiddle(p) : Middle(p, ("MG_obj_" + std::to_string(n)).c_str());
                             p.Click(x, y);
                         }});
    steps.insert(steps.end(),
                 {
                     {"map", [](Player& p) { return p.InScene("cellar_2") && p.Running<MGLoupe>(MiniGameKind::Loupe); },
                      [eye](Player& p) {
                          eye->Learn(p);
                          p.MoveTo(kLensPlaces[0].mX, kLensPlaces[0].mY);
                      }},
                 });
    for (size_t k = 0; k < std::size(kLensPlaces); ++k)
        steps.push_back({kLensPlaces[k].mWhere, After(2), [this, k](Player& p) {
                             CheckLensOnScreen(p, mRoot / "lens_place.png", kLensPlaces[k]);
                             if (k + 1 < std::size(kLensPlaces))
                                 p.MoveTo(kLensPlaces[k + 1].mX, kLensPlaces[k + 1].mY);
                             else
                                 p.MoveTo(699, 489);
                         }});
    steps.insert(steps.end(),
                 {
                     // The map's lower right corner: the lens shows there at full strength, over the bar below.
                     {"the lens in the map's lower right corner", After(3), frame("cellar_lens_corner")},
                     // The lens's frame is drawn above every object of the scene, but not above the open game menu:
                     // Escape with the lens where the panel opens.
                     {"the lens where the menu's panel opens", After(0), [](Player& p) { p.MoveTo(330, 280); }},
                     {"menu", After(3), [](Player& p) { p.PressEscape(); }},
                     {"the menu over the lens",
                      [count = 0](Player& p) mutable { return p.AtRest("gm_continue") && ++count > 5; },
                      frame("cellar_lens_menu")},
                     {"menu shut", After(0), [](Player& p) { p.PressEscape(); }},
                     {"the lens back", [](Player& p) { return !p.Object("gm_panel")->mVisible; }, [](Player&) {}},
                     {"the lens under the compass", After(2), [](Player& p) { p.MoveTo(170, 179); }},
                     {"the compass's fine print", After(3), frame("cellar_lens_legend")},
                 });
    // The marks are found as the hint tells: "Use the lens by the left trees, along the path and by the ship." The
    // lens sweeps each place until it shows the mark there, then comes to rest over it for the click, and the mark
    // is ringed on the map before the next place.
    using namespace CellarMap;
    std::vector<std::pair<int, int>> trees, path;
    for (const CellarForm::Point& t : kLeftTrees) trees.push_back({t.mX, t.mY});
    trees.push_back({kLeftTrees[0].mX, kLeftTrees[0].mY});
    for (const auto& point : RingOfPoints(kLeftTrees[1].mX - 16, kLeftTrees[1].mY - 2, 34)) trees.push_back(point);
    for (int k = 0; k < kPathDashes; ++k)
        path.push_back({kPathStart.mX + 4 + k * kPathStep.mX, kPathStart.mY + 1 + k * kPathStep.mY});
    const struct {
        const char* mPlace;
        std::vector<std::pair<int, int>> mLine;
        int mMark;
    } places[] = {{"by the left trees", trees, 2},
                  {"along the path", path, 1},
                  {"by the ship", RingOfPoints(kShip.mX, kShip.mY, 30), 3}};
    auto seen = std::make_shared<std::map<int, std::pair<int, int>>>();
    int last = 0;
    for (const auto& place : places) {
        const int n = place.mMark;
        const std::string ring = last ? "ring_" + std::to_string(last) : "";
        bool first = true;
        for (const auto& point : SweptPoints(place.mLine)) {
            const int x = point.first, y = point.second;
            steps.push_back({place.mPlace,
                             first && last
                                 ? std::function<bool(Player&)>([ring](Player& p) { return p.AtRest(ring.c_str()); })
                                 : After(0),
                             [eye, seen, n, x, y](Player& p) {
                                 if (seen->count(n)) return;
                                 if (const auto at = eye->Sees(p, n))
                                     (*seen)[n] = *at;
                                 else
                                     p.MoveTo(x, y);
                             }});
            first = false;
        }
        steps.push_back({"the lens over what it showed", After(0), [eye, seen, n, place](Player& p) {
                             if (!seen->count(n))
                                 if (const auto at = eye->Sees(p, n)) (*seen)[n] = *at;
                             ASSERT_TRUE(seen->count(n))
                                 << "mark " << n << " never showed in the lens " << place.mPlace;
                             p.MoveTo(seen->at(n).first, seen->at(n).second);
                         }});
        if (n == 1) steps.push_back({"the lens over the cross", After(3), frame("cellar_lens")});
        steps.push_back({"click", After(2), [seen, n](Player& p) {
                             if (seen->count(n)) p.Click(seen->at(n).first, seen->at(n).second);
                         }});
        last = n;
    }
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
