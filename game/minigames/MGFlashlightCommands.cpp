// The flashlight search's commands: another cover, and the cover's animation speed.
#include "game/minigames/MGFlashlight.h"
#include "game/minigames/MiniGameCommands.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"

namespace Vell {

namespace {

constexpr MiniGameKind kKind = MiniGameKind::Flashlight;

// Word 1 names the object whose picture becomes the cover. With no such word, or without a running
// game to act on, nothing is changed and the command still returns true.
bool CmdReloadCover(Quest& q) {
    auto* game = CommandGame<MGFlashlight>(q, kKind);
    if (game && HasWords(q, 2, "No object set for reloading cover in a flashlight game"))
        game->ReloadCover(q.find_obj(q.Word(1)));
    return true;
}

bool CmdAnim(Quest& q) {
    auto* game = CommandGame<MGFlashlight>(q, kKind);
    // The current speed is handed over as the fallback, and the new one is stored without a range
    // check.
    if (game && HasWords(q, 2, "No animation speed set in a flashlight game"))
        game->mSpeed = WordDouble(q, 1, game->mSpeed);
    return true;
}

} // namespace

void AddFlashlightCommands(QuestCommandTable& table) {
    table.Add({{"reload_mg_flashlight_cover", CmdReloadCover}, {"set_mg_flashlight_anim", CmdAnim}});
}

} // namespace Vell
