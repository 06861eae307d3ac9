#pragma once
// The hook through which the scene draws its spot objects; it draws nothing, so those objects show nothing of
// their own. Sized to the screen, never added to the widget manager.
#include "engine/widgets/Widget.h"

namespace Vell {

class GameApp;

class c_Spot : public Widget {
public:
    explicit c_Spot(GameApp* app) : mApp(app) { mZOrder = 6000; }
    virtual void DrawSpot(const Rect& box, double opacity) { (void)box, (void)opacity; }

    GameApp* mApp = nullptr;
};

} // namespace Vell
