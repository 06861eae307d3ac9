#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddHintCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
