#pragma once
// The full-screen fade overlay: a black picture whose level the script moves from clear (0) to black (255) or back,
// by a speed added each update; it tells the current scene "covered" or "uncovered" when it arrives.
#include "engine/widgets/Widget.h"

namespace Vell {

class Cover : public Widget {
public:
    float mLevel = 0;  // 0 clear .. 255 black
    float mSpeed = 0;  // added to the level on every update
    bool mReport = false;
};

} // namespace Vell
