// The menu's buttons under the pointer, played by the real game program on SDL's dummy drivers: a button shows its
// lighter plate while the pointer is over it, and its own again once the pointer has left.
#include "tests/demo/DemoPlaySupport.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace DemoPlay;

namespace {
namespace menuhover {

// The plate's colour just inside its frame, away from its words and the pointer.
std::uint32_t PlateColour(const fs::path& root, Player& p, const std::string& name) {
    const fs::path shot = root / ("menuhover_" + name + ".png");
    EXPECT_TRUE(p.mApp.GetDisplay()->WriteScreenshot(shot.string()));
    ImageLib::ImagePtr frame = ImageLib::LoadImageFile(shot.string(), false);
    if (!frame) return 0;
    const QuestObject* button = p.Object("b_new");
    if (!button) return 0;
    const int x = static_cast<int>(button->mCorners[0].mX) + 8, y = static_cast<int>(button->mCorners[0].mY) + 8;
    return frame->GetBits()[static_cast<size_t>(y) * static_cast<size_t>(frame->GetWidth()) + static_cast<size_t>(x)] |
           0xFF000000u;
}

} // namespace menuhover
} // namespace

using MenuHoverPlay = DemoGameTest;

TEST_F(MenuHoverPlay, AButtonUnderThePointerShowsItsLighterPlate) {
    std::vector<std::uint32_t> plates;
    const auto plate = [this, &plates](const char* name) {
        return [this, &plates, name](Player& p) { plates.push_back(menuhover::PlateColour(mRoot, p, name)); };
    };
    const std::vector<Step> steps = {
        {"splash ready", [](Player& p) { return p.mApp.mLoading && p.mApp.mLoading->mProgress >= Loading::kReady; },
         [](Player& p) { p.Click(400, 300); }},
        {"menu", [](Player& p) { return p.InScene("menu") && p.Object("b_new") != nullptr; },
         [](Player& p) { p.MoveTo(60, 560); }},
        {"pointer away", After(10), plate("away")},
        {"over the button", After(1), [](Player& p) { p.MoveToObject("b_new"); }},
        {"hovered", After(10), plate("over")},
        {"left the button", After(1), [](Player& p) { p.MoveTo(60, 560); }},
        {"away again", After(10), plate("again")},
    };
    PlayRecordedThenReplayed(steps);
    ASSERT_GE(plates.size(), 3u);
    EXPECT_NE(plates[1], plates[0]) << "no change under the pointer";
    EXPECT_EQ(plates[2], plates[0]);
}
