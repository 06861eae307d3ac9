#pragma once
// SDL's hold on the X server's screen saver, released where SDL itself leaves it in place.

namespace Vell {

// SDL holds the screen saver off through a desktop's session bus, or, where none takes the request, by suspending
// it on its own X connection; letting it start again asks only the bus, and finding nothing held there SDL leaves
// the server's suspension as it was. This ends that suspension on the connection of SDL's window (nothing when the
// window is not on X or its connection suspends nothing).
void ReleaseX11ScreenSaverSuspension(void* sdlWindow);

} // namespace Vell
