#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddButtonCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
