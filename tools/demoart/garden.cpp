// The garden behind the study's door, and the shed opened from it.
#include "tools/demoart/DemoArt.h"

using namespace DemoArt;

DEMO_ART(garden) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 300, 0xFF80B0E0, 0xFFC0E0F0);
    bk.Gradient(300, 300, 0xFF408030, 0xFF205018);
    bk.Disc(650, 90, 50, 0xFFFFF0A0);
    Save(root, "scenes/garden/bk", bk);
    // The two finds; the hallway shows them again in its inventory, so they are saved there too.
    Canvas shell(40, 30, 0);
    shell.Disc(20, 18, 12, 0xFFF0C0A0);
    Save(root, "scenes/garden/shell", shell);
    Save(root, "scenes/hub/shell", shell);
    Canvas coin(24, 24, 0);
    coin.Disc(12, 12, 10, 0xFFF0D040);
    Save(root, "scenes/garden/coin", coin);
    Save(root, "scenes/hub/coin", coin);
    Canvas gate(120, 40, 0xFF806040);
    Save(root, "scenes/garden/back", gate);
}

DEMO_ART(shed) {
    Canvas bk(800, 600, 0);
    bk.Gradient(0, 600, 0xFF403830, 0xFF201810);
    bk.Rect(0, 480, 800, 120, 0xFF302010);
    Save(root, "scenes/shed/bk", bk);
    Canvas lamp(30, 40, 0);
    lamp.Disc(15, 15, 12, 0xFFFFE080);
    lamp.Rect(12, 26, 6, 14, 0xFF808080);
    Save(root, "scenes/shed/lamp", lamp);
    Canvas back(120, 40, 0xFF806040);
    Save(root, "scenes/shed/back", back);
}
