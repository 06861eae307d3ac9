#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddFlowCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
