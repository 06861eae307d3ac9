#pragma once
// What the die and the bat games read of the input besides the events the scene hands them: the pointer and the
// buttons as the application's input queue last fed them (never the live device, so that a recorded demo replays
// the same steps), and the events they pass on to the scene themselves.
namespace Vell {

class MiniGame;
class Quest;

// The pointer in game coordinates: the widget manager's last position, or the scene's own when the scene runs
// without a manager (tools and tests).
void PolledPointer(const Quest& scene, int& x, int& y);
// Whether the button (0 left, 1 right) is down as the input queue last fed it.
bool PolledButton(Quest& scene, int button);

// A release and a drag passed on to the current scene's own handlers; nothing for an event the scene routed to the
// game, which the scene handles itself right after.
void PassMouseUpToScene(MiniGame& game, int x, int y, int button, int clickCount);
void PassMouseDragToScene(MiniGame& game, int x, int y);

} // namespace Vell
