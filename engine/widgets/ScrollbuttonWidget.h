#pragma once
// The arrow button at either end of a scroll bar.
#include "engine/widgets/ButtonWidget.h"

namespace Vell {

class ScrollbuttonWidget : public ButtonWidget {
public:
    // Arrow kinds that force a direction: 1 up, 2 down, 3 left, 4 right; 0 follows the button id.
    bool mHorizontal = false;
    int mType = 0;

    ScrollbuttonWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener) {}

    void Draw(Graphics* g) override;
};

} // namespace Vell
