// Desktops here publish no screen-saver timeout that a program can read, so the screen saver counts as off and the
// idle test leaves drawing alone.
#include "engine/platform/ScreenSaverSettings.h"
#include <utility>

namespace Vell {

namespace {
ScreenSaverQuery& Query() {
    static ScreenSaverQuery query;
    return query;
}
} // namespace

ScreenSaverSettings QueryScreenSaverSettings() { return Query() ? Query()() : ScreenSaverSettings{}; }

ScreenSaverQuery SetScreenSaverQuery(ScreenSaverQuery query) { return std::exchange(Query(), std::move(query)); }

} // namespace Vell
