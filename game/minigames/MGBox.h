#pragma once
// The pushing box: the player drags the scene's "MG_box_obj_<n>" objects inside a fixed area; a dragged object that
// runs into another pushes and turns it. The game draws and posts nothing: the scene watches the objects itself.
//
// The objects are kept as slots of the scene that bound them, never as pointers: a drag that arrives after the scene
// changed finds the list empty (stop clears it) or checks each slot against the scene it works on now.
#include "game/minigames/MiniGame.h"

#include <vector>

namespace Vell {

class QuestObject;

class MGBox : public MiniGame {
public:
    static constexpr int kCapacity = 128;
    // Below this distance between the pointer and a touched object's centre the push has no direction to turn by:
    // the object is pushed along the drag without turning.
    static constexpr double kCentreLength = 1e-6;

    explicit MGBox(MiniGameSet& set) : MiniGame(set, MiniGameKind::Box) {}

    void Start() override;
    void Stop() override;

    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    std::vector<int> mObjects; // scene slots, in number order
    int mSelected = -1;        // index into mObjects
    int mLastX = 0, mLastY = 0;
    int mTop = 100, mBottom = 500, mLeft = 100, mRight = 700;

private:
    bool Inside(const QuestObject& o) const;
};

} // namespace Vell
