// The comic scene: two characters meeting in the evening.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

DEMO_ART(meeting) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 600, 0xFF202840, 0xFF404860);
    Save(root, "comics/meeting/bk", bk);
    Canvas a(160, 300, 0);
    a.Disc(80, 60, 45, 0xFFF0C8A0);
    a.Rect(30, 110, 100, 190, 0xFF3060C0);
    Save(root, "comics/meeting/ann", a);
    Canvas b(160, 300, 0);
    b.Disc(80, 60, 45, 0xFFC89070);
    b.Rect(30, 110, 100, 190, 0xFFC04030);
    Save(root, "comics/meeting/bert", b);
    Canvas yes(100, 40, 0xFF40A040), no(100, 40, 0xFFA04040);
    Save(root, "comics/meeting/yes", yes);
    Save(root, "comics/meeting/no", no);
    Canvas bubble(48, 48, 0xFFFFFFFF);
    bubble.Rect(0, 0, 48, 2, 0xFF000000), bubble.Rect(0, 46, 48, 2, 0xFF000000);
    Save(root, "comics/meeting/bubble", bubble);
}
