#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddMiniGameCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
