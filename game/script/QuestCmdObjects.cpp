#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddObjectCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
