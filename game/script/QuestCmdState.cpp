#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddStateCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
