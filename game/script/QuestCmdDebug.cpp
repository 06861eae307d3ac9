#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddDebugCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
